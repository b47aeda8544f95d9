/*
 * Checks the product CSV layout and the number and text formats that the export writes and the
 * import reads. productcsv::SetupColumns fills an rt::Collection with clsImportColDef entries that
 * clsImportData validates files against. TextField and NumberField write single cells, and CsvRow
 * and ReadCsvNumber read them back. CsvWriter stages its output in a temporary file and replaces
 * the target only on Commit. The final test runs both shipped sample files through the same
 * validation the import uses.
 */
#include "exchange/ProductCsv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "database/Schema.h"
#include "exchange/CsvNumber.h"
#include "exchange/clsImportData.h"
#include "platform/runtime/Collection.h"
#include "platform/ui/testing/TestPrompts.h"
#include "services/clsImportColDef.h"
#include "tests/support/TestEnv.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Looks a column definition up by its keyword and dereferences it with no check, so callers pass
// only keywords that SetupColumns adds.
const clsImportColDef& Def(const rt::Collection& coll, const char* keyword) {
  return *ImportColDefOf(coll.Item(QString::fromLatin1(keyword)));
}

// Columns come back in heading order, and each one must be present in a file. PRODUCTNAME is the
// only column that may not be empty. The two number types are range-checked from 0 to 2000000000.
TEST(ProductCsv, SeventeenRequiredColumnsInTableOrder) {
  rt::Collection coll;
  productcsv::SetupColumns(coll);
  ASSERT_EQ(coll.Count(), 17);
  EXPECT_EQ(productcsv::HeadingRow(),
            QStringLiteral("PRODUCTNAME,PARTNUMBER,LOCATION,GROUP,BEGINNINGINVENTORY,REORDERLEVEL,"
                           "REORDERQUANTITY,LEADTIME,MANUFACTURER,VENDOR,STDUNITCOST,STDUNITPRICE,"
                           "CUSTOM1,CUSTOM2,CUSTOM3,CUSTOM4,NOTES"));
  for (int32_t i = 1; i <= coll.Count(); ++i) {
    const clsImportColDef& def = *ImportColDefOf(coll.Item(i));
    EXPECT_EQ(def.sKeyword, productcsv::Keywords()[i - 1]);
    EXPECT_TRUE(def.bMustExist) << def.sKeyword.toStdString();
    EXPECT_EQ(def.bNullOK, def.sKeyword != QLatin1String("PRODUCTNAME")) << def.sKeyword.toStdString();
    // Data types 1 and 2 are the number columns; other types are text and carry no range.
    const bool number = def.nDataType == 1 || def.nDataType == 2;
    EXPECT_EQ(def.bValueRange, number) << def.sKeyword.toStdString();
    if (number) {
      EXPECT_EQ(def.curLowRange, rt::Currency(0));
      EXPECT_EQ(def.curHighRange, rt::Currency(2000000000));
    }
  }
  // Pins down which columns use each of the two number types, since the loop above treats them
  // alike.
  EXPECT_EQ(Def(coll, "REORDERLEVEL").nDataType, 1);
  EXPECT_EQ(Def(coll, "STDUNITPRICE").nDataType, 2);
}

// Text columns are limited to the width of the database field they fill. Columns kept as
// categories (location, group, manufacturer, vendor) take the width of svlcat's desc field. NOTES
// has 0, meaning no limit.
TEST(ProductCsv, TextLimitsAreTheWidthsOfTheStoredFields) {
  rt::Collection coll;
  productcsv::SetupColumns(coll);
  const int desc = dbschema::FindTable("svlcat")->FindField("desc")->len;
  const dbschema::Table& prod = *dbschema::FindTable("svlprod");
  const struct {
    const char* keyword;
    int width;
  } cases[] = {{"PRODUCTNAME", prod.FindField("prodname")->len},
               {"PARTNUMBER", prod.FindField("partno")->len},
               {"LEADTIME", prod.FindField("leadtime")->len},
               {"CUSTOM1", prod.FindField("custom1")->len},
               {"CUSTOM4", prod.FindField("custom4")->len},
               {"LOCATION", desc},
               {"GROUP", desc},
               {"MANUFACTURER", desc},
               {"VENDOR", desc},
               {"NOTES", 0}};
  for (const auto& c : cases) EXPECT_EQ(Def(coll, c.keyword).nMaxLen, c.width) << c.keyword;
}

// A text is quoted only when it holds a comma, a quote, CR or LF, and each inner quote is doubled,
// so 14" wrench becomes "14"" wrench". Line breaks stay inside the quotes as written.
TEST(ProductCsv, FieldsAreWrittenAsTheyReadBack) {
  const struct {
    QString text;
    QString field;
  } texts[] = {
      {"Bolt", "Bolt"},
      {"Smith, Jo", "\"Smith, Jo\""},
      {"14\" wrench", "\"14\"\" wrench\""},
      {"\"\"", "\"\"\"\"\"\""},
      {"", ""},
      {"one\r\ntwo", "\"one\r\ntwo\""},
      {"one\ntwo \"2\"\r", "\"one\ntwo \"\"2\"\"\r\""},
  };
  // Each field is read back as the first value of a row that ends in ",x", which shows the quoting
  // ends exactly where the field does.
  for (const auto& t : texts) {
    EXPECT_EQ(productcsv::TextField(t.text), t.field) << t.text.toStdString();
    EXPECT_EQ(CsvRow(2, t.field + QStringLiteral(",x")).Value(1), t.text) << t.text.toStdString();
  }
}

// Written with only the decimals needed and the locale's decimal separator (quoted
// where it is a comma), so a spreadsheet in that locale reads a number, and read back
// alike under the same settings.
TEST(CsvNumber, WrittenForTheUsersSpreadsheetAndReadBack) {
  // raw is the currency in ten-thousandths: 125000 is 12.5 and 1 is 0.0001. Trailing zeros are
  // dropped, and no grouping marks are written (1500, not 1,500). A field is quoted only where the
  // decimal separator is a comma, so ar_EG's separator U+066B stays bare.
  const struct {
    const char* locale;
    int64_t raw;
    const char* text;
  } cases[] = {{"en_US", 0, "0"},
               {"en_US", 10000, "1"},
               {"en_US", 125000, "12.5"},
               {"en_US", 1, "0.0001"},
               {"en_US", -35000, "-3.5"},
               {"en_US", -5000, "-0.5"},
               {"en_US", 20000000000000, "2000000000"},
               {"en_US", 123456789012345678, "12345678901234.5678"},
               {"en_US", std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
               {"en_US", std::numeric_limits<int64_t>::min() + 1, "-922337203685477.5807"},
               {"en_US", 11230, "1.123"},
               {"fr_FR", 125000, "\"12,5\""},
               {"fr_FR", 15000000, "1500"},
               {"de_DE", 125000, "\"12,5\""},
               {"de_DE", 11230, "\"1,123\""},
               {"de_DE", 15000000, "1500"},
               {"de_DE", -5000, "\"-0,5\""},
               {"de_DE", std::numeric_limits<int64_t>::max(), "\"922337203685477,5807\""},
               {"sv_SE", 12345000, "\"1234,5\""},
               {"de_CH", 12345000, "1234.5"},
               {"hi_IN", 1000005000, "100000.5"},
               {"ar_EG", 12345000, "1234\u066b5"},
               {"fa_IR", -32500, "-3\u066b25"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.text);
    testenv::ScopedLocale settings(QLatin1String(c.locale));
    const rt::LocaleInfo loc = rt::LocaleInfo::Current();
    // Writing uses the LocaleInfo taken after ScopedLocale switches the settings, so every case
    // sees its own locale.
    const QString field = productcsv::NumberField(rt::Currency::FromRaw(c.raw), loc);
    EXPECT_EQ(field, QString::fromUtf8(c.text));
    // CsvFieldValue strips the quotes first, as a CSV reader would, before the number is parsed
    // again.
    EXPECT_EQ(ReadCsvNumber(CsvFieldValue(field), loc)->Raw(), c.raw);
  }
}

// A grouping mark counts only between full groups of three. So in en_US 1,500 is fifteen hundred
// but 1,5 is refused, and in de_DE 1.5 is one and a half but 1.500 is fifteen hundred. Readings
// are rounded to four decimals, and 0.00005 gives 0 while 0.00015 gives 2. A trailing euro sign is
// accepted; a percent sign or parentheses are refused.
TEST(CsvNumber, ReadAsTheUsersSettingsSay) {
  const struct {
    const char* locale;
    const char* text;
    std::optional<int64_t> raw;
  } cases[] = {
      {"en_US", "12.5", 125000},
      {"en_US", " 7 ", 70000},
      {"en_US", "1,500", 15000000},
      {"en_US", "1,5", std::nullopt},
      {"en_US", "1500,0", std::nullopt},
      {"en_US", "1,500.25", 15002500},
      {"en_US", "-2", -20000},
      {"en_US", "1e3", 10000000},
      {"en_US", "0.00005", 0},
      {"en_US", "0.00015", 2},
      {"en_US", "abc", std::nullopt},
      {"en_US", "", std::nullopt},
      {"en_US", ".5", 5000},
      {"en_US", "5.", 50000},
      {"en_US", "-", std::nullopt},
      {"en_US", "-.5", -5000},
      {"en_US", "00042", 420000},
      {"en_US", "-0", 0},
      {"en_US", "-0.0001", -1},
      {"en_US", "99999999999999.9999", 999999999999999999},
      {"en_US", "123456789012345.5", 1234567890123455000},
      {"en_US", "1.23456", 12346},
      {"en_US", "1.2.3", std::nullopt},
      {"en_US", "1-2", std::nullopt},
      {"de_DE", "1,5", 15000},
      {"de_DE", "1.500", 15000000},  // as a spreadsheet there writes fifteen hundred
      {"de_DE", "1.000", 10000000},
      {"de_DE", "1.234.567", 12345670000},
      {"de_DE", "1.234,50 \u20ac", 12345000},
      {"de_DE", "1.5", 15000},  // no grouping: "." can only be a point
      {"de_DE", "1.500,5", 15005000},
      {"de_DE", "1.500.000", 15000000000},
      {"de_DE", "-0,0001", -1},
      {"fr_FR", "1,5", 15000},
      {"fr_FR", "1.5", 15000},  // "." means nothing else there
      {"fr_FR", "1.500", 15000000},
      {"fr_FR", "1\u00a0500", 15000000},
      {"fr_FR", "1\u202f500,25", 15002500},
      {"sv_SE", "1\u00a0234\u00a0567,5", 12345675000},
      {"de_CH", "1'500", 15000000},
      {"de_CH", "1\u2019234.5", 12345000},
      {"de_CH", "1'50", std::nullopt},
      {"hi_IN", "12,34,567.5", 12345675000},
      {"ar_EG", "\u0661\u066c\u0665\u0660\u0660\u066b\u0665", 15005000},
      {"en_US", "15%", std::nullopt},
      {"de_DE", "15 %", std::nullopt},
      {"en_US", "1,234.5,6", std::nullopt},
      // No second reading of what the reader refuses: a leading "0" group, grouping
      // marks of two kinds, parentheses.
      {"en_US", "0,250", std::nullopt},
      {"en_US", "-0,100", std::nullopt},
      {"hi_IN", "0,010", std::nullopt},
      {"de_DE", "1'234'567.891", std::nullopt},
      {"de_CH", "12 345,555", std::nullopt},
      {"en_US", "(12)", std::nullopt},
      {"en_US", "1.5E-3", 15},
  };
  for (const auto& c : cases) {
    testenv::ScopedLocale locale(QString::fromLatin1(c.locale));
    const std::optional<rt::Currency> value =
        ReadCsvNumber(QString::fromUtf8(c.text), rt::LocaleInfo::Current());
    // ASSERT ends the test at the first case whose presence differs, so the value is compared only
    // when both sides have one.
    ASSERT_EQ(value.has_value(), c.raw.has_value()) << c.locale << " " << c.text;
    if (value) {
      EXPECT_EQ(value->Raw(), *c.raw) << c.locale << " " << c.text;
    }
  }
}

// A reading past the currency range is clamped, not refused. The clamp is at max and at -max (not
// at min), and 1e-999 underflows to 0. An exponent of 1000 is refused outright.
TEST(CsvNumber, BeyondTheCurrencyRangeReadsAsItsEnd) {
  const rt::LocaleInfo loc = rt::LocaleInfo::Current();
  EXPECT_EQ(ReadCsvNumber(QStringLiteral("1e30"), loc)->Raw(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ReadCsvNumber(QStringLiteral("-1e30"), loc)->Raw(), -std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ReadCsvNumber(QStringLiteral("1e999"), loc)->Raw(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ReadCsvNumber(QStringLiteral("1e-999"), loc)->Raw(), 0);
  EXPECT_FALSE(ReadCsvNumber(QStringLiteral("1e1000"), loc));
}

// Every test gets a fresh temporary folder, so the listings of its files see only what the test
// made.
class CsvWriterTest : public ::testing::Test {
 protected:
  QString dir = testenv::NewTempDir();
  QString path = dir + QStringLiteral("/out.csv");
};

// The first writer opens and writes rows but never commits. While it is open the target still
// holds "old", and once it goes out of scope no temporary file is left behind.
TEST_F(CsvWriterTest, WritesThroughATemporaryFileAndRenames) {
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  {
    CsvWriter writer(path);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.WriteLine(productcsv::HeadingRow()));
    ASSERT_TRUE(writer.WriteRow({QStringLiteral("M\u00FCller"), productcsv::NumberField(rt::Currency(3), rt::LocaleInfo::Current())}));
    QFile now(path);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), QByteArray("old"));  // unchanged until Commit
  }
  EXPECT_EQ(QDir(dir).entryList(QDir::Files),
            QStringList{QStringLiteral("out.csv")});  // abandoned: no leftovers
  // A second writer commits, and the target is replaced in place: out.csv is still the folder's
  // only file.
  CsvWriter writer(path);
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.WriteRow({QStringLiteral("M\u00FCller"), QStringLiteral("3")}));
  ASSERT_TRUE(writer.Commit());
  QFile done(path);
  ASSERT_TRUE(done.open(QIODevice::ReadOnly));
  // The expected file is the UTF-8 byte order mark, then the row in UTF-8 (ü as C3 BC), ending in
  // CR LF.
  EXPECT_EQ(done.readAll(), QByteArray("\xEF\xBB\xBFM\xC3\xBCller,3\r\n"));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});
}

// Open fails when the target's folder does not exist, and gives a reason that is not empty.
TEST_F(CsvWriterTest, AFolderThatCannotBeWrittenFailsTheOpen) {
  CsvWriter writer(dir + QStringLiteral("/missing/out.csv"));
  EXPECT_FALSE(writer.Open());
  EXPECT_FALSE(writer.ErrorText().isEmpty());
}

// The file names beside the program.
QString Sample(const char* name) {
  return QStringLiteral(STOVREL_RESOURCES_DIR "/") + QString::fromLatin1(name);
}

// Runs both samples through ValidateCols and ValidateRows. No prompt is scripted, so any message
// from validation fails the final check.
TEST(SampleFiles, BothValidateCleanly) {
  ui::test::ScopedFakePrompts prompts;
  rt::Collection products;
  productcsv::SetupColumns(products);
  rt::Collection trans;
  // The transaction columns are built here. PARTNUMBER is text (type 0), while UNITS and
  // AMOUNTPERUNIT are type 2 with a 0 to 2000000000 range. UNITS may not be empty, and its lowest
  // value is raw 1000, which is 0.1.
  for (const char* keyword : {"PARTNUMBER", "UNITS", "AMOUNTPERUNIT"}) {
    auto def = std::make_shared<clsImportColDef>();
    def->sKeyword = QString::fromLatin1(keyword);
    def->nDataType = def->sKeyword == QLatin1String("PARTNUMBER") ? 0 : 2;
    def->bMustExist = true;
    def->bNullOK = def->sKeyword != QLatin1String("UNITS");
    def->bValueRange = def->nDataType == 2;
    def->curLowRange =
        def->sKeyword == QLatin1String("UNITS") ? rt::Currency::FromRaw(1000) : rt::Currency(0);
    def->curHighRange = rt::Currency(2000000000);
    trans.Add(QVariant::fromValue(def), def->sKeyword);
  }
  const struct {
    const char* file;
    const rt::Collection& coll;
  } cases[] = {{"Sample Product Import.csv", products}, {"Sample Transactions Import.csv", trans}};
  QStringList productParts;
  // The product file comes first in cases, so productParts is already filled when each
  // transaction's part number is checked against it.
  for (const auto& c : cases) {
    clsImportData data;
    QStringList cols;
    QString buf;
    int32_t rows = 0;
    ASSERT_TRUE(data.ValidateCols(Sample(c.file), c.coll, cols, buf)) << buf.toStdString();
    ASSERT_TRUE(data.ValidateRows(Sample(c.file), c.coll, cols, buf, rows)) << buf.toStdString();
    EXPECT_EQ(data.File().Rows().size(), 5u) << c.file;
    // cols is the file's heading order as ValidateCols returned it, so this index finds the part
    // number whatever column it sits in.
    const int part = static_cast<int>(cols.indexOf(QStringLiteral("PARTNUMBER")));
    for (const CsvRow& row : data.File().Rows()) {
      // The two cases are told apart by the address of their collection.
      if (&c.coll == &products) {
        EXPECT_EQ(row.Count(), 17) << row.Text().toStdString();
        productParts << row.Value(part);
      } else {
        EXPECT_TRUE(productParts.contains(row.Value(part))) << row.Text().toStdString();
      }
    }
  }
  // The rows show what a sample should: a quoted comma, an inch mark, empty cells.
  QFile f(Sample("Sample Product Import.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.contains(", Inc.\""));
  EXPECT_TRUE(bytes.contains("14\"\"\""));
  EXPECT_TRUE(bytes.contains(",,"));
  EXPECT_THAT(prompts->Unexpected(), IsEmpty());
}

}  // namespace
