// clsSystem: grid CSV export, grid selection helpers and the import preview grid.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <optional>
#include <vector>

#include "platform/controls/GridControl.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DecimalDigits.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/LocaleInfo.h"
#include "platform/runtime/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/WaitCursor.h"
#include "services/ProgressSteps.h"
#include "services/CsvFile.h"
#include "services/EventPump.h"
#include "services/clsImportColDef.h"
#include "services/clsSystem.h"
#include "services/frmProgress.h"

namespace {

// The CSV fields of a grid's cells, in the user's notation.
struct CsvFieldRules {
  // Read once when the rules are built, so every field of one export uses the same decimal
  // separator.
  rt::LocaleInfo locale = rt::LocaleInfo::Current();

  // A number cell: its value as shown (rounded to the decimals of its column's format),
  // without grouping or currency symbol, with the user's decimal separator; in double
  // quotes where that is a comma, as the product export writes numbers. A cell of a
  // column that shows list texts, and a text cell, is the text shown, always quoted:
  // a name "1,250" or "(12)" stays a text.
  QString Field(const ctl::GridControl& grid, int row, int col) const {
    // Checked before the value is read, so a list column's stored value is never written as a
    // number; the shown text goes through TextField like any other text.
    if (grid.ColHasComboList(col)) return TextField(grid.Cell(ctl::flexcpTextDisplay, row, col).toString());
    const QVariant cell = grid.CellValue(row, col);  // checks the indexes
    const int type = cell.typeId();
    // Only 64-bit integers and doubles take the number path. Every other value type, including an
    // invalid variant, becomes a quoted text through toString.
    if (type != QMetaType::LongLong && type != QMetaType::Double) return TextField(cell.toString());
    const QString format = grid.ColFormat(col);
    // An integer is taken with zero decimals. A double goes through FromDouble, so both end up as
    // decimal digits before any rounding.
    rt::DecimalDigits value = type == QMetaType::LongLong ? rt::DecimalDigits::FromScaled(cell.toLongLong(), 0)
                                                          : rt::DecimalDigits::FromDouble(cell.toDouble());
    // A column without a format keeps the digits as they are. With a format for which
    // FormatDecimals gives 2, 1.125 becomes 1.13 and -1.125 becomes -1.13, since halves round away
    // from zero.
    if (!format.isEmpty()) value = value.Rounded(rt::FormatDecimals(format), rt::Rounding::HalfAwayFromZero);
    const QString number = value.FixedText(locale.decimalSeparator);
    // With a comma separator, 1250.5 is written as "1250,5" inside quotes, so the comma does not
    // split the field. With a point separator it is written as 1250.5 with no quotes.
    return number.contains(u',') ? QLatin1Char('"') + number + QLatin1Char('"') : number;
  }

  // A text in double quotes, its quotes doubled; "TRUE" and "FALSE" in any case (check
  // boxes) as "Yes" and "No".
  static QString TextField(QString text) {
    // Only the whole text is compared, in upper case: "true" and "True" become Yes, but " TRUE"
    // with a space stays as it is.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("TRUE")) {
      text = QStringLiteral("Yes");
    } else if (upper == QLatin1String("FALSE")) {
      text = QStringLiteral("No");
    }
    // Example: 5" pipe is written as "5"" pipe". Because every text is quoted, commas and line
    // breaks inside it stay in one field.
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
  }
};

// Combines the standard description of the error number with the detail, raises it with the
// product name as source, and never returns.
[[noreturn]] void RaiseFileError(int32_t number, const QString& detail) {
  rt::Raise(number, rt::App::ProductName(), rt::ErrorDescription(number) + QStringLiteral(": ") + detail);
}

// The detail is the target file name followed by Qt's error text in parentheses.
[[noreturn]] void RaiseWriteError(const QSaveFile& file) {
  RaiseFileError(rt::kErrPathFileAccess,
                 file.fileName() + QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
}

}  // namespace

// Exports the inclusive block of rows nStartRow..nEndRow and columns nStartCol..nEndCol, clipped
// to the grid's size. The user picks a file first, the rows are then written through a QSaveFile,
// and finally the user is offered the chance to open the file.
void clsSystem::SaveGrid(ctl::GridControl& grid, int32_t nStartRow, int32_t nStartCol,
                         int32_t nEndRow, int32_t nEndCol) {
  // The trailing slash makes the dialog open in the proposed folder with no file name filled in.
  QString sFile = ui::ProposedFolder(m_lastExportFolder) + QLatin1Char('/');
  // GetFilename returns false when the user cancels, and nothing is written or remembered then.
  if (!GetFilename(sFile, QStringLiteral("MS Excel Comma Delimited File (*.csv)|*.csv"), 0x280806,
                   QStringLiteral("Save As..."), true)) {
    return;
  }
  // The folder is remembered only once a name has been chosen, and before the write, so a failed
  // write still keeps it.
  m_lastExportFolder = QFileInfo(sFile).absolutePath();
  // Lets the closed dialog repaint before the hourglass appears.
  QCoreApplication::processEvents();
  ui::ScopedHourglass hourglass;

  const QString& path = sFile;  // the name chosen, in its letter case
  QSaveFile file(path);
  // Checked before the save file is opened, so nothing on disk changes on a refusal. The pointer
  // is reset by hand because the hourglass guard is still alive while the message shows.
  if (const QString refusal = WriteRefusal(path); !refusal.isEmpty()) {
    ui::SetScreenMousePointer(ui::vbDefault);
    ui::MsgBox(refusal, ui::vbExclamation | ui::vbOKOnly);
    return;
  }

  try {
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure
    // part-way leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly)) RaiseWriteError(file);
    // UTF-8 with a byte-order mark, so that spreadsheet programs read it as UTF-8.
    if (file.write("\xEF\xBB\xBF") != 3) RaiseWriteError(file);
    const CsvFieldRules rules;
    ProgressSteps progress(rt::App::ProductName(),
                           QStringLiteral("Saving ") + sFile + QStringLiteral(". Please wait..."));
    // Computed in 64 bits, so ranges near the int32 limits cannot overflow. For example, rows
    // 1..10 give a total of 10.
    const int64_t total = int64_t{nEndRow} - nStartRow + 1;
    QStringList fields;
    // The loop is bounded by both the requested end and the grid's row count. A start row past the
    // grid writes no rows, and the file then holds only the byte-order mark and is still
    // committed.
    for (int32_t r = nStartRow; r <= nEndRow && r < grid.Rows(); ++r) {
      // Step gets the zero-based offset into the range and returns false when the user cancels.
      if (!progress.Step(int64_t{r} - nStartRow, total)) {
        file.cancelWriting();  // the old file, if any, stays as it was
        return;
      }
      fields.clear();
      for (int32_t c = nStartCol; c <= nEndCol && c < grid.Cols(); ++c) {
        fields.append(rules.Field(grid, r, c));
      }
      // Each row ends in CRLF. An empty column range still writes an empty line for every row.
      const QByteArray line = fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
      if (file.write(line) != line.size()) RaiseWriteError(file);
    }
    if (!file.commit()) RaiseWriteError(file);
  } catch (...) {
    // The error is trapped before the temporary file is discarded and the pointer is reset, so
    // that ShowError reports it.
    rt::TrapError();
    file.cancelWriting();
    ui::SetScreenMousePointer(ui::vbDefault);
    ShowError(QStringLiteral("clsSystem_SaveGrid"));
    return;
  }

  // The default button is No, and Cancel is treated the same as No.
  const int answer = ui::MsgBox(
      sFile + QStringLiteral(" has been saved. Would you like to open this file now?"),
      ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2);
  if (answer == ui::vbYes) LaunchFile(sFile);
}

void clsSystem::GridSelectRow(ctl::GridControl& grid, int32_t nRow) {
  // A row outside the grid is ignored. Column 0 is selected and ShowCell scrolls the row into
  // view.
  if (nRow < 0 || nRow > grid.Rows() - 1) return;
  grid.Select(nRow, 0);
  grid.ShowCell(nRow, 0);
}

void clsSystem::GridSelectRowAtID(ctl::GridControl& grid, int32_t nSelRowID) {
  for (int32_t r = 0; r < grid.Rows(); ++r) {
    // The row data is compared as a double. A row without data converts to 0, so an id of 0
    // matches the first such row, including the header row, since the scan starts at row 0.
    if (grid.RowData(r).toDouble() == nSelRowID) {
      GridSelectRow(grid, r);
      return;
    }
  }
}

// Searches from the row after the current one in the chosen direction and never wraps around, so
// the current row itself is never checked. Within a row, columns are checked left to right from
// column 0. Without bMatchCase, both sides are upper-cased with the user's locale rules.
bool clsSystem::GridFind(ctl::GridControl& grid, const QString& strFind, bool bWholeWordOnly,
                         bool bMatchCase, bool bDirectionUp) {
  const QLocale locale;  // the user's case rules
  const QString s = bMatchCase ? strFind : locale.toUpper(strFind);
  const QString sTrimmed = rt::Trim(s);
  auto matches = [&](int32_t r, int32_t c) {
    const QString t = bMatchCase ? grid.TextMatrix(r, c) : locale.toUpper(grid.TextMatrix(r, c));
    // Whole-word means the trimmed cell equals the trimmed search text, not a match at word
    // boundaries. For example, "abc" matches a cell " abc " but not "abc def". The substring test
    // uses the untrimmed search text.
    return bWholeWordOnly ? rt::Trim(t) == sTrimmed : t.contains(s);
  };
  const int32_t step = bDirectionUp ? -1 : 1;
  // Example: with current row 5, a search down starts at 6 and runs to the last row, while a
  // search up checks rows 4 down to 1 and never reaches row 0.
  for (int32_t r = grid.Row() + step; bDirectionUp ? r >= 1 : r < grid.Rows(); r += step) {
    for (int32_t c = 0; c < grid.Cols(); ++c) {
      if (matches(r, c)) {
        grid.Select(r, c);
        grid.ShowCell(r, c);
        return true;
      }
    }
  }
  return false;
}

void clsSystem::GrdRemoveHiddenRows(ctl::GridControl& grid) {
  // Starts at row 1, so row 0 is never removed. All indexes are gathered, in ascending order,
  // before anything is removed, so removals cannot shift the scan.
  std::vector<int> hidden;
  for (int32_t i = 1; i < grid.Rows(); ++i)
    if (grid.RowHidden(i)) hidden.push_back(i);
  grid.RemoveItems(std::move(hidden));
}

bool clsSystem::ImportIsColumnRelevant(const QString& sColName,
                                       const rt::Collection& ImportColColl) const {
  // The collection is 1-based. Items that yield no column definition are skipped, and the keyword
  // comparison is exact and case-sensitive.
  for (int32_t i = 1; i <= ImportColColl.Count(); ++i) {
    const clsImportColDef* def = ImportColDefOf(ImportColColl.Item(i));
    if (def != nullptr && def->sKeyword == sColName) return true;
  }
  return false;
}

bool clsSystem::ImportLoadPreviewGrid(ctl::GridControl& grid, const QString& sFile,
                                      const rt::Collection& ImportColColl,
                                      const QStringList& arDataCols, int32_t nNumRows) {
  CsvFile file;
  // An empty result means the name could not be resolved, and the name is then used as given.
  QString path = ResolvePathCase(sFile);
  if (path.isEmpty()) path = sFile;
  if (file.Read(path)) return ImportLoadPreviewGrid(grid, file, ImportColColl, arDataCols, nNumRows);
  try {
    // The heading is still built, so the grid shows the relevant columns even though no data is
    // loaded. The error raised next is caught just below, shown, and turned into false.
    PreviewGridHeading(grid, ImportColColl, arDataCols);
    RaiseFileError(rt::kErrFileNotFound, sFile + QStringLiteral(" (") + file.ErrorText() + QLatin1Char(')'));
  } catch (...) {
    rt::TrapError();
    ShowError(QStringLiteral("clsSystem_ImportLoadPreviewGrid"));
    return false;
  }
}

// Resets the grid to the single fixed cell "Row" and adds one column for each relevant name in
// arDataCols from index 1 on. It returns, for each data column index, its grid column or 0 when
// the column is not shown. Example: {"x","Name","Junk","Qty"} with Name and Qty relevant gives
// columns Row, Name, Qty and returns {0,1,0,2}.
std::vector<int> clsSystem::PreviewGridHeading(ctl::GridControl& grid,
                                               const rt::Collection& ImportColColl,
                                               const QStringList& arDataCols) const {
  grid.setRows(1);
  grid.setFixedRows(1);
  grid.setCols(1);
  grid.setFixedCols(1);
  grid.setTextMatrix(0, 0, QStringLiteral("Row"));
  // Holds at least one entry, so index 0 exists even when arDataCols is empty.
  std::vector<int> columnOf(static_cast<size_t>(std::max<qsizetype>(arDataCols.size(), 1)), 0);
  for (qsizetype i = 1; i < arDataCols.size(); ++i) {
    if (!ImportIsColumnRelevant(arDataCols[i], ImportColColl)) continue;
    grid.setCols(grid.Cols() + 1);
    grid.setTextMatrix(0, grid.Cols() - 1, arDataCols[i]);
    columnOf[static_cast<size_t>(i)] = grid.Cols() - 1;
  }
  return columnOf;
}

bool clsSystem::ImportLoadPreviewGrid(ctl::GridControl& grid, const CsvFile& file,
                                      const rt::Collection& ImportColColl,
                                      const QStringList& arDataCols, int32_t nNumRows) {
  // A QPointer becomes null if the dialog is destroyed while events are processed. The guard
  // removes the dialog at scope end, even when an exception is thrown.
  QPointer<frmProgress> dlg;
  try {
    const auto removeDlg = WaitDlgRemoveOnExit(dlg);
    WaitDlgShow(dlg, QStringLiteral("Import Data Preview"),
                QStringLiteral("Preparing preview of data. If you don't care to see a preview of "
                               "the entire file, you may press cancel to continue"),
                true, true);
    const std::vector<int> columnOf = PreviewGridHeading(grid, ImportColColl, arDataCols);
    // The number of data column names after index 0. It is 0 when arDataCols has at most one
    // entry.
    const int nHeadings = static_cast<int>(columnOf.size()) - 1;

    // Every row added at once; a Cancel drops those not filled.
    grid.setRows(1 + static_cast<int>(file.Rows().size()));
    EventPump pump;
    int row = 1;
    for (const CsvRow& line : file.Rows()) {
      grid.setTextMatrix(row, 0, line.Line() - 1);
      // A row with more cells than there are headings is skipped entirely, not cut short, and only
      // its column 0 is filled. A shorter row fills just the cells it has.
      if (line.Count() <= nHeadings) {
        for (int i = 1; i <= line.Count(); ++i) {
          // i never exceeds nHeadings, which is the map's size less one, so the index stays in
          // bounds. A 0 entry marks a column that is not shown.
          const int col = columnOf[static_cast<size_t>(i)];
          if (col <= 0) continue;
          // The grid copies the text: an unquoted cell is passed without a copy of its own.
          const QStringView cell = line.Cell(i);
          // A cell that starts with a double quote is taken through Value(i). Any other cell is
          // passed as its raw text.
          grid.setTextMatrix(row, col, cell.startsWith(u'"') ? line.Value(i) : QString::fromRawData(cell.data(), cell.size()));
        }
      }
      ++row;
      // Rows are loaded without any repaint until the pump says an update is due.
      if (!pump.Due()) continue;
      WaitDlgUpdate(dlg, static_cast<int32_t>(rt::RoundHalfEven(line.Line() / (nNumRows + 1.0) * 100.0)));
      QCoreApplication::processEvents();
      // A Cancel stops loading. The rows after the last one filled are dropped by the setRows
      // below.
      if (!dlg.isNull() && dlg->Cancelled()) break;
    }
    // row is one past the last row filled, so the rows allocated in advance and not filled are
    // removed. After a full run it equals the earlier count.
    grid.setRows(row);

    // Aligns the whole Row column, header included, to the left and centred vertically.
    grid.setCell(ctl::flexcpAlignment, 0, 0, grid.Rows() - 1, 0, ctl::flexAlignLeftCenter);
    grid.AutoSize(0, grid.Cols() - 1);
    return true;
  } catch (...) {
    rt::TrapError();
    ShowError(QStringLiteral("clsSystem_ImportLoadPreviewGrid"));
    return false;
  }
}
