/*
 * Checks clsSystem's export of a grid to a comma-separated file, and its helpers for selecting
 * rows, searching and removing hidden rows. SaveGridTest uses fakes for the file dialog, the
 * message prompts and the shell, so one export means choosing a file, writing it, and answering
 * the closing "open this file now?" question; Export and ExportCells wrap that sequence and return
 * the file's bytes or its data lines. After every test, TearDown confirms that no unscripted
 * dialog appeared, the mouse pointer is back to default and no progress dialog is left open, on
 * the cancel and error paths too. GridHelpersTest fills a five-row grid for each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/controls/GridControl.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/testing/FakeFileDialogs.h"
#include "platform/ui/testing/TestPrompts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/runtime/DecimalDigits.h"
#include "platform/runtime/LocaleInfo.h"
#include "platform/runtime/WrittenNumber.h"
#include "services/CsvFile.h"
#include "services/clsSystem.h"
#include "tests/services/ProgressTestSupport.h"
#include "tests/support/TestEnv.h"
#include "tests/services/ScriptedTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every export starts with the UTF-8 byte-order mark.
const QByteArray kBom("\xEF\xBB\xBF");

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A marker text is returned when the file cannot be opened, so a missing file fails the
  // comparison with a visible message instead of matching an empty expectation.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Creates the file or truncates it, so a test can start with an old file that the export must
  // replace or leave alone.
  f.write(bytes);
}

// A grid of texts, row 0 first.
void Fill(ctl::GridControl& g, const std::vector<std::vector<QString>>& rows) {
  g.setRows(static_cast<int>(rows.size()));
  // The column count is taken from the first row, so rows must not be empty and every row is
  // expected to have that width.
  g.setCols(static_cast<int>(rows.front().size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      g.setTextMatrix(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
    }
  }
}

class SaveGridTest : public uitest::ScriptedTest {
 protected:
  void TearDown() override {
    // Runs after each test body; the checks cover cancel and error paths too, where the wait
    // cursor and the progress dialog must also be cleaned up.
    ScriptedTest::TearDown();
    EXPECT_THAT(dialogs->Unexpected(), IsEmpty());
    EXPECT_EQ(ui::ScreenMousePointer(), ui::vbDefault);
    EXPECT_EQ(progresstest::OpenProgressDialog(), nullptr);
  }

  // Exports the whole grid to a new file, answering No to the closing question.
  QByteArray Export(ctl::GridControl& g) {
    // The dialog choice and the prompt answer are queued before SaveGrid, because SaveGrid shows
    // both during the call; answering No stops the shell from opening the file.
    dialogs->Choose(file);
    prompts->Answer(ui::vbNo);
    // The range is inclusive, so the last row is Rows() - 1 and the last column is Cols() - 1.
    gSystem().SaveGrid(g, 0, 0, g.Rows() - 1, g.Cols() - 1);
    return ReadAll(file);
  }

  // The line each single-cell row of `texts` (under the heading "H") gives.
  QList<QByteArray> ExportCells(const QStringList& texts) {
    ctl::GridControl g;
    // A one-column grid: the heading "H" sits in row 0 and each text in the row below it, in
    // order.
    g.setRows(static_cast<int>(texts.size()) + 1);
    g.setTextMatrix(0, 0, QStringLiteral("H"));
    for (int i = 0; i < texts.size(); ++i) g.setTextMatrix(i + 1, 0, texts[i]);
    QByteArray bytes = Export(g);
    EXPECT_TRUE(bytes.startsWith(kBom));
    bytes.remove(0, kBom.size());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // After the BOM is removed, the text is split on LF; the empty piece after the final CRLF is
    // dropped, the CR at the end of each line is checked and cut off, and the heading line is
    // taken away, leaving one field per input text.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines) {
      EXPECT_TRUE(line.endsWith('\r'));
      line.chop(1);
    }
    EXPECT_EQ(lines.takeFirst(), "\"H\"");
    return lines;
  }

  // The fakes and the temporary folder are created fresh for each test, so exports from different
  // tests never see each other's files or queued answers.
  ui::test::ScopedFakeFileDialogs dialogs;
  ui::test::ScopedFakeShell shell;
  QString dir = testenv::NewTempDir();
  QString file = dir + QStringLiteral("/out.csv");
};

struct FieldCase {
  const char* cell;
  const char* field;
};

// A text cell is written as the text, whatever it looks like; a canonical whole number
// written as text is held as a number cell.
TEST_F(SaveGridTest, EachCellTextGivesItsField) {
  // Worked cases: "tRuE" and "FALSE" become "Yes" and "No" whatever their case, but "true " with a
  // trailing blank stays text; "-3" and a 14-digit whole number are written bare, while leading
  // zeros, decimals, grouping or brackets keep the text quoted; inner quotes are doubled.
  const FieldCase cases[] = {
      {"Widget", "\"Widget\""},
      {"", "\"\""},
      {"a,b", "\"a,b\""},
      {"\"word\"", "\"\"\"word\"\"\""},
      {"tRuE", "\"Yes\""},
      {"FALSE", "\"No\""},
      {"true ", "\"true \""},
      {"Trueish", "\"Trueish\""},
      {"0", "0"},
      {"-3", "-3"}, {"12345678901234", "12345678901234"}, {"1234.50", "\"1234.50\""}, {"1,250", "\"1,250\""},
      {"1,5", "\"1,5\""}, {"(12)", "\"(12)\""}, {"$1,234.50", "\"$1,234.50\""},
      {"00042", "\"00042\""},
      {"12/09/2026", "\"12/09/2026\""},
      {"Gr\xC3\xB6\xC3\x9F" "e", "\"Gr\xC3\xB6\xC3\x9F" "e\""},
  };
  QStringList texts;
  for (const FieldCase& c : cases) texts << QString::fromUtf8(c.cell);
  const QList<QByteArray> lines = ExportCells(texts);
  // The line count has to equal the case count before the loop indexes the lines.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lines[static_cast<qsizetype>(i)], QByteArray(cases[i].field)) << cases[i].cell;
  }
}

TEST_F(SaveGridTest, WritesTheWholeGridByteForByte) {
  ctl::GridControl g;
  Fill(g, {{"Sel", "Part No", "Name", "Units"},
           {"*", "00042", "Bolt, \"large\"", "12"},
           {"", "", "", ""},
           {"", "A-1", "Nut", "-3.25"}});
  // Replacing the text with an int64 makes this a number cell, so 12 is written without quotes,
  // while "-3.25" entered as text stays quoted.
  g.setTextMatrix(1, 3, int64_t{12});  // a number cell
  g.setRowHidden(2, true);             // hidden rows and columns are written too
  g.setColHidden(2, true);
  // The expected bytes are the BOM, then every row ending in CRLF; commas and doubled quotes stay
  // inside quoted fields, and the hidden blank row is written as four empty quoted fields.
  EXPECT_EQ(Export(g),
            kBom +
            "\"Sel\",\"Part No\",\"Name\",\"Units\"\r\n"
            "\"*\",\"00042\",\"Bolt, \"\"large\"\"\",12\r\n"
            "\"\",\"\",\"\",\"\"\r\n"
            "\"\",\"A-1\",\"Nut\",\"-3.25\"\r\n");
}

TEST_F(SaveGridTest, FormattedAndListColumnsGiveTheTextShown) {
  ctl::GridControl g;
  Fill(g, {{"Cost", "Qty", "Colour", "Code", "Bin"}, {"", "", "", "", ""}});
  // The "$#,##0.00" format still gives a bare 1234.5, and 3.0 under "0.00" gives 3: the number is
  // rounded to the format's decimals and written without trailing zeros, grouping or currency
  // sign.
  g.setTextMatrix(1, 0, 1234.5);
  g.setColFormat(0, QStringLiteral("$#,##0.00"));
  g.setTextMatrix(1, 1, 3.0);
  g.setColFormat(1, QStringLiteral("0.00"));
  g.setTextMatrix(1, 2, int64_t{2});
  // Under the list "#1;Red|#2;Blue" the stored 2 is written as its text, "Blue".
  g.setColComboList(2, QStringLiteral("#1;Red|#2;Blue"));
  g.setTextMatrix(1, 3, int64_t{7});  // plain column: the stored value
  g.setTextMatrix(1, 4, int64_t{9});  // a map given as pairs: its text, whatever it holds
  // With a map given as pairs, the text for 9 is written exactly as stored, even though it
  // contains the | ; and # separators the list form uses.
  g.setColComboMap(4, {{0, QStringLiteral(" ")}, {9, QStringLiteral("A|B; #3")}});
  EXPECT_EQ(Export(g), kBom + "\"Cost\",\"Qty\",\"Colour\",\"Code\",\"Bin\"\r\n1234.5,3,\"Blue\",7,\"A|B; #3\"\r\n");
}

// Number cells as shown (rounded to the column format's decimals, half away from zero),
// without grouping or currency symbol, with the user's decimal separator, quoted where it
// is a comma; they read back as the same figures under the same settings, and texts as
// the same texts.
TEST_F(SaveGridTest, NumbersAreWrittenInTheUsersSettingsAndReadBack) {
  // At 3 decimals, -0.0005 rounds half away from zero to -0.001 and 0.0625 rounds to 0.063; the
  // extra last column has no format, so it carries 0.0625 in full.
  const double values[] = {1234.5678, 1, 1234567.891, 3086419.5, -0.0005, 0.0625, 0};
  const char* const texts[] = {"1,250", "1,5", "(12)", "1.000"};
  // The line of `values` in a column of 3 decimals, then 0.0625 unformatted.
  const char* const point = "1234.568,1,1234567.891,3086419.5,-0.001,0.063,0,0.0625";
  // In locales with a comma decimal separator every field with decimals is quoted, while the whole
  // numbers 1 and 0 stay bare; de_CH and hi_IN are expected to use a point.
  const char* const comma = "\"1234,568\",1,\"1234567,891\",\"3086419,5\",\"-0,001\",\"0,063\",0,\"0,0625\"";
  const std::pair<const char*, const char*> cases[] = {
      {"en_US", point}, {"de_DE", comma}, {"fr_FR", comma}, {"de_CH", point}, {"hi_IN", point}};
  for (const auto& [locale, line] : cases) {
    SCOPED_TRACE(locale);
    const testenv::ScopedLocale settings{QString::fromLatin1(locale)};
    ctl::GridControl g;
    g.setRows(3);
    g.setCols(static_cast<int>(std::size(values)) + 1);
    for (int col = 0; col < g.Cols(); ++col) {
      g.setTextMatrix(0, col, QStringLiteral("H%1").arg(col));
      g.setColFormat(col, QStringLiteral("\\$#,##0.000;\\$\\-#,##0.000"));
      g.setTextMatrix(1, col, col < static_cast<int>(std::size(values)) ? values[col] : 0.0625);
      // Row 2 cycles through texts that look like numbers in some locale; they must come back
      // unchanged as texts.
      g.setTextMatrix(2, col, QString::fromLatin1(texts[col % std::size(texts)]));
    }
    g.setColFormat(g.Cols() - 1, QString());
    // Three written lines plus the empty piece after the last CRLF give four pieces.
    const QList<QByteArray> lines = Export(g).mid(kBom.size()).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], QByteArray(line) + '\r');
    CsvFile file;
    // The file is read back with CsvFile; Rows() leaves out the heading, so the number row and the
    // text row remain.
    ASSERT_TRUE(file.Read(this->file));
    const rt::LocaleInfo loc = rt::LocaleInfo::Current();
    ASSERT_EQ(file.Rows().size(), 2u);
    const CsvRow &numbers = file.Rows()[0], &words = file.Rows()[1];
    for (int i = 1; i <= g.Cols(); ++i) {
      const rt::WrittenNumber n = rt::ReadWrittenNumber(numbers.Value(i), loc, rt::LoneMark::DotPointOnly);
      ASSERT_EQ(n.kind, rt::WrittenNumber::Kind::Number) << numbers.Value(i).toStdString();
      const bool formatted = i < g.Cols();
      // Each value read back is compared with the input rounded by the export's rule: 3 decimals
      // half away from zero for the formatted columns, 15 for the unformatted one.
      EXPECT_EQ(n.CText().toDouble(), rt::DecimalDigits::FromDouble(formatted ? values[i - 1] : 0.0625)
                                          .Rounded(formatted ? 3 : 15, rt::Rounding::HalfAwayFromZero).ToDouble());
      EXPECT_EQ(words.Value(i), QString::fromLatin1(texts[(i - 1) % std::size(texts)]));
    }
  }
}

TEST_F(SaveGridTest, WritesOnlyTheCellsOfTheRangeThatExist) {
  ctl::GridControl g;
  Fill(g, {{"a", "b", "c"}, {"1", "2", "3"}, {"4", "5", "6"}});
  dialogs->Choose(file);
  prompts->Answer(ui::vbNo);
  // The range (1,1) to (7,9) goes past the grid and is clipped to the cells that exist, which
  // leaves out both the heading row and the first column.
  gSystem().SaveGrid(g, 1, 1, 7, 9);
  EXPECT_EQ(ReadAll(file), kBom + "2,3\r\n5,6\r\n");
}

TEST_F(SaveGridTest, AsksForTheFileAndOffersToOpenIt) {
  ctl::GridControl g;
  Fill(g, {{"x"}});
  // Each of the three closing answers is tried; only Yes opens the file, which is why the shell
  // records exactly one call.
  for (const int answer : {ui::vbYes, ui::vbNo, ui::vbCancel}) {
    SCOPED_TRACE(answer);
    dialogs->Choose(file);
    prompts->Expect(file + QStringLiteral(" has been saved. Would you like to open this file now?"),
                    answer);
    gSystem().SaveGrid(g, 0, 0, 0, 0);
    const ui::test::ShownPrompt& shown = prompts->Last();
    EXPECT_EQ(shown.icon, ui::vbQuestion);
    EXPECT_EQ(shown.buttons, ui::vbYesNoCancel);
    EXPECT_EQ(shown.defaultButton, 2);
    EXPECT_EQ(shown.title, QStringLiteral("Stovrel"));
  }
  ASSERT_EQ(shell->Calls().size(), 1);
  EXPECT_EQ(shell->Calls()[0].file, file);

  // The first request of the test is a save dialog with the csv filter and title shown here.
  const ui::FileDialogRequest& request = dialogs->FileRequests().front();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.title, QStringLiteral("Save As..."));
  EXPECT_EQ(request.filter, QStringLiteral("MS Excel Comma Delimited File (*.csv)|*.csv"));
  EXPECT_EQ(request.flags, 0x280806);
}

// The dialog proposes the folder of the last export, else the user's own folder; never
// the folder the program was started from.
TEST_F(SaveGridTest, ProposesTheLastExportFolderNeverTheStartFolder) {
  ctl::GridControl g;
  Fill(g, {{"x"}});
  // The process's working folder is moved to a new temporary folder, so it would show up in the
  // proposals if the dialog used it.
  const QString started = testenv::NewTempDir(QStringLiteral("start"));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(started));
  const QString other = testenv::NewTempDir(QStringLiteral("other"));
  // This is what ProposedFolder gives when there is no last folder; it is the expected fallback.
  const QString home = ui::ProposedFolder(QString());
  for (const QString& target : {other + QStringLiteral("/b.csv"), file}) {
    dialogs->Choose(target);
    prompts->Answer(ui::vbNo);
    gSystem().SaveGrid(g, 0, 0, 0, 0);
  }
  // Deleting the folder of the last export makes the third dialog fall back to home, even though
  // that dialog is cancelled.
  ASSERT_TRUE(QDir(dir).removeRecursively());
  dialogs->Cancel();
  gSystem().SaveGrid(g, 0, 0, 0, 0);  // the last export's folder is gone
  QDir::setCurrent(before);
  QStringList proposed;
  for (const ui::FileDialogRequest& request : dialogs->FileRequests()) proposed.append(request.fileName);
  ASSERT_EQ(proposed.size(), 3);
  EXPECT_EQ(proposed.mid(1), (QStringList{other + u'/', home + u'/'}));
  EXPECT_NE(home, started);
  // The first proposal comes before any export in this test, so it is only required to be
  // non-empty.
  EXPECT_FALSE(proposed.front().isEmpty());
}

TEST_F(SaveGridTest, CancellingTheDialogWritesAndAsksNothing) {
  ctl::GridControl g;
  // With the dialog cancelled, no file is written and no prompt is shown.
  dialogs->Cancel();
  gSystem().SaveGrid(g, 0, 0, 0, 0);
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_THAT(prompts->Shown(), IsEmpty());
}

TEST_F(SaveGridTest, ReplacesAnExistingFileWhole) {
  // The old content is 1000 bytes, more than the new export, so any leftover bytes would show in
  // the comparison.
  WriteAll(file, QByteArray(1000, 'x'));
  ctl::GridControl g;
  Fill(g, {{"new"}});
  EXPECT_EQ(Export(g), kBom + "\"new\"\r\n");
}

TEST_F(SaveGridTest, CancellingTheProgressKeepsTheOldFile) {
  WriteAll(file, "old");
  ctl::GridControl g;
  g.setRows(1000);
  g.setCols(2);
  dialogs->Choose(file);
  // The scoped cancel presses Cancel on the progress dialog that the 1000-row export shows; no
  // prompt answer is queued because none may be asked.
  progresstest::ScopedCancel cancel;
  gSystem().SaveGrid(g, 0, 0, g.Rows() - 1, g.Cols() - 1);
  EXPECT_TRUE(cancel.Pressed());
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_THAT(QDir(dir).entryList(QDir::Files), ElementsAre("out.csv"));  // no temporary left
  EXPECT_THAT(prompts->Shown(), IsEmpty());                                // no closing question
}

TEST_F(SaveGridTest, AFileThatMayNotBeWrittenIsLeftAsItWas) {
  WriteAll(file, "old");
  // With only owner read permission the write fails; write permission is given back before the
  // final read.
  QFile::setPermissions(file, QFile::ReadOwner);
  ctl::GridControl g;
  dialogs->Choose(file);
  prompts->Expect(QStringLiteral("Unable to write to : ") + file + QStringLiteral(". The file is read-only."));
  gSystem().SaveGrid(g, 0, 0, 0, 0);
  EXPECT_EQ(prompts->Last().icon, ui::vbExclamation);
  EXPECT_EQ(prompts->Shown().size(), 1);  // no closing question
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(ReadAll(file), "old");
}

TEST_F(SaveGridTest, AFolderThatCannotBeWrittenGivesTheWarning) {
  // The folders above the file do not exist, so the write fails with the same warning and nothing
  // is created.
  const QString missing = dir + QStringLiteral("/no/such/folder/out.csv");
  ctl::GridControl g;
  dialogs->Choose(missing);
  prompts->ExpectContaining(QStringLiteral("Unable to write to : ") + missing);
  gSystem().SaveGrid(g, 0, 0, 0, 0);
  EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(SaveGridTest, AnErrorIsReportedAndKeepsTheOldFile) {
  WriteAll(file, "old");
  ctl::GridControl g;
  Fill(g, {{"a"}});
  dialogs->Choose(file);
  prompts->ExpectContaining(QStringLiteral("clsSystem_SaveGrid"));
  // The critical prompt names the SaveGrid routine, and neither the old file's content nor a
  // temporary file is changed.
  gSystem().SaveGrid(g, -1, 0, 0, 0);  // row -1: the grid refuses the cell
  EXPECT_EQ(prompts->Last().icon, ui::vbCritical);
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_THAT(QDir(dir).entryList(QDir::Files), ElementsAre("out.csv"));  // no temporary left
}

// ---- Selection helpers -------------------------------------------------------------

class GridHelpersTest : public ::testing::Test {
 protected:
  GridHelpersTest() {
    // Row 0 is the heading; " Washer " has blanks on both sides, and "Hex Bolt" and "bolt cutter"
    // differ in case, for the match-case and whole-text cases.
    Fill(g, {{"Part", "Name"},
             {"A-100", "Hex Bolt"},
             {"B-200", "bolt cutter"},
             {"C-300", " Washer "},
             {"D-400", "Nut"}});
  }
  ctl::GridControl g;
};

TEST_F(GridHelpersTest, GridSelectRowSelectsOnlyExistingRows) {
  // Selecting a row also puts the cursor in column 0; rows -1 and Rows() are out of range and
  // leave the selection unchanged, while the heading row 0 is accepted.
  gSystem().GridSelectRow(g, 2);
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(g.Col(), 0);
  gSystem().GridSelectRow(g, -1);
  gSystem().GridSelectRow(g, g.Rows());
  EXPECT_EQ(g.Row(), 2);
  gSystem().GridSelectRow(g, 0);
  EXPECT_EQ(g.Row(), 0);
}

TEST_F(GridHelpersTest, GridSelectRowAtIDFindsTheFirstRowWithTheID) {
  // Row 2 is the first row whose data equals 7, so it is selected; an ID that no row holds leaves
  // the selection where it was.
  g.setRowData(1, 11);
  g.setRowData(2, 7);
  g.setRowData(3, QStringLiteral("7"));
  g.setRowData(4, 7.0);
  gSystem().GridSelectRowAtID(g, 7);
  EXPECT_EQ(g.Row(), 2);
  gSystem().GridSelectRowAtID(g, 99);
  EXPECT_EQ(g.Row(), 2);
}

TEST_F(GridHelpersTest, GridFindSearchesFromTheCurrentRow) {
  struct Case {
    int from;
    const char* find;
    bool whole, matchCase, up;
    bool found;
    int row, col;
  };
  // The search starts at the row next to the current one, going down or up; it does not wrap
  // around and does not search the heading row. Whole-text matching ignores blanks on both sides,
  // so " Washer " matches "washer" but not "wash". When nothing is found the row stays at `from`
  // and the column is 0.
  const Case cases[] = {
      {1, "bolt", false, false, false, true, 2, 1},    // the current row is skipped
      {0, "bolt", false, false, false, true, 1, 1},
      {0, "bolt", false, true, false, true, 2, 1},
      {0, "washer", true, false, false, true, 3, 1},   // blanks cut on both sides
      {0, "wash", true, false, false, false, 0, 0},
      {3, "a-100", false, false, true, true, 1, 0},
      {1, "Part", false, false, true, false, 1, 0},    // upward never reaches row 0
      {4, "bolt", false, false, false, false, 4, 0},   // no wrap-around
      {2, "", false, false, false, true, 3, 0},        // the empty text matches at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.find);
    g.Select(c.from, 0);
    EXPECT_EQ(gSystem().GridFind(g, QString::fromLatin1(c.find), c.whole, c.matchCase, c.up), c.found);
    EXPECT_EQ(g.Row(), c.found ? c.row : c.from);
    EXPECT_EQ(g.Col(), c.col);
  }
}

TEST_F(GridHelpersTest, GrdRemoveHiddenRowsRemovesEveryHiddenRowButTheHeading) {
  // The hidden heading row 0 is kept, while the hidden rows 2 to 4, the last row included, are
  // removed, which leaves two rows.
  g.setRowHidden(0, true);
  g.setRowHidden(2, true);
  g.setRowHidden(3, true);
  g.setRowHidden(4, true);  // the last row
  gSystem().GrdRemoveHiddenRows(g);
  ASSERT_EQ(g.Rows(), 2);
  EXPECT_EQ(g.TextMatrix(0, 0), QStringLiteral("Part"));
  EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("A-100"));
}

}  // namespace
