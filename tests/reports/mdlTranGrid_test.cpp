/*
 * Checks the transaction report grid against a fresh database in each test. Products and
 * transactions are added through the shared test helpers, a report definition is parsed from a
 * record string, and LoadTranGrid fills a GridControl. The tests then inspect its rows, cells,
 * totals row, selection and prompts. TranGridWalkFor is checked on its own, without a database.
 * Later tests rewrite single rows with ReloadTranRow and require them to match the full load cell
 * by cell, in column widths and in sort order. Bad stored data, such as unreadable numbers, dates
 * or product ids, a damaged memo file or currency overflow, must mark cells or drop rows and raise
 * one message per load.
 */
#include "reports/mdlTranGrid.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/RptColumnIds.h"
#include "platform/runtime/Parallel.h"
#include "reports/mdlGrid.h"
#include "tests/reports/ReportsTestSupport.h"

namespace {

using rpttest::AddProd;
using rpttest::AddTran;
using rpttest::Def;

// Builds a report record whose third caret-separated field is the column list. The fourth field is
// filled from type, prod, range, begin and end, and the fixed values around them stay as written.
// For example, TranRecord(4, -1) gives a fourth field of 4~-1~-1~-1~0~3/15/2026~3/15/2026.
QString TranRecord(int type, int prod, int range = 0, const QString& begin = QStringLiteral("3/15/2026"),
                   const QString& end = QStringLiteral("3/15/2026"),
                   const QString& cols = QStringLiteral("2001~2002~2003~2005~2007")) {
  // The last arg call fills %5 and %6 together with begin and end.
  return QStringLiteral("2^T^%1^%2~%3~-1~-1~%4~%5~%6^True~1~True~2~0")
      .arg(cols)
      .arg(type)
      .arg(prod)
      .arg(range)
      .arg(begin, end);
}

// Every test opens a new, empty database, so the ids and row counts expected below are exact.
// Tests that load twice read only the rows of the second load.
class mdlTranGridTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenNewDatabase();
  }
  // Passes -1 so that no transaction is selected. The ids come back sorted, so expectations
  // compare sets whatever order the grid shows. The expected lists hold only transaction ids, so
  // the totals row is not among the returned ids.
  std::vector<int32_t> Load(const QString& record) {
    clsRptDef def = Def(record);
    reports::LoadTranGrid(grd, def, -1);
    std::vector<int32_t> ids = rpttest::RowIds(grd);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  ctl::GridControl grd;
};

// A product id of 1 or more walks that product's transactions whatever the type. Otherwise a type
// of 1 or more walks that type. Anything else walks everything: (0,3) gives kOfType, while (0,0),
// (-1,-1) and (0,-2) give kAll.
TEST(TranGridWalkTest, MostSelectiveWalkAndEveryTypeBelowOne) {
  using W = reports::TranGridWalk;
  struct Case {
    int32_t prod, type;
    W walk;
  };
  const Case cases[] = {{5, 0, W::kOfProduct}, {5, 3, W::kOfProduct}, {0, 3, W::kOfType}, {-1, 5, W::kOfType},
                        {0, 0, W::kAll},       {-1, -1, W::kAll},      {0, -2, W::kAll}};
  for (const Case& c : cases) EXPECT_EQ(reports::TranGridWalkFor(c.prod, c.type), c.walk) << c.prod << "/" << c.type;
}

// p3 has no transactions, and no transaction has type 3, so both filters must find none. Types 0
// and -1 both take every type. A type paired with a product narrows to both: (4, p1) finds only
// t2.
TEST_F(mdlTranGridTest, EachTagPathFindsItsTransactions) {
  const int32_t p1 = AddProd(QStringLiteral("One"), QStringLiteral("P1"));
  const int32_t p2 = AddProd(QStringLiteral("Two"), QStringLiteral("P2"));
  const int32_t p3 = AddProd(QStringLiteral("None"), QStringLiteral("P3"));
  const int32_t t1 = AddTran(p1, 2, "5", "1");
  const int32_t t2 = AddTran(p1, 4, "2", "3");
  const int32_t t3 = AddTran(p2, 2, "7", "1");
  const int32_t t4 = AddTran(p2, 5, "1", "3");
  struct Case {
    int type, prod;
    std::vector<int32_t> ids;
  };
  const std::vector<Case> cases = {
      {0, p1, {t1, t2}}, {4, p1, {t2}},           {0, -1, {t1, t2, t3, t4}}, {-1, -1, {t1, t2, t3, t4}},
      {2, -1, {t1, t3}}, {5, -1, {t4}},           {3, -1, {}},               {0, p3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(TranRecord(c.type, c.prod)), c.ids) << c.type << "/" << c.prod;
}

TEST_F(mdlTranGridTest, CellsAndDateRangeBounds) {
  const int32_t p = AddProd(QStringLiteral("Widget"), QStringLiteral("W1"));
  // The four dates sit one day before, on each bound of, and one day after the range 3/10 to 3/20,
  // so both bounds must be inclusive.
  const int32_t before = AddTran(p, 2, "1", "1", QStringLiteral("3/9/2026"));
  const int32_t first = AddTran(p, 2, "2", "1.5", QStringLiteral("3/10/2026"));
  const int32_t last = AddTran(p, 4, "3", "2", QStringLiteral("3/20/2026"));
  const int32_t after = AddTran(p, 4, "4", "2", QStringLiteral("3/21/2026"));
  EXPECT_EQ(Load(TranRecord(0, -1, 100, QStringLiteral("3/10/2026"), QStringLiteral("3/20/2026"))),
            (std::vector<int32_t>{first, last}));
  // The same bounds written as yyyymmdd must select the same two transactions.
  EXPECT_EQ(Load(TranRecord(0, -1, 100, QStringLiteral("20260310"), QStringLiteral("20260320"))),
            (std::vector<int32_t>{first, last}))
      << "a range held as the built-in records hold it";
  // With range 0, begin and end are ignored even though they would exclude three of the four
  // dates.
  EXPECT_EQ(Load(TranRecord(0, -1, 0, QStringLiteral("3/10/2026"), QStringLiteral("3/10/2026"))),
            (std::vector<int32_t>{before, first, last, after}))
      << "date range 0 shows every date";
  // Sorted descending on the date: the latest first, then the totals row.
  clsRptDef def = Def(QStringLiteral("2^T^2001~2002~2003~2005~2007^0~-1~-1~-1~0~x~x^True~1~True~2~1"));
  // Passing first asks the load to select that transaction's row.
  reports::LoadTranGrid(grd, def, first);
  // Six rows: the header, the four transactions and the totals row.
  ASSERT_EQ(grd.Rows(), 6);
  EXPECT_EQ(rpttest::Column(grd, 1),
            (QStringList{"3/21/2026", "3/20/2026", "3/10/2026", "3/9/2026"}));
  // Row 1 is the latest, after, which has type 4 and shows as Ship; column 3 shows the product
  // name.
  EXPECT_EQ(grd.TextMatrix(1, 2), QStringLiteral("Ship"));
  EXPECT_EQ(grd.TextMatrix(1, 3), QStringLiteral("Widget"));
  // Row 3 is first, with 2 units at 1.5 each, so its extended amount in column 5 is 3.
  EXPECT_EQ(grd.CellValue(3, 5).toDouble(), 3.0);
  EXPECT_TRUE(reports::GridHasTotalsRow(grd));
  // Units of types 2 and 4 both count toward the total: 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(grd.CellValue(5, 4).toDouble(), 10.0) << "units of every type add up as shown";
  // After the descending sort, first lands on row 3, which must be the selected row.
  EXPECT_EQ(grd.Row(), 3) << "the transaction asked for is selected";
}

// Many products and dates, each shown on several rows: every row shows its own
// transaction's values, note and product's texts; loaded on one thread or several.
TEST_F(mdlTranGridTest, EveryRowShowsItsOwnTransactionAndProduct) {
  struct Expected {
    QStringList texts;            // columns 1-4 and 8
    std::vector<double> numbers;  // columns 5-7
  };
  // Grid columns of the five entries of Expected::texts, in the same order.
  const int textCols[] = {1, 2, 3, 4, 8};
  std::vector<std::pair<QString, QString>> products;
  std::vector<int32_t> prodIds;
  for (int i = 0; i < 40; ++i) {
    products.emplace_back(QStringLiteral("Product %1").arg(i), QStringLiteral("PN-%1").arg(i * 7));
    prodIds.push_back(AddProd(products.back().first, products.back().second));
  }
  std::map<int32_t, Expected> byTran;
  for (int i = 0; i < 120; ++i) {
    // 13 shares no factor with 40, so i * 13 % 40 visits each product once per 40 transactions.
    // Each product therefore gets exactly three.
    const size_t p = static_cast<size_t>(i * 13 % 40);
    const int type = i % 5 + 1;
    // i * 7 % 60 spreads the transactions over 60 days, so many of them share a date.
    const QDate day = QDate(2026, 1, 1).addDays(i * 7 % 60);
    const QString date = QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year());
    // Units run 1 to 7, and prices are 0.5 to 4.5 in steps of 1.
    const std::string units = std::to_string(i % 7 + 1), price = std::to_string(i % 5) + ".5";
    const QString note = i % 3 == 0 ? QStringLiteral("note %1").arg(i) : QString();
    const int32_t id = AddTran(prodIds[p], type, units.c_str(), price.c_str(), date, note);
    ASSERT_GT(id, 0);
    // std::round rounds halves away from zero. For example, i = 2 gives 3 units at 2.5, so the
    // extended amount is 7.5 shown as 8.
    const double unitsValue = i % 7 + 1, priceValue = i % 5 + 0.5;
    // The extended amount as its column shows it: at no places.
    byTran[id] = {{date, gDB().GetTranTypeDesc(type), products[p].first, products[p].second, note},
                  {unitsValue, priceValue, std::round(unitsValue * priceValue)}};
  }
  const struct {
    size_t threads, recordsPerRange;  // 0: as they are
  } loads[] = {{1, 0}, {0, 0}, {4, 7}, {3, 1}, {16, 2}};
  for (const auto& c : loads) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.recordsPerRange << " records a range");
    // The parallelism setting is held only for this iteration, so each entry loads the same
    // records under its own thread count and records per range.
    const rt::TestParallelism parallel(c.threads, c.recordsPerRange);
    Load(TranRecord(0, -1, 0, {}, {}, QStringLiteral("2001~2002~2003~2004~2005~2006~2007~2008")));
    // 122 rows: the header, the 120 transactions and the totals row.
    ASSERT_EQ(grd.Rows(), 122);
    for (int r = 1; r <= 120; ++r) {
      // Rows are matched to expectations through their RowData id, not their position, so the grid
      // order does not matter.
      const auto it = byTran.find(grd.RowData(r).toInt());
      ASSERT_NE(it, byTran.end()) << r;
      const Expected& e = it->second;
      for (int k = 0; k < 5; ++k) EXPECT_EQ(grd.TextMatrix(r, textCols[k]), e.texts[k]) << r << "," << textCols[k];
      for (int k = 0; k < 3; ++k) EXPECT_EQ(grd.CellValue(r, 5 + k).toDouble(), e.numbers[k]) << r << "," << 5 + k;
    }
    // Units repeat 1..7 with a sum of 28. Seventeen full cycles cover i = 0..118 and give 476, and
    // i = 119 adds 1, for a total of 477.
    EXPECT_EQ(grd.CellValue(121, 5).toDouble(), 477.0) << "the units' total";
  }
}

// Units times the amount per unit: the exact product rounded once to the places the
// column shows, half away from zero; one that rounds to zero shows a zero, not nothing;
// the total adds the cells as shown.
TEST_F(mdlTranGridTest, ExtendedAmountIsTheExactProductRoundedOnce) {
  // With three places for amounts, the extended amount column shows three decimals.
  ASSERT_TRUE(gDB().SetParamValue(QStringLiteral("Decimals_Amounts"), QStringLiteral("3")));
  // The keys only give each case its units and price; rows are matched by id, so map order is
  // irrelevant. For example, 0.5 × 0.001 = 0.0005 ties and rounds away from zero to 0.001, and the
  // negative case gives -0.001.
  const std::map<std::pair<const char*, const char*>, QString> cases = {
      {{"76.28", "6.2574"}, "$477.314"},  // 477.314472, not 477.3145 rounded again
      {{"0.5", "0.0001"}, "$0.000"},      {{"0.5", "0.001"}, "$0.001"},  // a tie
      {{"-0.5", "0.001"}, "$-0.001"},     {{"2500001", "0.3333"}, "$833,250.333"}};
  const int32_t p = AddProd(QStringLiteral("X"), QStringLiteral("X1"));
  std::map<int32_t, QString> shown;
  for (const auto& [c, text] : cases) shown[AddTran(p, 2, c.first, c.second)] = text;
  Load(TranRecord(0, -1, 0, {}, {}, QStringLiteral("2005~2006~2007")));
  // The header, the five cases and the totals row.
  ASSERT_EQ(grd.Rows(), 2 + static_cast<int>(cases.size()));
  for (int r = 1; r + 1 < grd.Rows(); ++r)
    EXPECT_EQ(grd.Cell(ctl::flexcpTextDisplay, r, 3).toString(), shown.at(grd.RowData(r).toInt())) << r;
  // The total adds the shown cells: 477.314 + 0.000 + 0.001 − 0.001 + 833250.333 = 833727.647.
  EXPECT_EQ(grd.Cell(ctl::flexcpTextDisplay, grd.Rows() - 1, 3).toString(), "$833,727.647");
}

// Units beyond what currency holds: shown as the number they are, unless the extended
// amount (a currency product) is shown too, which reports the row once and leaves it out.
TEST_F(mdlTranGridTest, UnitsBeyondCurrencyFailTheirRowOnlyWhereTheExtendedAmountIsShown) {
  const int32_t p = AddProd(QStringLiteral("X"), QStringLiteral("X1"));
  const int32_t huge = 9001;  // written as another program may: no amount of the program's own
  // This row stores 999999999999999 units at a price of 1, with id 9001.
  dbtest::AppendRow(gDB().TranTable(), {"rowid", QString::number(huge), "prodid", QString::number(p), "trantype", "2",
                                        "trandate", "20260301", "units", "999999999999999", "unitprc", "1"});
  const int32_t plain = AddTran(p, 2, "2", "1", QStringLiteral("3/1/2026"));
  const int32_t last = AddTran(p, 2, "3", "1", QStringLiteral("3/1/2026"));
  // With units and price but no extended amount, the huge row is still shown and no prompt
  // appears.
  EXPECT_EQ(Load(TranRecord(0, -1, 0, {}, {}, QStringLiteral("2005~2006"))), (std::vector<int32_t>{plain, last, huge}));
  EXPECT_TRUE(prompts->Shown().empty());
  prompts->ExpectContaining(QStringLiteral("Overflow"));
  // Adding the extended amount drops the huge row and raises exactly one Overflow prompt.
  EXPECT_EQ(Load(TranRecord(0, -1, 0, {}, {}, QStringLiteral("2005~2007"))), (std::vector<int32_t>{plain, last}));
  EXPECT_EQ(prompts->Shown().size(), 1);
}

TEST_F(mdlTranGridTest, LongNoteIsCutAndOtherColumnsAreEmpty) {
  const int32_t p = AddProd(QStringLiteral("N"), QStringLiteral("N1"));
  const int32_t noted = AddTran(p, 2, "1", "1", QStringLiteral("3/1/2026"), QString(300, u'n'));
  const int32_t plain = AddTran(p, 2, "1", "1", QStringLiteral("3/2/2026"));
  // The second listed column is not filled for these transactions; it must stay empty.
  Load(TranRecord(0, -1, 0, {}, {}, QStringLiteral("2008~1003")));
  ASSERT_EQ(grd.Rows(), 3);
  for (int r = 1; r <= 2; ++r) {
    const bool isNoted = grd.RowData(r).toInt() == noted;
    EXPECT_TRUE(isNoted || grd.RowData(r).toInt() == plain);
    // A 300-character note is cut to 255 characters followed by "...".
    EXPECT_EQ(grd.TextMatrix(r, 1), isNoted ? QString(255, u'n') + QStringLiteral("...") : QString());
    EXPECT_EQ(grd.TextMatrix(r, 2), QString());
  }
}

// A damaged memo file: every row is shown, the notes that cannot be read are marked,
// and one message says how many and what to do.
TEST_F(mdlTranGridTest, NotesThatCannotBeReadAreMarkedWithOneMessage) {
  const int32_t p = AddProd(QStringLiteral("N"), QStringLiteral("N1"));
  const int32_t kept = AddTran(p, 2, "1", "1", QStringLiteral("3/1/2026"), QStringLiteral("kept"));
  // The memo file sits next to the table, with .fpt in place of .dbf.
  const QString memo = QString(gDB().TranTable()).replace(QStringLiteral(".dbf"), QStringLiteral(".fpt"));
  // The size is taken after kept's note is written, so only the later notes' blocks lie beyond it.
  const qint64 whole = QFileInfo(memo).size();
  std::vector<int32_t> damaged;
  for (int i = 0; i < 3; ++i) damaged.push_back(AddTran(p, 2, "1", "1", QStringLiteral("3/2/2026"), QString(200, u'd')));
  const int32_t plain = AddTran(p, 2, "1", "1", QStringLiteral("3/3/2026"));
  {
    QFile f(memo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(whole));
    // Every byte from the earlier end of the file onward becomes 0xff, which ruins the three
    // 200-character notes. plain has no note to ruin.
    f.write(QByteArray(f.size() - whole, '\xff'));  // the later notes' blocks overwritten
  }
  prompts->ExpectContaining(QStringLiteral("The notes of 3 of the transactions shown cannot be read"));
  std::vector<int32_t> all = damaged;
  all.insert(all.end(), {kept, plain});
  std::sort(all.begin(), all.end());
  EXPECT_EQ(Load(TranRecord(0, -1, 0, {}, {}, QStringLiteral("2008~2005"))), all);
  ASSERT_EQ(prompts->Shown().size(), 1);
  // The message must name the memo file and tell the user to restore it.
  EXPECT_TRUE(prompts->Last().text.contains(QStringLiteral("restore svltran.fpt from a backup")));
  EXPECT_EQ(prompts->Last().icon, ui::vbExclamation);
  for (int r = 1; r < grd.Rows(); ++r) {
    const int32_t id = grd.RowData(r).toInt();
    // Rows whose id is not positive are skipped, which the comment on that line names the totals
    // row.
    if (id <= 0) continue;  // the totals row
    const QString note = id == kept ? QStringLiteral("kept") : id == plain ? QString() : QStringLiteral("(cannot be read)");
    EXPECT_EQ(grd.TextMatrix(r, 1), note) << id;
    // Only the notes are damaged, so each row's units still read as 1.
    EXPECT_EQ(grd.CellValue(r, 2).toDouble(), 1.0) << id;
  }
}

// Stored texts that are no number or date: the cell is marked, the total of its column
// and an extended amount made from it cannot be computed, and one message per load names
// each (row and field) of the columns shown; loaded and reloaded rows alike.
TEST_F(mdlTranGridTest, FieldsThatCannotBeReadAreMarkedAndNamedOnce) {
  const QVariant mark = QLatin1String(reports::kUnreadable);
  const QVariant none = QLatin1String(reports::kUncomputed);
  // The display text for a readable stored date of 20260301 in the Short Date format.
  const QVariant day = gSystem().DBDateToDislayDate(QStringLiteral("20260301"), QStringLiteral("Short Date"));
  struct Case {
    const char *units, *price, *date;  // stored as they are
    QVariant shown[4];                 // date, units, price, extended: a text, a number or empty
    const char* named;                 // the fields named, "" when none
  };
  // The named fields count 1 + 1 + 2 + 4 × 1 + 2 + 2 + 2 = 14, the number the message must report.
  const Case cases[] = {
      {"**********", "2", "20260301", {day, mark, 2.0, none}, "UNITS"},
      {"3", "12abc", "20260301", {day, 3.0, mark, none}, "UNITPRC"},
      {"1.2.3", "-", "20260301", {day, mark, mark, none}, "UNITS UNITPRC"},
      {"3", "2", "2023XX01", {mark, 3.0, 2.0, 6.0}, "TRANDATE"},
      {"3", "2", "2023", {mark, 3.0, 2.0, 6.0}, "TRANDATE"},
      {"3", "2", "20231345", {mark, 3.0, 2.0, 6.0}, "TRANDATE"},
      {"3", "2", "20230229", {mark, 3.0, 2.0, 6.0}, "TRANDATE"},
      {"12x4.5", "****", "20260301", {day, mark, mark, none}, "UNITS UNITPRC"},
      {"abc", "xyz", "20260301", {day, mark, mark, none}, "UNITS UNITPRC"},
      {"--", "12x", "20260301", {day, mark, mark, none}, "UNITS UNITPRC"},
      // Readable: blanks, a sign, a decimal comma in the point's place, an exponent.
      {"", "2", "", {QVariant(), QVariant(), 2.0, QVariant()}, ""},
      {"-1,5000", "1.5E1", "20260301", {day, -1.5, 15.0, -23.0}, ""},  // -22.5 at no places
  };
  const int32_t p = AddProd(QStringLiteral("D"), QStringLiteral("D1"));
  std::map<int32_t, const Case*> byId;
  // Each transaction is saved normally, and its three fields are then overwritten in the last
  // record, so the stored texts never pass through the save path.
  for (const Case& c : cases) {
    const int32_t id = AddTran(p, 2, "1", "1", QStringLiteral("3/1/2026"));
    dbtest::OverwriteLastField(gDB().TranTable(), "UNITS", c.units);
    dbtest::OverwriteLastField(gDB().TranTable(), "UNITPRC", c.price);
    dbtest::OverwriteLastField(gDB().TranTable(), "TRANDATE", c.date);
    byId[id] = &c;
  }
  // The four columns checked by k: date, units, price and extended amount.
  clsRptDef def = Def(TranRecord(0, -1, 0, {}, {}, QStringLiteral("2001~2005~2006~2007")));
  const auto rows = [&](const char* how) {
    ASSERT_EQ(grd.Rows(), 2 + static_cast<int>(std::size(cases))) << how;
    for (int r = 1; r + 1 < grd.Rows(); ++r) {
      const Case& c = *byId.at(static_cast<int32_t>(grd.RowDataInt(r)));
      for (int k = 1; k <= 4; ++k) {
        const QVariant& want = c.shown[k - 1];
        const std::string where = std::string(how) + " " + c.units + "/" + c.price + "/" + c.date + " col " + std::to_string(k);
        // Numbers are compared as values; marks and blanks are compared as the cell's text.
        if (want.typeId() == QMetaType::Double)
          EXPECT_EQ(grd.CellValue(r, k).toDouble(), want.toDouble()) << where;
        else
          EXPECT_EQ(grd.TextMatrix(r, k), want.toString()) << where;
      }
    }
    // Since some units and extended amounts cannot be read, the totals of columns 2 and 4 show the
    // uncomputed mark.
    for (int k : {2, 4}) EXPECT_EQ(grd.TextMatrix(grd.Rows() - 1, k), none.toString()) << how << " total " << k;
  };
  prompts->ExpectContaining(QStringLiteral("14 values of the transactions shown cannot be read"));
  reports::LoadTranGrid(grd, def, -1);
  rows("loaded");
  ASSERT_EQ(prompts->Shown().size(), 1);
  const QString text = prompts->Last().text;
  // Each named field is one entry, so 14 entries, each naming a row and a field.
  EXPECT_EQ(text.count(QStringLiteral("Transaction Id: ")), 14) << text.toStdString();
  for (const auto& [id, c] : byId)
    for (const QString& field : QString::fromLatin1(c->named).split(u' ', Qt::SkipEmptyParts))
      EXPECT_TRUE(text.contains(QStringLiteral("Transaction Id: %1, %2").arg(id).arg(field))) << id;
  // Reloading a row with unreadable fields must prompt once for that row alone; readable rows must
  // not prompt.
  for (int r = 1; r + 1 < grd.Rows(); ++r) {
    prompts->Clear();
    const Case& c = *byId.at(static_cast<int32_t>(grd.RowDataInt(r)));
    if (*c.named) prompts->ExpectContaining(QStringLiteral("of the transactions shown cannot be read"));
    reports::ReloadTranRow(grd, def, r, static_cast<int32_t>(grd.RowDataInt(r)));
    EXPECT_EQ(prompts->Shown().size(), *c.named ? 1u : 0u) << c.units << "/" << c.price << "/" << c.date;
  }
  // Totals are recomputed after the reloads so that the recheck sees them as a load would.
  reports::ShowGridTotals(grd, def);
  rows("reloaded");
}

TEST_F(mdlTranGridTest, TransactionsOfMissingProductsGiveOneMessage) {
  const int32_t p = AddProd(QStringLiteral("Here"), QStringLiteral("H1"));
  const int32_t kept = AddTran(p, 2, "1", "1");
  // Products 9001 and 9002 were never added.
  const int32_t lost1 = AddTran(9001, 2, "1", "1");
  const int32_t lost2 = AddTran(9002, 4, "1", "1");
  // Stored ids that are no whole number name no product, and are told as stored.
  std::vector<int32_t> unread;
  // "abc" and p followed by "x" are stored as product ids that are not whole numbers.
  for (const QByteArray& id : {QByteArray("abc"), QByteArray::number(p) + "x"}) {
    unread.push_back(AddTran(p, 2, "1", "1"));
    dbtest::OverwriteLastField(gDB().TranTable(), "PRODID", id);
  }
  prompts->ExpectContaining(QStringLiteral("4 transactions have an invalid Product Id"));
  // Of the five transactions, only kept has a product that can be read and found.
  EXPECT_EQ(Load(TranRecord(0, -1)), (std::vector<int32_t>{kept}));
  ASSERT_EQ(prompts->Shown().size(), 1);
  const QString told = prompts->Last().text;
  EXPECT_TRUE(told.contains(QStringLiteral("Transaction Id: %1 has an invalid Product Id: 9001").arg(lost1)));
  EXPECT_TRUE(told.contains(QStringLiteral("Transaction Id: %1 has an invalid Product Id: 9002").arg(lost2)));
  // The bad id appears as stored, followed by a line end.
  EXPECT_TRUE(told.contains(QStringLiteral("Transaction Id: %1 has an invalid Product Id: abc\r\n").arg(unread[0])));
  EXPECT_TRUE(told.contains(QStringLiteral("Transaction Id: %1 has an invalid Product Id: %2x").arg(unread[1]).arg(p)));

  prompts->Clear();
  prompts->Expect(QStringLiteral("Transaction Id: %1 has an invalid Product Id: 9002 . Omitting this transaction from display.")
                      .arg(lost2));
  // Filtering on type 4 leaves only lost2 among the bad transactions, and its single message must
  // match this exact text.
  Load(TranRecord(4, -1));
}

TEST_F(mdlTranGridTest, ReloadedRowIgnoresTheCriteria) {
  const int32_t p = AddProd(QStringLiteral("R"), QStringLiteral("R1"));
  const int32_t t = AddTran(p, 2, "1", "1");
  clsRptDef def = Def(TranRecord(2, -1));
  reports::LoadTranGrid(grd, def, -1);
  ASSERT_EQ(grd.Rows(), 2);
  clsTran tran;
  ASSERT_TRUE(gDB().GetTran(t, tran));
  // The transaction is changed to type 4 with 9 units, which no longer fits the report's type 2.
  tran.udTranType = 4;
  tran.curUnits = rpttest::Cur("9");
  DATA4* tb = nullptr;
  ASSERT_TRUE(gDB().SaveTran(1, tran, tb));
  // The row is reloaded anyway: it shows Ship and, in column 4, the new units.
  reports::ReloadTranRow(grd, def, 1, t);
  EXPECT_EQ(grd.TextMatrix(1, 2), QStringLiteral("Ship"));
  EXPECT_EQ(grd.CellValue(1, 4).toDouble(), 9.0);
  // An id with no transaction leaves the row as it was.
  reports::ReloadTranRow(grd, def, 1, 424242);
  EXPECT_EQ(grd.TextMatrix(1, 2), QStringLiteral("Ship")) << "a missing transaction changes nothing";
}

// Rows made from the records when read show exactly what a row written cell by cell
// shows: every column of transactions of each type, with and without notes, zero and
// negative amounts; the columns sized alike either way.
TEST_F(mdlTranGridTest, AReloadedRowShowsWhatTheLoadShowed) {
  // The full product fills location, group and custom text, while bare has only a name and part
  // number, so empty and filled product columns both occur.
  const int32_t full = rpttest::SaveNewProduct([](clsProd& p) {
    p.sProdName = QStringLiteral("A product with a rather long name");
    p.sPartNo = QStringLiteral("PN-1");
    p.nLocation = 3;
    p.nGroup = -1;
    p.sCustom1 = QStringLiteral("custom text");
  });
  const int32_t bare = AddProd(QStringLiteral("Bare"), QStringLiteral("B"));
  struct Tran {
    int32_t prod;
    int type;
    const char *units, *price;
    QString date, note;
  };
  const std::vector<Tran> trans = {
      {full, 1, "5", "1.25", QStringLiteral("3/1/2026"), QStringLiteral("a note")},
      {bare, 2, "0", "3", QStringLiteral("3/1/2026"), {}},
      {full, 3, "-2.5", "0", QStringLiteral("12/31/2025"), {}},
      {bare, 4, "1000000", "0.0001", QStringLiteral("1/2/2026"), QStringLiteral("another, longer note than the first")},
      {full, 5, "7", "-4", QStringLiteral("3/1/2026"), {}},
  };
  for (const Tran& t : trans) ASSERT_GT(AddTran(t.prod, t.type, t.units, t.price, t.date, t.note), 0);
  QStringList cols;
  // Every column id from kDate to kCustom4 inclusive.
  for (int32_t id = trancol::kDate; id <= trancol::kCustom4; ++id) cols << QString::number(id);
  clsRptDef def = Def(TranRecord(0, -1, 0, {}, {}, cols.join(u'~')));
  reports::LoadTranGrid(grd, def, -1);
  ASSERT_EQ(grd.Rows(), 2 + static_cast<int>(trans.size()));
  // Collects the text, value and displayed text of every cell, including the header and totals
  // rows.
  auto cells = [&] {
    std::vector<QVariant> out;
    for (int r = 0; r < grd.Rows(); ++r)
      for (int c = 0; c < grd.Cols(); ++c)
        out.insert(out.end(), {grd.TextMatrix(r, c), grd.CellValue(r, c), grd.Cell(ctl::flexcpTextDisplay, r, c)});
    return out;
  };
  const std::vector<QVariant> loaded = cells();
  const std::vector<int> widths = grd.ValuesWidths();
  // Each transaction row is rewritten cell by cell; the totals row is left alone.
  for (int r = 1; r <= static_cast<int>(trans.size()); ++r)
    reports::ReloadTranRow(grd, def, r, static_cast<int32_t>(grd.RowDataInt(r)));
  EXPECT_EQ(cells(), loaded);
  // Column widths must come out the same as after the load.
  EXPECT_EQ(grd.ValuesWidths(), widths);
}

// A sort by a column of dates, types, product texts, categories, accounts (by their
// ids, or by the texts their lists show), units, amounts (zeros shown blank) or notes
// (some blank, some alike but for case) orders the rows made from the records exactly
// as it orders the same rows written cell by cell (each reloaded), ties keeping their
// order, either way up.
TEST_F(mdlTranGridTest, SortedLoadedRowsMatchRowsWrittenCellByCell) {
  // Two names differ only in case and share a part number, so sorts must handle near-ties.
  const int32_t prods[] = {AddProd(QStringLiteral("beta"), QStringLiteral("B-2")),
                           AddProd(QStringLiteral("Alpha"), QStringLiteral("a-1")),
                           AddProd(QStringLiteral("BETA"), QStringLiteral("B-2"))};
  const QString dates[] = {QStringLiteral("3/1/2026"), QStringLiteral("12/31/2025"), QStringLiteral("1/2/2026")};
  using store::ListType;
  const int32_t cats[] = {-1, rpttest::AddCategory(QStringLiteral("zinc"), ListType::kTranCategory),
                          rpttest::AddCategory(QStringLiteral("Brass"), ListType::kTranCategory),
                          rpttest::AddCategory(QStringLiteral("ZINC"), ListType::kTranCategory)};
  const int32_t accts[] = {-1, rpttest::AddCategory(QStringLiteral("Sales"), ListType::kTranAccount),
                           rpttest::AddCategory(QStringLiteral("cash"), ListType::kTranAccount)};
  constexpr int kTrans = 24;
  for (int i = 0; i < kTrans; ++i) {
    clsTran t;
    // Products cycle 0, 2, 1, and units repeat with 2.5 twice, so every sorted column has ties.
    t.nProdId = prods[i * 5 % 3];
    t.udTranType = i % 5 + 1;
    const char* units[] = {"1", "2.5", "0", "2.5", "-3"};
    const char* prices[] = {"2", "0", "1.25", "2"};
    t.curUnits = stocktest::Cur(units[i % 5]);
    t.curUnitPrice = stocktest::Cur(prices[i * 3 % 4]);
    t.sDate = dates[i * 7 % 3];
    const char* notes[] = {"", "counted twice", "Counted twice", "", "a note of its own"};
    // Every seventh transaction gets a note of its own; the rest take blank, case-differing or
    // shared notes.
    t.sNote = i % 7 == 6 ? QStringLiteral("note %1").arg(i) : QString::fromLatin1(notes[i % 5]);
    t.nCatID = cats[i * 3 % 4];
    t.nAcctID = accts[i % 3];
    DATA4* tb = nullptr;
    ASSERT_TRUE(gDB().SaveTran(0, t, tb));
  }
  QStringList cols;
  constexpr int kCols = 10;
  for (int32_t id : {trancol::kDate, trancol::kType, trancol::kProductName, trancol::kPartNumber, trancol::kCategory,
                     trancol::kAccount, trancol::kUnits, trancol::kAmountPerUnit, trancol::kExtendedAmount,
                     trancol::kNotes})
    cols << QString::number(id);
  clsRptDef def = Def(TranRecord(0, -1, 0, {}, {}, cols.join(u'~')));
  // Loads the grid, optionally rewrites each row, selects the column over all transaction rows and
  // sorts it. Sorting uses either the shown text or setSort. Returns the ids in their resulting
  // order.
  auto sortedIds = [&](int col, int order, bool shown, bool written) {
    reports::LoadTranGrid(grd, def, -1);
    if (written)
      for (int r = 1; r <= kTrans; ++r) reports::ReloadTranRow(grd, def, r, static_cast<int32_t>(grd.RowDataInt(r)));
    grd.Select(1, col, kTrans, col);
    if (shown)
      grd.SortShown(order);
    else
      grd.setSort(order);
    std::vector<int64_t> ids;
    for (int r = 1; r <= kTrans; ++r) ids.push_back(grd.RowDataInt(r));
    return ids;
  };
  // Every column is sorted both ways by both sort kinds, and the loaded and rewritten rows must
  // come out in the same order.
  for (int col = 1; col <= kCols; ++col)
    for (const int order : {ctl::flexSortGenericAscending, ctl::flexSortGenericDescending})
      for (const bool shown : {false, true})
        EXPECT_EQ(sortedIds(col, order, shown, false), sortedIds(col, order, shown, true))
            << "column " << col << ", order " << order << ", shown " << shown;
}

}  // namespace
