// The product summary: its exact text with and without transactions, captions from the
// report column catalogue (custom captions, cut to 35 characters), and its failures.

#include "tests/database/DbTestSupport.h"
#include "tests/database/StockTestSupport.h"

namespace {

using stocktest::AddTran;
using stocktest::Cur;

// One summary line: the label in 35 characters, the value, the breaks.
QString L(const QString& label, const QString& value, int breaks = 1) {
  // Pads the label to 35 characters and cuts a longer one, so the value starts at column 36 either
  // way. For example, "Colour of the protective outer coating" (38 characters) becomes "Colour of
  // the protective outer coat".
  return label.leftJustified(35, u' ', true) + value + QStringLiteral("\r\n").repeated(breaks);
}

// Each test gets a new database holding one stored product whose location and group are the
// categories "Shelf 1" and "Tools". Its manufacturer and vendor are 0 and -1, and both show as
// empty text in Tail.
class SummaryTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenNewDatabase();
    // Two decimals for per-unit figures and amounts give the expected texts such as "3.50" and
    // "13.33".
    ASSERT_TRUE(gDB().SetParamValue("Decimals_PerUnit", "2"));
    ASSERT_TRUE(gDB().SetParamValue("Decimals_Amounts", "2"));
    // The categories are added through one open table, which is closed before the product that
    // refers to them is stored.
    store::Table catTable = gDB().OpenTable(gDB().CategoryTable());
    DATA4* cat = catTable.get();
    const int32_t shelf = gDB().AddCategory("Shelf 1", 3, cat);
    const int32_t tools = gDB().AddCategory("Tools", 1, cat);
    catTable.Close();
    clsProd p = stocktest::SampleProduct();
    p.nLocation = shelf;
    p.nGroup = tools;
    p.nManuf = 0;
    p.nVendor = -1;
    id = stocktest::StoreProduct(p);
    ASSERT_GT(id, 0);
  }
  // ExpectMsg is registered before ShowProductSummary runs, so the message text shown by that call
  // lands in `text`.
  QString Summary() {
    QString text;
    ExpectMsg(&text);
    gDB().ShowProductSummary(id);
    return text;
  }
  // The message window shows line breaks as paragraphs.
  static QString Shown(const QString& s) { return QString(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
  static QString Head() {
    return QStringLiteral("PRODUCT SUMMARY\r\n---------------\r\n\r\n") + L("Product Name:", "Widget") +
           L("Part Number:", "A-100", 2);
  }
  // The caption of the first custom field can be replaced, for tests that set a custom caption.
  static QString Tail(const QString& custom1Label = QStringLiteral("Custom 1:")) {
    return L("Std Cost:", "3.50") + L("Std Price:", "7.25", 2) + L("Location:", "Shelf 1") + L("Group:", "Tools", 2) +
           L("Manufacturer:", "") + L("Vendor:", "", 2) + L(custom1Label, "c1") + L("Custom 2:", "c2") +
           L("Custom 3:", "c3") + L("Custom 4:", "c4", 2) + L("Re-Order Level:", "5.5") + L("Re-Order Qty:", "20") +
           L("Lead Time:", "2 weeks", 2) + L("Notes:", "") + QStringLiteral("line one\r\nline two\r\n");
  }
  // The stock block: each figure under the caption of the column that holds it.
  static QString Stock(const QStringList& values) {
    static const struct {
      const char* label;
      int breaks;
    } kLines[] = {{"Allocated Units:", 1},        {"Available Units:", 1},           {"Units On Order:", 1},
                  {"On Order Value (Actual Cost):", 2}, {"On Order Value (Std Cost):", 1}, {"On Order Value (Avg Cost):", 1},
                  {"Stock Value (Std Cost):", 2}, {"Stock Value (Avg Cost):", 1},    {"Stock Value (Std Price):", 2},
                  {"Stock Value (Avg Price):", 1}, {"Avg Cost/Unit:", 2},            {"Avg Price/Unit:", 1},
                  {"Physical Units:", 2}};
    QString out;
    // values.value(i) gives an empty string past the end of the list, so a shorter list leaves the
    // remaining figures blank.
    for (int i = 0; i < 13; ++i) out += L(QLatin1String(kLines[i].label), values.value(i), kLines[i].breaks);
    return out;
  }
  int32_t id = 0;
};

TEST_F(SummaryTest, AProductWithoutTransactionsShowsEmptyFiguresAndZeroAverages) {
  // With no rows, every figure is blank except the two per-unit averages, which show 0.00.
  EXPECT_EQ(Summary(), Shown(Head() + Stock({"", "", "", "", "", "", "", "", "", "", "0.00", "0.00", ""}) + Tail()));
  EXPECT_EQ(runner->Ran().last(), QStringLiteral("frmMessage"));
}

TEST_F(SummaryTest, FiguresStandUnderTheirOwnCaptions) {
  // Worked figures: receipt 10 at 2, shipment 4 at 5, allocation 3, order 6 at 2.25 and shrinkage
  // 1. These give physical 10-4-1 = 5 and available 5-3 = 2. The average cost is 20/9 = 2.22, so
  // the stock value is 5 x 2.2222 = 11.11 and the order value is 6 x 2.2222 = 13.33. At a standard
  // cost of 3.50, the stock is worth 17.50 and the order 21.00.
  AddTran(id, 2, "10", "2");
  AddTran(id, 4, "4", "5");
  AddTran(id, 5, "3", "5");
  AddTran(id, 1, "6", "2.25");
  AddTran(id, 3, "1", "0");
  // A caption longer than the label field is cut; the value follows at once.
  ASSERT_TRUE(gDB().SetParamValue("svlprod.dbf_custom1", "Colour of the protective outer coating"));
  const QString text = Summary();
  EXPECT_EQ(text, Shown(Head() +
                        Stock({"3", "2", "6", "13.50", "21.00", "13.33", "17.50", "11.11", "36.25", "25.00", "2.22",
                               "5.00", "5"}) +
                        Tail("Colour of the protective outer coat")));
  // The cut caption is followed directly by the value, with no space between them.
  EXPECT_TRUE(text.contains(QStringLiteral("Colour of the protective outer coatc1\n")));
}

TEST_F(SummaryTest, NegativeStockKeepsItsSign) {
  // A lone shipment gives -3 units, and at a standard cost of 3.50 a stock value of -10.50.
  AddTran(id, 4, "3", "5");
  const QString text = Summary();
  EXPECT_TRUE(text.contains(Shown(L("Physical Units:", "-3", 2)))) << text.toStdString();
  EXPECT_TRUE(text.contains(Shown(L("Stock Value (Std Cost):", "-10.50", 2)))) << text.toStdString();
}

// A stored value that is no number: the figures made from it are marked and it is named.
TEST_F(SummaryTest, FiguresFromAValueThatCannotBeReadAreMarkedAndItIsNamed) {
  AddTran(id, 2, "5", "2");
  const int32_t bad = AddTran(id, 2, "1", "1");
  // Writes a non-numeric text into UNITS of the last stored row, which is the row `bad`.
  dbtest::OverwriteLastField(gDB().TranTable(), "UNITS", "12x4.5");
  const QString text = Summary();
  EXPECT_TRUE(text.contains(Shown(L("Physical Units:", "(cannot be computed)", 2)))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Values that cannot be read in svltran.dbf: Transaction Id: %1, UNITS").arg(bad)))
      << text.toStdString();
}

// Only an exact 0 is blank: a figure whose text rounds to 0 still shows.
TEST_F(SummaryTest, FiguresThatRoundToZeroAreShown) {
  ASSERT_TRUE(gDB().SetParamValue("Decimals_Units", "0"));
  // With 0 decimals, 0.25 units shows as "0" and its value 0.25 x 0.0004 shows as 0.00. Units on
  // order are exactly 0 and stay blank.
  AddTran(id, 2, "0.25", "0.0004");
  const QString text = Summary();
  EXPECT_TRUE(text.contains(Shown(L("Physical Units:", "0", 2)))) << text.toStdString();
  EXPECT_TRUE(text.contains(Shown(L("Stock Value (Avg Cost):", "0.00")))) << text.toStdString();
  EXPECT_TRUE(text.contains(Shown(L("Units On Order:", "")))) << text.toStdString();
}

// A count times a standard amount is the exact product rounded once to the amounts'
// decimals, as the inventory views show it.
TEST_F(SummaryTest, CountsTimesStandardAmountsAreRoundedOnce) {
  // Amounts use 3 decimals here. The stock at standard cost is 76.28 x 6.2574 = 477.314472, shown
  // as 477.314, and the order is 0.5 x 6.2574 = 3.1287, shown as 3.129.
  ASSERT_TRUE(gDB().SetParamValue("Decimals_Amounts", "3"));
  clsProd p = stocktest::LoadProduct(id);
  p.curStdCost = Cur("6.2574");   // 76.28 x 6.2574 = 477.314472
  p.curStdPrice = Cur("0.0001");  // 0.5 x 0.0001 = 0.00005
  ASSERT_EQ(stocktest::StoreProduct(p), id);
  AddTran(id, 2, "76.28", "1");
  AddTran(id, 1, "0.5", "1");
  const QString text = Summary();
  EXPECT_TRUE(text.contains(Shown(L("Stock Value (Std Cost):", "477.314", 2)))) << text.toStdString();
  EXPECT_TRUE(text.contains(Shown(L("On Order Value (Std Cost):", "3.129")))) << text.toStdString();
  EXPECT_TRUE(text.contains(Shown(L("Stock Value (Std Price):", "0.008", 2)))) << text.toStdString();
}

TEST_F(SummaryTest, WithoutTheTransactionsTableTheStockBlockIsOneErrorLine) {
  const QString path = gDB().TranTable();
  // The file is renamed back before any check, so a failing expectation cannot leave the table
  // missing for later tests.
  ASSERT_TRUE(QFile::rename(path, path + ".away"));
  prompts->Expect(QStringLiteral("Unable to open: ") + path);
  const QString text = Summary();
  ASSERT_TRUE(QFile::rename(path + ".away", path));
  EXPECT_EQ(text, Shown(Head() + QStringLiteral("ERROR: Unable to get Product statistics!\r\n\r\n") + Tail()));
}

TEST_F(SummaryTest, AProductThatCannotBeReadShowsOnlyTheMessage) {
  // An unknown id brings two prompts, the last with the exclamation icon. Id 0 brings only the
  // second prompt.
  prompts->Expect(QStringLiteral("Product ID not found. Unable to read product record!"));
  prompts->Expect(QStringLiteral("Unable to read product information!"));
  gDB().ShowProductSummary(9999);
  EXPECT_EQ(prompts->Last().icon, ui::vbExclamation);
  prompts->Expect(QStringLiteral("Unable to read product information!"));
  gDB().ShowProductSummary(0);
  // Neither call opened a window.
  EXPECT_TRUE(runner->Ran().isEmpty());
}

}  // namespace
