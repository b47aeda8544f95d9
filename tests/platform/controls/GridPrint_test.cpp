/*
 * Prints grid controls and checks the output in two ways. The fixture's recording print jobs log
 * each drawn text with its page and its top in twips. A real PDF printer writes a file that
 * pdftotext reads back. The recorded tests check row heights after wrapping, and how the progress
 * callback counts rows and stops a job. The PDF test checks that narrow money columns are printed
 * whole, readably and once each, and that a frozen column heads every set of pages when the
 * columns spill across.
 */
#include "platform/controls/GridPrint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/controls/GridControl.h"
#include "platform/ui/Printers.h"
#include "platform/ui/testing/TestPrinting.h"
#include "tests/database/ProcessTestSupport.h"
#include "tests/support/TestEnv.h"

namespace ctl {
namespace {

using ::testing::ElementsAre;

// The fake surface: every character 100 twips wide, every line 200 high.
class GridPrintingTest : public ::testing::Test {
 protected:
  GridPrintingTest() {
    // Clearing the metrics keeps the fake surface's fixed character and line sizes; the source
    // offers one named printer, which is also the default.
    jobs->metrics = {};
    printers->names = {QStringLiteral("Office Laser")};
    printers->defaultName = printers->names[0];
  }

  // The top of each drawing of `text`, by page.
  std::vector<std::pair<int, double>> Tops(const QString& text) {
    // Only the last job is read, so each call sees the grid printed just before it; one entry per
    // drawing, so a heading repeated on two pages gives two entries.
    std::vector<std::pair<int, double>> out;
    for (const ui::test::RecordedText& t : jobs->Last().texts)
      if (t.text == text) out.emplace_back(t.page, t.y);
    return out;
  }

  ui::test::ScopedPrinterSource printers;
  ui::test::ScopedRecordingPrintJobs jobs;
};

TEST_F(GridPrintingTest, RowsAreAsTallAsTheirWrappedTexts) {
  // Column 0 is 1200 twips: 1110 for the text, 11 characters a line.
  struct Case {
    bool wordWrap;
    std::vector<QString> dataLines;  // the long data cell as printed
    double secondRowBelowFirst;      // twips from data row 1 to data row 2
  };
  // 260 is one 200-twip line plus 60 more; wrapped, the data cell takes three lines, 3 × 200 + 60
  // = 660, the same 60 on top.
  const Case cases[] = {
      {false, {QStringLiteral("Hex bolts M8 zinc plated")}, 260},
      {true, {QStringLiteral("Hex bolts"), QStringLiteral("M8 zinc"), QStringLiteral("plated")}, 660},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wordWrap);
    GridControl g;
    g.setCols(2);
    // Sixty rows are enough to spill onto a second page, where the heading row must repeat.
    g.setRows(60);
    g.setColWidth(0, 1200);
    g.setColWidth(1, 1200);
    g.setWordWrap(c.wordWrap);
    g.setTextMatrix(0, 0, QStringLiteral("Physical Units In Stock"));
    g.setTextMatrix(0, 1, QStringLiteral("Part"));
    g.setTextMatrix(1, 0, QStringLiteral("Hex bolts M8 zinc plated"));
    for (int r = 1; r < 60; ++r) g.setTextMatrix(r, 1, QStringLiteral("P%1").arg(r));
    GridPrintOptions options;
    options.documentName = QStringLiteral("Inventory");
    ASSERT_TRUE(PrintGridDocument(g, options));
    ASSERT_GE(jobs->Last().pages, 2);

    // The heading wraps on every page, the data row only with WordWrap.
    for (int page = 1; page <= 2; ++page) {
      const QStringList texts = jobs->Last().TextsOnPage(page);
      // The first text drawn on each page is skipped; then come column 0's three heading lines and
      // column 1's caption. "Physical Units" is 14 characters, over the 11 a line allows, so the
      // first break falls after "Physical".
      EXPECT_EQ(texts.mid(1, 4), QStringList({"Physical", "Units In", "Stock", "Part"})) << page;
    }
    const auto physical = Tops(QStringLiteral("Physical"));
    const auto stock = Tops(QStringLiteral("Stock"));
    ASSERT_EQ(stock.size(), physical.size());
    // Three lines of 200 twips put the third line's top 400 below the first's.
    EXPECT_DOUBLE_EQ(stock[0].second - physical[0].second, 400);
    const auto p1 = Tops(QStringLiteral("P1"));
    ASSERT_EQ(p1.size(), 1u);
    EXPECT_GE(p1[0].second, stock[0].second + 200) << "the first data row starts below the heading";
    // Without WordWrap the whole 24-character text is drawn as one string; with it, "Hex bolts M8"
    // is 12 characters and breaks, and each wrapped line is drawn once.
    for (const QString& line : c.dataLines) EXPECT_EQ(Tops(line).size(), 1u) << line.toStdString();
    const auto p2 = Tops(QStringLiteral("P2"));
    ASSERT_EQ(p2.size(), 1u);
    EXPECT_DOUBLE_EQ(p2[0].second - p1[0].second, c.secondRowBelowFirst);
  }
}

// The rows are counted twice: measured for the column widths (the first half), then
// printed; a stop in either ends the job.
TEST_F(GridPrintingTest, ProgressCountsPrintedRowsAndStopsTheJob) {
  GridControl g;
  g.setRows(6);
  for (int r = 1; r < 6; ++r) g.setTextMatrix(r, 0, QStringLiteral("R%1").arg(r));
  // Hidden row 2 is neither measured nor printed, so each half counts the four rows 1, 3, 4 and 5:
  // 2 × 4 = 8 calls per copy.
  g.setRowHidden(2, true);
  struct Case {
    int stopAfter;  // 0: never
    bool printed;
    std::vector<std::pair<int, int>> calls;
  };
  // Stopping at 2 falls in the measuring half, so nothing is drawn; stopping at 6 falls on the
  // second printed row, so R1 and R3 are drawn and then the job is killed.
  const Case cases[] = {
      {0, true, {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}}},
      {2, false, {{1, 8}, {2, 8}}},
      {6, false, {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAfter);
    std::vector<std::pair<int, int>> calls;
    GridPrintOptions options;
    options.progress = [&](int done, int total) {
      calls.emplace_back(done, total);
      // Returning false stops the job; a stopAfter of 0 never matches because done starts at 1.
      return done != c.stopAfter;
    };
    EXPECT_EQ(PrintGridDocument(g, options, 2), c.printed);
    // With the third argument 2, a completed job runs through the count twice, so after resize
    // only the first pass is compared.
    EXPECT_EQ(calls.size(), c.calls.size() * (c.printed ? 2 : 1)) << "a stop ends every copy";
    calls.resize(c.calls.size());
    EXPECT_EQ(calls, c.calls);
    // A finished job is ended; a stopped one is killed instead.
    EXPECT_EQ(jobs->Last().ended, c.printed);
    EXPECT_EQ(jobs->Last().killed, !c.printed);
  }
  // The last case's job is the last one recorded: it stopped at call 6, after R1 and R3.
  EXPECT_THAT(jobs->Last().AllTexts(), ElementsAre("R1", "R3")) << "nothing after the stop";
}

// A word of a PDF as pdftotext reads it back: its page (from 1), text and box (points).
struct PdfWord {
  int page;
  QString text;
  double height;
};

// pdftotext -bbox writes one page element per PDF page and one word element per word. The regex
// matches either a page start, which advances the 1-based page counter, or a word with its box.
// The word's text is unescaped from HTML entities, and only its height, yMax − yMin, is kept. A
// nonzero exit is recorded as a test failure, and parsing goes on with whatever output there was.
std::vector<PdfWord> PdfWords(const QString& pdf) {
  const proctest::Ran tool = proctest::RunProgram({"pdftotext", "-bbox", pdf.toStdString(), "-"}, STDOUT_FILENO);
  EXPECT_EQ(tool.exit, 0) << "pdftotext (poppler-utils) runs";
  const QString out = QString::fromStdString(tool.output);
  // Static, so the pattern is compiled once for all calls.
  static const QRegularExpression tag(QStringLiteral(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<PdfWord> words;
  int page = 0;
  for (auto it = tag.globalMatch(out); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(0).startsWith(QLatin1String("<page"))) {
      ++page;
      continue;
    }
    words.push_back({page, QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText(),
                     m.captured(4).toDouble() - m.captured(2).toDouble()});
  }
  return words;
}

TEST(GridPrintPdfTest, WideGridsKeepEveryNumberWholeAndReadable) {
  // A part-number column, frozen, then money columns as narrow as a user left them.
  struct Case {
    int columns;
    bool oneSetOfPages;
  };
  const QString dir = testenv::NewTempDir(QStringLiteral("gridpdf"));
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  // Twelve columns need 1100 + 11 × 700 = 8800 twips, within a landscape Letter page of 15840; 29
  // columns need 1100 + 28 × 700 = 20700, which does not fit.
  for (const Case& c : {Case{12, true}, Case{29, false}}) {
    SCOPED_TRACE(c.columns);
    GridControl g;
    g.setCols(c.columns);
    g.setRows(41);
    g.setFrozenCols(1);
    g.setWordWrap(true);
    g.setTextMatrix(0, 0, QStringLiteral("Part Number"));
    g.setColWidth(0, 1100);
    std::map<QString, int> cells;  // each value and the times it must be printed
    for (int col = 1; col < c.columns; ++col) {
      g.setTextMatrix(0, col, QStringLiteral("Stock Value %1").arg(col));
      g.setColWidth(col, 700);
      g.setColAlignment(col, flexAlignRightCenter);
    }
    for (int r = 1; r < g.Rows(); ++r) {
      g.setTextMatrix(r, 0, QStringLiteral("P-%1").arg(r, 4, 10, QLatin1Char('0')));
      for (int col = 1; col < c.columns; ++col) {
        // Row 3, column 5 gives 3005.25, printed as "$3,005.25"; columns stay below 1000, so every
        // value is unique and the map holds one entry per cell.
        const QString value = u'$' + en.toString(1000.0 * r + col + 0.25, 'f', 2);
        g.setTextMatrix(r, col, value);
        cells[value] = 1;
      }
    }
    const QString file = dir + QStringLiteral("/grid%1.pdf").arg(c.columns);
    {
      // The printer is handed to the surface; EndDoc finishes the PDF inside this block, so the
      // file is complete before pdftotext reads it.
      auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(file);
      printer->setPageSize(QPageSize(QPageSize::Letter));
      printer->setPageOrientation(QPageLayout::Landscape);
      std::unique_ptr<ui::PrintSurface> surface = ui::MakePrinterSurface(std::move(printer));
      GridPrintOptions options;
      options.documentName = QStringLiteral("Inventory Detail");
      ASSERT_TRUE(PrintGrid(g, *surface, options));
      surface->EndDoc();
    }
    const std::vector<PdfWord> words = PdfWords(file);
    ASSERT_FALSE(words.empty());
    std::set<int> pagesWithFirstPart;
    for (const PdfWord& w : words) {
      // The number of pages showing the first part number tells whether the columns went onto one
      // set of pages or several.
      if (w.text == QLatin1String("P-0001")) pagesWithFirstPart.insert(w.page);
      auto it = cells.find(w.text);
      if (it == cells.end()) continue;
      // Each count starts at 1: a value broken across lines never matches whole and stays at 1,
      // and a value printed twice goes to −1.
      --it->second;
      // Heights are in points; 5 catches text shrunk to squeeze into the narrow columns.
      EXPECT_GE(w.height, 5.0) << w.text.toStdString() << " is printed readably";
    }
    for (const auto& [value, missing] : cells) EXPECT_EQ(missing, 0) << value.toStdString() << " printed whole, once";
    if (c.oneSetOfPages) {
      EXPECT_EQ(pagesWithFirstPart.size(), 1u);
    } else {
      EXPECT_GT(pagesWithFirstPart.size(), 1u) << "the frozen column heads every set of pages";
    }
  }
}

}  // namespace
}  // namespace ctl
