#include "reports/mdlInventoryGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "database/SampleDatabase.h"
#include "platform/runtime/App.h"
#include "platform/ui/testing/FakeFileDialogs.h"
#include "reports/mdlGrid.h"
#include "reports/mdlTranGrid.h"
#include "tests/platform/xbase/RawCdx.h"
#include "tests/reports/ReportsTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

using rpttest::AddProd;
using rpttest::AddTran;
using rpttest::Def;

QString InvRecord(int level, int indicate, const QString& cols = QStringLiteral("1001"), int group = -1,
                  const QString& search = {}, int searchBy = 0) {
  return QStringLiteral("1^T^%1^%2~%3~%4~%5~%6~-1^True~1~True~2~0")
      .arg(cols)
      .arg(group)
      .arg(level)
      .arg(searchBy)
      .arg(search)
      .arg(indicate);
}

class mdlInventoryGridTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenNewDatabase();
  }
  // Loads the report; the names shown, in grid order, and those in blue.
  QStringList Load(const QString& record, QStringList* blue = nullptr) {
    clsRptDef def = Def(record);
    reports::LoadInventoryGrid(grd, def, -1);
    if (blue != nullptr) {
      blue->clear();
      for (int r = 1; r < grd.Rows(); ++r)
        if (grd.Cell(ctl::flexcpForeColor, r, 1).toInt() == reports::kIndicateForeColor) *blue << grd.TextMatrix(r, 1);
    }
    return rpttest::Column(grd, 1);
  }
  ctl::GridControl grd;
};

// A: available 0.5; B: 5 physical, 5 allocated; C: only on order; D: available equal to
// its re-order level 10; E: well stocked; H: hidden.
void AddStockProducts() {
  const int32_t a = AddProd(QStringLiteral("A"), QStringLiteral("PA"));
  AddTran(a, 2, "0.5", "1");
  const int32_t b = AddProd(QStringLiteral("B"), QStringLiteral("PB"));
  AddTran(b, 2, "5", "1");
  AddTran(b, 5, "5", "1");
  const int32_t c = AddProd(QStringLiteral("C"), QStringLiteral("PC"));
  AddTran(c, 1, "3", "1");
  const int32_t d = AddProd(QStringLiteral("D"), QStringLiteral("PD"), "10");
  AddTran(d, 2, "10", "1");
  const int32_t e = AddProd(QStringLiteral("E"), QStringLiteral("PE"), "5");
  AddTran(e, 2, "20", "1");
  AddProd(QStringLiteral("H"), QStringLiteral("PH"), "0", 0, true);
}

TEST_F(mdlInventoryGridTest, LevelsAndIndicationAtTheirBoundaries) {
  AddStockProducts();
  struct Case {
    int level, indicate;
    QStringList shown, blue;
  };
  const Case cases[] = {
      {0, 0, {"A", "B", "C", "D", "E"}, {}},
      {1, 0, {"A", "B", "D", "E"}, {}},         // physical not zero (all allocated stays)
      {2, 0, {"A", "B", "C"}, {}},              // available below 1, so 0.5 is out of stock
      {3, 0, {"B", "C", "D"}, {}},              // available at or below the re-order level
      {0, 2, {"A", "B", "C", "D", "E"}, {"A", "B", "C"}},
      {0, 1, {"A", "B", "C", "D", "E"}, {"B", "C", "D"}},
      {2, 2, {"A", "B", "C"}, {}},              // indication only at level 0
  };
  for (const Case& c : cases) {
    QStringList blue;
    EXPECT_EQ(Load(InvRecord(c.level, c.indicate), &blue), c.shown) << c.level << "/" << c.indicate;
    EXPECT_EQ(blue, c.blue) << c.level << "/" << c.indicate;
  }
}

TEST_F(mdlInventoryGridTest, ReloadedRowLosesAStaleIndication) {
  const int32_t a = AddProd(QStringLiteral("A"), QStringLiteral("PA"));
  AddProd(QStringLiteral("B"), QStringLiteral("PB"));
  QStringList blue;
  clsRptDef def = Def(InvRecord(0, 2));
  Load(InvRecord(0, 2), &blue);
  EXPECT_EQ(blue, (QStringList{"A", "B"}));
  AddTran(a, 2, "10", "1");
  ASSERT_TRUE(reports::ReloadInvRow(grd, def, 1, a));
  EXPECT_NE(grd.Cell(ctl::flexcpForeColor, 1, 1).toInt(), reports::kIndicateForeColor);
  EXPECT_EQ(grd.Cell(ctl::flexcpForeColor, 2, 1).toInt(), reports::kIndicateForeColor);
  EXPECT_FALSE(reports::ReloadInvRow(grd, def, 1, 99999)) << "a product that is gone leaves the row";
  EXPECT_EQ(grd.TextMatrix(1, 1), QStringLiteral("A"));
}

TEST_F(mdlInventoryGridTest, GroupAndSearchSelectProducts) {
  AddProd(QStringLiteral("Crab Shell"), QStringLiteral("X-1"), "0", 7);
  AddProd(QStringLiteral("ABC"), QStringLiteral("Y-2"));
  AddProd(QStringLiteral("Other"), QStringLiteral("ab-3"), "0", 7);
  struct Case {
    int group;
    QString search;
    int by;
    QStringList shown;
  };
  const Case cases[] = {
      {-1, QStringLiteral("ab"), 0, {"ABC", "Crab Shell"}},
      {-1, QStringLiteral("ab"), 1, {"Other"}},
      {-1, QStringLiteral("  "), 0, {"ABC", "Crab Shell", "Other"}},
      {7, {}, 0, {"Crab Shell", "Other"}},
      {7, QStringLiteral("ab"), 0, {"Crab Shell"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Load(InvRecord(0, 0, QStringLiteral("1001"), c.group, c.search, c.by)), c.shown)
        << c.group << " '" << c.search.toStdString() << "' " << c.by;
}

// The user's case rules: under Turkish ones "i" is the small "İ" and "ı" the small "I".
TEST(ProductMatchesSearchTextTest, CaseInsensitiveSubstringOfTheChosenField) {
  struct Case {
    const char* locale;
    int by;
    const char* search;
    const char* name;
    const char* part;
    bool want;
  };
  const Case cases[] = {
      {"en_US", 0, "ab", "Crab Shell", "Z", true}, {"en_US", 0, "AB", "abc", "Z", true},
      {"en_US", 0, "ab", "Cr a b", "ab", false},   {"en_US", 1, "ab", "ab", "X-1", false},
      {"en_US", 1, "x-", "ab", "X-1", true},       {"en_US", 2, "zz", "ab", "X", true},
      {"en_US", 0, "   ", "q", "q", true},         {"en_US", 0, " b", "a b", "", true},
      {"tr_TR", 1, "\xC4\xB0X", "", "ix-1", true},  {"tr_TR", 1, "\xC4\xB1x", "", "ix-1", false},
      {"tr_TR", 1, "\xC4\xB1x", "", "IX-2", true},  {"tr_TR", 1, "ix", "", "ix-1", true},
  };
  for (const Case& c : cases) {
    const testenv::ScopedLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(reports::ProductMatchesSearchText(c.by, QString::fromUtf8(c.search), QLatin1String(c.name),
                                                QLatin1String(c.part)),
              c.want)
        << c.locale << " " << c.by << " " << c.search << " " << c.name << c.part;
  }
}

// A count times a standard amount is the exact product rounded once at the amounts'
// places (half away from zero); one times the average cost the currency product (half
// to even at the fourth decimal); also for large counts and beyond the currency range.
TEST_F(mdlInventoryGridTest, ColumnsOfStockFiguresAndValues) {
  ASSERT_TRUE(gDB().SetParamValue(QStringLiteral("Decimals_Amounts"), QStringLiteral("4")));
  struct Case {
    const char *reorderLevel, *stdCost;
    const char *onOrder, *orderPrice, *received, *receivedPrice;
    std::vector<double> want;  // physical, on order, its actual cost and average cost value, average cost,
                               // re-order level, stock and on-order value at standard cost
  };
  const Case cases[] = {
      {"4", "0", "3", "2", "4", "2.5", {4, 3, 6, 7.5, 2.5, 4, 0, 0}},
      {"0", "0.3333", "987654.5", "1", "2500001", "1",
       {2500001, 987654.5, 987654.5, 987654.5, 1, 0, 833250.3333, 329185.2449}},  // 329185.24485
      {"0", "0", "1000000000", "0", "1", "10000000", {1, 1e9, 0, 1e16, 1e7, 0, 0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const int32_t p = rpttest::SaveNewProduct([&](clsProd& prod) {
      prod.sProdName = QStringLiteral("P%1").arg(++n);
      prod.curReOrderLevel = rpttest::Cur(c.reorderLevel);
      prod.curStdCost = rpttest::Cur(c.stdCost);
    });
    AddTran(p, 1, c.onOrder, c.orderPrice);
    AddTran(p, 2, c.received, c.receivedPrice);
  }
  clsRptDef def = Def(InvRecord(0, 0, QStringLiteral("1001~1014~1017~1020~1029~1023~1011~1021~1028~9999")));
  reports::LoadInventoryGrid(grd, def, -1);
  ASSERT_EQ(rpttest::RowIds(grd).size(), std::size(cases));
  for (int r = 1; r <= static_cast<int>(std::size(cases)); ++r) {
    const Case& c = cases[r - 1];
    for (size_t k = 0; k < c.want.size(); ++k)
      EXPECT_EQ(grd.CellValue(r, static_cast<int>(k) + 2).toDouble(), c.want[k]) << "row " << r << ", column " << k + 2;
  }
  EXPECT_EQ(grd.TextMatrix(1, 10), QString()) << "an unknown column id gives an empty cell";
}

// An independent computation of the figures from the stored texts, in exact numbers.
namespace model {
using Wide = __int128;
Wide Pow10(int n) { return n > 0 ? 10 * Pow10(n - 1) : 1; }
// A value in 10^-from rounded half away from zero to 10^-to.
Wide RoundedAt(Wide v, int from, int to) {
  const Wide unit = Pow10(from - to), q = ((v < 0 ? -v : v) + unit / 2) / unit;
  return v < 0 ? -q : q;
}
// A stored number in ten-thousandths: blanks, a sign, digits and at most one point with
// up to four decimals; anything else cannot be read (nothing).
std::optional<int64_t> Read(const char* text) {
  static const std::regex number(R"( *([+-]?)(\d*)(?:\.(\d{0,4}))? *)");
  std::cmatch m;
  if (!std::regex_match(text, m, number)) return std::nullopt;
  if (m[2].length() + m[3].length() == 0)  // no digit: blanks read as 0
    return m[1].length() == 0 && m[0].str().find('.') == std::string::npos ? std::optional<int64_t>(0) : std::nullopt;
  const int64_t v = std::stoll(m[2].str() + m[3].str() + std::string(4 - m[3].length(), '0'));
  return m[1] == "-" ? -v : v;
}
// a / b in ten-thousandths, rounded half to even; `scale` multiplies a first.
Wide Divide(Wide a, Wide b, Wide scale) {
  const Wide num = a * scale, q = num / b, r2 = 2 * (num % b < 0 ? -(num % b) : num % b), absB = b < 0 ? -b : b;
  return q + (r2 > absB || (r2 == absB && q % 2 != 0) ? ((num < 0) != (b < 0) ? -1 : 1) : 0);
}
Wide Times(Wide a, Wide b) { return Divide(a * b, 10000, 1); }
struct Tran { int type; const char *units, *price; };
struct Product { const char *name, *reordlev, *reordqty, *stdcost, *stdprice; std::vector<Tran> trans; };
// A cell: a value in ten-thousandths, a value as shown (a product of two numbers), or a mark.
using Cell = std::variant<Wide, QString, double>;
// A count times an amount as its column shows it: the exact product rounded once, half
// away from zero, to `decimals`; one that rounds to zero keeps its exact value.
double Shown(Wide a, Wide b, int decimals) {
  const Wide exact = a * b, q = RoundedAt(exact, 8, decimals);  // exact in 1e-8
  return q == 0 ? static_cast<double>(exact) / 1e8 : static_cast<double>(q) / static_cast<double>(Pow10(decimals));
}
// The cells by column id.
std::map<int32_t, Cell> Cells(const Product& p, int decimals) {
  const QString unread = QLatin1String(reports::kUnreadable), none = QLatin1String(reports::kUncomputed);
  Wide ru = 0, rc = 0, su = 0, sv = 0, oo = 0, ooc = 0, al = 0;
  bool bRu = false, bRc = false, bSu = false, bSv = false, bOo = false, bOoc = false, bAl = false;
  for (const Tran& t : p.trans) {
    const std::optional<int64_t> u = Read(t.units), pr = Read(t.price);
    const Wide uv = u.value_or(0), pv = pr.value_or(0);
    switch (t.type) {
      case 1: oo += uv, bOo |= !u, ooc += Times(uv, pv), bOoc |= !u || !pr; break;
      case 2: ru += uv, bRu |= !u, rc += Times(uv, pv), bRc |= !u || !pr; break;
      case 3: ru -= uv, bRu |= !u; break;
      case 4: su += uv, bSu |= !u, sv += Times(uv, pv), bSv |= !u || !pr; break;
      case 5: al += uv, bAl |= !u; break;
    }
  }
  const Wide physical = ru - su, available = physical - al;
  const Wide avgCost = ru > 0 ? Divide(rc, ru, 10000) : 0, avgPrice = su > 0 ? Divide(sv, su, 10000) : 0;
  const bool bPhys = bRu || bSu, bAvgCost = bRu || bRc, bAvgPrice = bSu || bSv;
  const auto figure = [&](bool bad, Wide v) { return bad ? Cell(none) : Cell(v); };
  const auto shown = [&](bool bad, Wide a, Wide b) { return bad ? Cell(none) : Cell(Shown(a, b, decimals)); };
  const auto stored = [&](const char* text) { return Read(text) ? Cell(Wide(*Read(text))) : Cell(unread); };
  const std::optional<int64_t> cost = Read(p.stdcost), price = Read(p.stdprice);
  return {{1011, stored(p.reordlev)}, {1012, stored(p.reordqty)}, {1014, figure(bPhys, physical)},
          {1015, figure(bAl, al)}, {1016, figure(bPhys || bAl, available)}, {1017, figure(bOo, oo)},
          {1018, stored(p.stdcost)}, {1019, stored(p.stdprice)}, {1020, figure(bOoc, ooc)},
          {1021, shown(bPhys || !cost, physical, cost.value_or(0))},
          {1022, shown(bPhys || !price, physical, price.value_or(0))},
          {1023, figure(bAvgCost, avgCost)}, {1024, figure(bAvgPrice, avgPrice)},
          {1025, figure(bPhys || bAvgCost, Times(physical, avgCost))},
          {1026, figure(bPhys || bAvgPrice, Times(physical, avgPrice))},
          {1028, shown(bOo || !cost, oo, cost.value_or(0))}, {1029, figure(bOo || bAvgCost, Times(oo, avgCost))}};
}
}  // namespace model

// Every cell and total of the extended amount against the exact product of the stored
// ten-thousandths rounded half away from zero at the amounts' places, written as the
// format writes it. Amounts of 0 to 4 decimals, negatives and ties, at 0 to 4 places.
TEST_F(mdlInventoryGridTest, ExtendedAmountsMatchAnExactComputationAtEveryPlaces) {
  using Int = model::Wide;
  const int64_t amounts[] = {5000, 1, 5, 10, 50, 762800, 62574, -5000, -15, 12345, 25000, 30000, 0, 99999999, -1234567};
  uint32_t seed = 7;
  const auto pick = [&](size_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
  const auto amount = [&] { return amounts[pick(std::size(amounts))]; };
  // The value a cell shows of a product (10^-8) at `places`, and its text: empty for 0
  // (and a total that shows 0), else "$", "-" and the grouped digits.
  const auto money = [](Int exact, int places, bool total) {
    const Int rounded = model::RoundedAt(exact, 8, places), shown = rounded < 0 ? -rounded : rounded;
    if (exact == 0 || (total && shown == 0)) return std::pair<Int, QString>{0, QString()};
    const Int scale = model::Pow10(places);
    QString whole = QString::number(static_cast<qulonglong>(shown / scale));
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, u',');
    const QString fraction = QString::number(static_cast<qulonglong>(shown % scale)).rightJustified(places, u'0');
    return std::pair<Int, QString>{rounded * model::Pow10(8 - places),
                                   QStringLiteral("$") + (exact < 0 ? "-" : "") + whole + (places ? "." + fraction : "")};
  };
  std::vector<int32_t> products;
  for (int i = 0; i < 24; ++i)
    products.push_back(rpttest::SaveNewProduct([&](clsProd& prod) { prod.sProdName = QStringLiteral("P%1").arg(i); }));
  std::map<int32_t, Int> extended;  // by transaction
  for (int i = 0; i < 150; ++i) {
    const int type = static_cast<int>(pick(5)) + 1;
    const int64_t units = amount(), price = amount();
    extended[AddTran(products[pick(products.size())], type, QByteArray::number(units / 1e4, 'f', 4).constData(),
                     QByteArray::number(price / 1e4, 'f', 4).constData())] = Int{units} * price;
  }
  int cells = 0, differing = 0;
  for (int places = 0; places <= 4; ++places) {
    ASSERT_TRUE(gDB().SetParamValue(QStringLiteral("Decimals_Amounts"), QString::number(places)));
    clsRptDef tran = Def(QStringLiteral("2^T^2005~2006~2007^0~-1~-1~-1~0~~^True~1~True~2~0"));
    reports::LoadTranGrid(grd, tran, -1);
    ASSERT_EQ(grd.Rows(), static_cast<int>(extended.size()) + 2);
    Int total = 0;  // column 3 of every data row, and its total
    for (int r = 1, last = grd.Rows() - 1; r <= last; ++r) {
      const auto [shown, text] = money(r == last ? total : extended.at(grd.RowData(r).toInt()), places, r == last);
      total += shown, ++cells;
      const QString cell = grd.Cell(ctl::flexcpTextDisplay, r, 3).toString();
      if (cell != text && ++differing <= 10)
        ADD_FAILURE() << r << ",3: " << cell.toStdString() << ", not " << text.toStdString();
    }
  }
  EXPECT_EQ(differing, 0) << "of " << cells << " cells";
}

TEST_F(mdlInventoryGridTest, LongNotesAreCutAndMissingOnesEmpty) {
  AddProd(QStringLiteral("A"), QStringLiteral("PA"), "0", 0, false, QString(300, u'n'));
  AddProd(QStringLiteral("B"), QStringLiteral("PB"));
  EXPECT_EQ(Load(InvRecord(0, 0, QStringLiteral("1001~1027"))), (QStringList{"A", "B"}));
  EXPECT_EQ(grd.TextMatrix(1, 2), QString(255, u'n') + QStringLiteral("..."));
  EXPECT_EQ(grd.TextMatrix(2, 2), QString());
}

// The one-pass figures and the per-product walks fill the same grid, also when one
// product among 300 has figures beyond the currency range: where a column needs its
// amounts, only that product is left without figures, reported once by each load; its
// unit counts alone fit and show.
TEST_F(mdlInventoryGridTest, BulkAndPerProductFiguresAgreeOnAGeneratedDatabase) {
  gDB().CloseDB();
  const QString folder = testenv::NewTempDir(QStringLiteral("sample"));
  ASSERT_EQ(dbsample::WriteSampleDatabase(folder, rt::App::Path(), {300, 6000, 7}), QString());
  ASSERT_TRUE(gDB().OpenDB(folder));
  constexpr int32_t kOverflowing = 1150;
  clsProductStats before;
  before.Init(kOverflowing);
  ASSERT_TRUE(gDB().GetProductStats(before));
  ASSERT_GT(AddTran(kOverflowing, 2, "1000000", "99999999999"), 0);
  const double received = before.m_curNumUnitsInStock_Physical.ToDouble() + 1000000;
  QString every;
  for (int id = 1001; id <= 1029; ++id) every += (every.isEmpty() ? "" : "~") + QString::number(id);
  const struct {
    QString cols;
    bool overflow;  // the product's figures are reported as not fitting
    int physical;   // the column of its physical units
  } cases[] = {{every, true, 14},
               {QStringLiteral("1001~1002~1014~1015~1016~1017~1021~1022~1028"), false, 3}};
  for (const auto& c : cases) {
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(c.cols.toStdString() + ", level " + std::to_string(level));
      clsRptDef def = Def(InvRecord(level, level == 0 ? 1 : 0, c.cols));
      ctl::GridControl bulk, single;
      if (c.overflow)
        for (int load = 0; load < 2; ++load) prompts->ExpectContaining(QStringLiteral("Overflow"));
      reports::LoadInventoryGrid(bulk, def, -1, reports::StatsPath::Bulk);
      reports::LoadInventoryGrid(single, def, -1, reports::StatsPath::PerProduct);
      ASSERT_EQ(bulk.Rows(), single.Rows());
      ASSERT_GT(bulk.Rows(), level == 0 ? 250 : 1);
      if (level == 0) {
        int row = 1;
        while (row < bulk.Rows() && bulk.RowData(row).toInt() != kOverflowing) ++row;
        ASSERT_LT(row, bulk.Rows());
        EXPECT_EQ(bulk.CellValue(row, c.physical).toDouble(), c.overflow ? 0.0 : received);
      }
      for (int r = 0; r < bulk.Rows(); ++r) {
        EXPECT_EQ(bulk.RowData(r), single.RowData(r)) << r;
        EXPECT_EQ(bulk.Cell(ctl::flexcpForeColor, r, 1), single.Cell(ctl::flexcpForeColor, r, 1)) << r;
        for (int col = 1; col < bulk.Cols(); ++col)
          EXPECT_EQ(bulk.CellValue(r, col), single.CellValue(r, col)) << r << "," << col;
      }
    }
  }
}

// Every figure of both ways to the inventory views, under 0 to 4 shown decimals, against
// the model: an unreadable stored value shows "(cannot be read)", a figure made from it
// and its column's total "(cannot be computed)"; one message per load names each such
// value by row and field. A column set of unit counts alone reads no price.
TEST_F(mdlInventoryGridTest, EveryFigureMatchesAnIndependentComputationAndUnreadableValuesAreMarked) {
  const std::vector<model::Product> products = {
      {"A clean", "5", "10", "2.5", "4.125",
       {{2, "10", "2"}, {2, "10", "4"}, {3, "5", "9"}, {4, "3", "7.1234"}, {5, "2", "1"}, {1, "1.5", "3"}}},
      {"B units 12x4.5", "0", "0", "1", "1", {{2, "12x4.5", "1"}, {2, "3", "2.5"}, {1, "4", "1.25"}}},
      {"C price ****", "0", "0", "0", "0", {{2, "10", "****"}, {4, "2", "5"}}},
      {"D product fields", "xyz", "12x", "*****", "--", {{2, "3", "1"}, {1, "2", "0.5"}}},
      {"E negatives", "-1", "0", "-0.5", "0.1", {{2, "-2.5", "-1.0001"}, {4, "0.3333", "0.5"}, {3, "abc", "1"}}},
      {"F decimals", "0.0001", "7.1", "3", "0", {{2, "0.0001", "9999.9999"}, {2, "7", "0.5"}, {1, "1.2.3", "1"}}},
      {"G halves", "0", "0", "0.0001", "0.0003",
       {{2, "0.5", "0.0001"}, {2, "1.5", "0.0001"}, {4, "0.25", "0.0002"}, {5, "xyz", "1"}, {1, "0.5", "0.0001"}}},
      {"H no rows", "0", "0", "0", "0", {}},
  };
  std::map<int32_t, const model::Product*> byId;
  std::set<QString> named;  // "row, FIELD" the message is to name
  const QString prodTable = gDB().ProductsTable(), tranTable = gDB().TranTable();
  // Overwrites the field of the last record; an unreadable text is to be named as `row`.
  const auto put = [&](const QString& table, const char* field, const char* text, const QString& row) {
    dbtest::OverwriteLastField(table, field, text);
    if (!model::Read(text) && !row.isEmpty()) named.insert(row + QStringLiteral(", ") + QLatin1String(field));
  };
  for (const model::Product& p : products) {
    const int32_t id = AddProd(QLatin1String(p.name), QString());
    for (const auto& [field, text] : {std::pair{"REORDLEV", p.reordlev}, std::pair{"REORDQTY", p.reordqty},
                                      std::pair{"STDCOST", p.stdcost}, std::pair{"STDPRICE", p.stdprice}})
      put(prodTable, field, text, QStringLiteral("Product Id: %1").arg(id));
    for (const model::Tran& t : p.trans) {
      const QString row = QStringLiteral("Transaction Id: %1").arg(AddTran(id, t.type, "1", "1"));
      put(tranTable, "UNITS", t.units, row);
      put(tranTable, "UNITPRC", t.price, t.type != 3 && t.type != 5 ? row : QString());
    }
    byId[id] = &p;
  }
  const QString unitCounts = QStringLiteral("1001~1014~1015~1016~1017");
  QString every = QStringLiteral("1001");
  for (int col = 1011; col <= 1029; ++col)
    if (col != 1013 && col != 1027) every += QStringLiteral("~%1").arg(col);
  int differing = 0;
  for (const QString& cols : {every, unitCounts})
    for (const reports::StatsPath path : {reports::StatsPath::Bulk, reports::StatsPath::PerProduct})
      for (int decimals = 0; decimals <= 4; ++decimals) {
        for (const char* param : {"Decimals_Units", "Decimals_PerUnit", "Decimals_Amounts"})
          ASSERT_TRUE(gDB().SetParamValue(QLatin1String(param), QString::number(decimals)));
        clsRptDef def = Def(InvRecord(0, 0, cols));
        const std::string where = cols.toStdString() + (path == reports::StatsPath::Bulk ? " one pass" : " by product") +
                                  ", " + std::to_string(decimals) + " decimals";
        prompts->ExpectContaining(QStringLiteral("values of the products shown cannot be read"));
        reports::LoadInventoryGrid(grd, def, -1, path);
        EXPECT_EQ(prompts->Pending(), 0) << where;
        const QString text = prompts->Shown().empty() ? QString() : prompts->Last().text;
        prompts->Clear();
        std::set<QString> wanted;  // of the columns shown: price fields only where a price is
        for (const QString& n : named)
          if (cols == every || (n.startsWith(QStringLiteral("Transaction")) && n.endsWith(QStringLiteral("UNITS"))))
            wanted.insert(n);
        EXPECT_TRUE(text.startsWith(QStringLiteral("%1 values").arg(wanted.size()))) << where << text.toStdString();
        for (const QString& n : wanted) EXPECT_TRUE(text.contains(n + u'\n')) << where << n.toStdString();
        ASSERT_EQ(rpttest::RowIds(grd).size(), products.size()) << where;
        // A cell that is not as wanted: counted and told.
        const auto fail = [&](const std::string& what, int r, int k) {
          ++differing, ADD_FAILURE() << where << what << " col " << k << ": " << grd.TextMatrix(r, k).toStdString();
        };
        std::map<int, model::Wide> totals;
        std::set<int> marked;
        for (int r = 1; r <= static_cast<int>(products.size()); ++r) {
          const std::map<int32_t, model::Cell> want = model::Cells(*byId.at(static_cast<int32_t>(grd.RowDataInt(r))), decimals);
          for (int k = 2; k < grd.Cols(); ++k) {
            const model::Cell& cell = want.at(grd.ColData(k).toInt());
            const QVariant shown = grd.CellValue(r, k);
            const std::string row = " row " + std::to_string(r);
            if (const QString* mark = std::get_if<QString>(&cell)) {
              marked.insert(k);
              if (grd.TextMatrix(r, k) != *mark) fail(row, r, k);
            } else if (const double* product = std::get_if<double>(&cell)) {
              if (shown.toDouble() != *product) fail(row, r, k);
              // Shown at `decimals`: what the total adds.
              const model::Wide step = model::Pow10(4 - decimals);
              totals[k] += std::llround(*product * 10000 / static_cast<double>(step)) * step;
            } else {
              const model::Wide v = std::get<model::Wide>(cell);
              const bool number = shown.typeId() == QMetaType::Double || (v == 0 && grd.TextMatrix(r, k).isEmpty());
              if (!number || shown.toDouble() != static_cast<double>(v) / 10000) fail(row, r, k);
              // Totals add the cells as shown: rounded half away from zero.
              totals[k] += model::RoundedAt(v, 4, decimals) * model::Pow10(4 - decimals);
            }
          }
        }
        const int last = grd.Rows() - 1;
        ASSERT_TRUE(reports::GridHasTotalsRow(grd)) << where;
        for (int k = 2; k < grd.Cols(); ++k) {
          if (!def.m_collColumnDefs.Item(k).m_bCanBeTotal) continue;
          if (marked.count(k) != 0 ? grd.TextMatrix(last, k) != QLatin1String(reports::kUncomputed)
                                   : grd.CellValue(last, k).toDouble() != static_cast<double>(totals[k]) / 10000)
            fail(" total", last, k);
        }
      }
  EXPECT_EQ(differing, 0);
  // A level that cannot be judged keeps the product in: B's units, D's re-order level.
  for (int level = 1; level <= 3; ++level) {
    const QStringList shown = Load(InvRecord(level, 0));
    EXPECT_TRUE(shown.contains(QStringLiteral("B units 12x4.5"))) << level;
    // D has 3 units available: in stock, so at level 2 it is judged and left out.
    EXPECT_EQ(shown.contains(QStringLiteral("D product fields")), level != 2) << level;
  }
}

// The transactions' index with the root pages of its prodid and trantype tags scribbled
// over: each view tells it once, naming the table and the file, and shows its rows (a
// product's or a type's read in record order); the figures that could not be worked
// out, and the totals of their column, show the mark, and so does the export. The one
// pass reads no tag: its figures are whole.
TEST_F(mdlInventoryGridTest, DamagedTagsAreToldOncePerViewAndTheirFiguresMarked) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(AddProd(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i), "4"));
    AddTran(ids.back(), 2, "5", "1");
  }
  const QString table = gDB().TranTable();
  const QString cdx = QString(table).replace(QStringLiteral(".dbf"), QStringLiteral(".cdx"));
  gDB().CloseDB();
  for (const char* tag : {"PRODID", "TRANTYPE"}) ASSERT_TRUE(rawcdx::ScribbleRoot(cdx.toStdString(), tag));
  ASSERT_TRUE(gDB().OpenDB(QFileInfo(table).absolutePath()));
  const QString told = QStringLiteral("A file of the database is damaged: ") + QDir::toNativeSeparators(cdx) +
                       QStringLiteral(", of the table svltran. The table's index file (.cdx) is damaged.");
  const QString mark = QLatin1String(reports::kUncomputed);
  clsRptDef inv = Def(InvRecord(0, 0, QStringLiteral("1001~1014~1011")));
  clsRptDef tran = Def(QStringLiteral("2^T^2001~2005^0~%1~-1~-1~0~~^True~1~True~2~0").arg(ids[0]));
  clsRptDef receipts = Def(QStringLiteral("2^T^2001~2005^2~-1~-1~-1~0~~^True~1~True~2~0"));
  const QString five = QStringLiteral("5");
  const struct {
    const char* view;
    std::function<void()> fill;
    bool told;
    int rows;                // data rows shown
    QStringList physical;    // the rows' physical units as shown; empty: not an inventory view
    bool totalMarked = false;
  } cases[] = {
      {"inventory, one pass", [&] { reports::LoadInventoryGrid(grd, inv, -1, reports::StatsPath::Bulk); }, false, 3,
       {five, five, five}},
      // A single row's reload leaves the totals to its pane.
      {"a reloaded row", [&] { reports::ReloadInvRow(grd, inv, 2, ids[1]); }, true, 3, {five, mark, five}},
      {"inventory, product by product", [&] { reports::LoadInventoryGrid(grd, inv, -1, reports::StatsPath::PerProduct); },
       true, 3, {mark, mark, mark}, true},
      {"inventory, as chosen", [&] { reports::LoadInventoryGrid(grd, inv, -1); }, true, 3, {mark, mark, mark}, true},
      {"transactions of a product", [&] { reports::LoadTranGrid(grd, tran, -1); }, true, 1, {}},
      {"transactions of a type", [&] { reports::LoadTranGrid(grd, receipts, -1); }, true, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    if (c.told) prompts->ExpectContaining(told);
    c.fill();
    EXPECT_EQ(prompts->Pending(), 0);
    if (c.told && !prompts->Shown().empty()) {
      EXPECT_TRUE(prompts->Last().text.contains(QStringLiteral("Re-index the table")));
    }
    EXPECT_EQ(static_cast<int>(rpttest::RowIds(grd).size()), c.rows);
    if (c.physical.isEmpty()) continue;
    for (int r = 1; r <= c.rows; ++r) {
      EXPECT_EQ(grd.Cell(ctl::flexcpTextDisplay, r, 2).toString(), c.physical[r - 1]) << r;
      EXPECT_EQ(grd.CellValue(r, 3).toDouble(), 4.0) << "re-order level, row " << r;
    }
    ASSERT_TRUE(reports::GridHasTotalsRow(grd));
    EXPECT_EQ(grd.TextMatrix(grd.Rows() - 1, 2) == mark, c.totalMarked) << "total";
  }

  // The products' index damaged as well: a transaction whose product cannot be read is
  // not shown, told once for them all.
  const QString products = QString(gDB().ProductsTable()).replace(QStringLiteral(".dbf"), QStringLiteral(".cdx"));
  gDB().CloseDB();
  ASSERT_TRUE(rawcdx::ScribbleRoot(products.toStdString(), "ROWID"));
  ASSERT_TRUE(gDB().OpenDB(QFileInfo(table).absolutePath()));
  prompts->ExpectContaining(QDir::toNativeSeparators(products) + QStringLiteral(", of the table svlprod."));
  clsRptDef all = Def(QStringLiteral("2^T^2001~2005^0~-1~-1~-1~0~~^True~1~True~2~0"));
  reports::LoadTranGrid(grd, all, -1);
  EXPECT_EQ(prompts->Pending(), 0);

  // The export writes the mark where the grid shows it.
  reports::LoadInventoryGrid(grd, inv, -1, reports::StatsPath::Bulk);
  prompts->ExpectContaining(told);
  reports::LoadInventoryGrid(grd, inv, -1, reports::StatsPath::PerProduct);
  ui::test::ScopedFakeFileDialogs dialogs;
  const QString csv = testenv::NewTempDir() + QStringLiteral("/out.csv");
  dialogs->Choose(csv);
  prompts->ExpectContaining(QStringLiteral("has been saved"), ui::vbNo);
  gSystem().SaveGrid(grd, 0, 1, grd.Rows() - 1, 2);
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_GE(lines.size(), 5);
  for (int r = 1; r <= 4; ++r) EXPECT_TRUE(lines[r].endsWith(",\"(cannot be computed)\"\r")) << lines[r].toStdString();
}

// While a load lets events run, a second load does nothing, and a grid that goes away
// ends the first one without its being touched again.
TEST_F(mdlInventoryGridTest, LoadsDoNotNestAndSurviveTheirGrid) {
  for (int i = 0; i < 3; ++i) AddTran(AddProd(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i)), 2, "1", "1");
  clsRptDef inv = Def(InvRecord(0, 2, QStringLiteral("1001~1014")));
  clsRptDef tran = Def(QStringLiteral("2^T^2001~2005^0~-1~-1~-1~0~~^True~1~True~2~0"));
  for (bool inventory : {true, false}) {
    SCOPED_TRACE(inventory);
    QPointer<ctl::GridControl> grd = new ctl::GridControl;
    ctl::GridControl other;
    other.setCols(3);
    bool nested = false;
    const auto load = [&](ctl::GridControl& g) {
      inventory ? reports::LoadInventoryGrid(g, inv, -1) : reports::LoadTranGrid(g, tran, -1);
    };
    QTimer::singleShot(0, [&] {
      load(other);
      nested = true;
      delete grd.data();
    });
    load(*grd);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(grd.isNull());
    EXPECT_EQ(other.Cols(), 3) << "the nested load did nothing";
  }
}

}  // namespace
