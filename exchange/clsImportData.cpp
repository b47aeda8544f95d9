/*
 * Checks a CSV file against a collection of column definitions before an import writes anything.
 * Load reads the file once behind a progress window and caches it by name, so ValidateCols,
 * ValidateRows and PreviewData, called in that order, share one read. cancelled_ records a Cancel
 * from either the read or the row loop. Rules turns the heading list into a table of definitions
 * by position, plus locale settings, and CheckRow applies that table to one row, appending
 * messages to the caller's buffer. ValidateRows also collects numbers written with the other
 * decimal mark, then either keeps a note in note_ for the preview or puts a notice ahead of the
 * row messages.
 */
#include "exchange/clsImportData.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "database/clsTran.h"
#include "exchange/CsvNumber.h"
#include "exchange/frmImportPreview.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Strings.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowRegistry.h"
#include "services/EventPump.h"
#include "services/clsImportColDef.h"
#include "services/clsSystem.h"
#include "services/frmProgress.h"

namespace {

// ValidateRows stops once more rows than this have failed, that is at the 51st failing row.
// CheckRow keeps at most this many messages about numbers that read either way.
constexpr int32_t kMaxFailingRows = 50;

// Row messages end with one line break; file and heading messages end with two, which leaves a
// blank line after each.
const QString kCrLf = QStringLiteral("\r\n");
const QString kCrLf2 = QStringLiteral("\r\n\r\n");

// The other of "." and "," than the settings' decimal separator.
QString OtherPoint(const rt::LocaleInfo& loc) {
  // Any separator other than "." gives "."; for example "," gives ".", and so would any third
  // character.
  return loc.decimalSeparator == QLatin1String(".") ? QStringLiteral(",") : QStringLiteral(".");
}

// The definition whose keyword equals `heading` exactly, first in collection order.
const clsImportColDef* DefinitionOf(const QString& heading, const rt::Collection& coll) {
  // The collection is 1-based. When two definitions share a keyword, the first in order wins.
  for (int32_t i = 1; i <= coll.Count(); ++i) {
    const clsImportColDef* def = ImportColDefOf(coll.Item(i));
    if (def != nullptr && def->sKeyword == heading) return def;
  }
  return nullptr;
}

}  // namespace

QString clsImportData::FmtRowNum(int32_t nRow) { return QStringLiteral("Row ") + QString::number(nRow); }

bool clsImportData::IsImportRelevant(const QString& sHeading, const rt::Collection& ImportColColl) const {
  // ValidateCols and CheckRow's callers all decide relevance through this one call.
  return gSystem().ImportIsColumnRelevant(sHeading, ImportColColl);
}

const CsvFile* clsImportData::Load(const QString& sFilename) {
  // On a cache hit the file is not read again and cancelled_ keeps its value from before. The
  // match is on the name as passed, not on the resolved path.
  if (read_ && readName_ == sFilename) return &file_;
  // Cleared before reading, so a failed or cancelled read never leaves the previous file marked as
  // read.
  read_ = false;
  cancelled_ = false;
  QString path = gSystem().ResolvePathCase(sFilename);
  // When the path cannot be resolved, the file is tried under the name as given.
  if (path.isEmpty()) path = sFilename;
  // Read behind a progress window whose Cancel stops the reading.
  clsSystem& sys = gSystem();
  QPointer<frmProgress> dlg;
  // The guard lives until Load returns, so the progress window is removed on every return path.
  const auto removeDlg = sys.WaitDlgRemoveOnExit(dlg);
  sys.WaitDlgShow(dlg, QStringLiteral("Import Data"), QStringLiteral("Reading the file. Please wait..."), true, true);
  EventPump pump;
  const bool read = file_.Read(path, [&](qint64 done, qint64 total) {
    // Between pump ticks the callback returns at once and does not touch the window.
    if (!pump.Due()) return true;
    // For example, done 250 of total 1000 shows 25; a total of 0 shows 0 rather than dividing by
    // zero.
    sys.WaitDlgUpdate(dlg, total > 0 ? static_cast<int32_t>(done * 100 / total) : 0);
    QCoreApplication::processEvents();
    // Returning false asks Read to stop. A window that is already gone counts as not cancelled.
    return dlg.isNull() || !dlg->Cancelled();
  });
  if (!read) {
    // Tells a user's Cancel apart from an unreadable file; callers test cancelled_ before they
    // look at the result.
    cancelled_ = file_.Cancelled();
    return nullptr;
  }
  read_ = true;
  // Stored as passed, so it matches the test at the top of Load.
  readName_ = sFilename;
  return &file_;
}

bool clsImportData::ValidateCols(const QString& sFilename, const rt::Collection& ImportColColl,
                                 QStringList& arDataCols, QString& sErrorBuf) {
  const ui::ScopedHourglass hourglass;
  // Emptied here; ValidateRows appends to whatever is already in the buffer.
  sErrorBuf.clear();
  bool ok = true;
  try {
    const CsvFile* file = Load(sFilename);
    // A cancelled read returns false without adding any message.
    if (cancelled_) return false;
    if (file == nullptr || !file->HasHeading()) {
      // A file that could not be read says why.
      const QString why = file == nullptr ? QStringLiteral(". ") + file_.ErrorText() : QString();
      sErrorBuf += QStringLiteral("Unable to read column headers from row 1 of file ") + sFilename + why + kCrLf2;
      return false;
    }
    // Position 0 of arDataCols is unused and the headings sit at 1..n, so mid(1) holds just the
    // headings.
    arDataCols = CsvHeadings(file->HeadingLine());
    const QStringList headings = arDataCols.mid(1);
    for (int32_t i = 1; i <= ImportColColl.Count(); ++i) {
      const clsImportColDef* def = ImportColDefOf(ImportColColl.Item(i));
      // Missing required columns are reported in collection order. An item that is not a
      // definition is skipped.
      if (def == nullptr || !def->bMustExist || headings.contains(def->sKeyword)) continue;
      ok = false;
      sErrorBuf += QStringLiteral("Required column '") + def->sKeyword +
                   QStringLiteral("' is missing from the first row.") + kCrLf2;
    }
    // Reported once for each occurrence, so an unknown heading that appears twice gives two
    // messages.
    for (const QString& heading : headings) {
      if (IsImportRelevant(heading, ImportColColl)) continue;
      ok = false;
      sErrorBuf += QStringLiteral("Unrecognized column '") + heading +
                   QStringLiteral("' found on the first row.") + kCrLf2;
    }
    // A column named twice would take two values of each row: refused.
    QSet<QString> seen;
    // With headings A, B, A, A, the heading A gets one message; reported keeps later repeats
    // silent.
    QSet<QString> reported;
    for (const QString& heading : headings) {
      if (!IsImportRelevant(heading, ImportColColl)) continue;
      if (!seen.contains(heading)) {
        seen.insert(heading);
      } else if (!reported.contains(heading)) {
        reported.insert(heading);
        ok = false;
        sErrorBuf += QStringLiteral("Column '") + heading +
                     QStringLiteral("' appears more than once on the first row.") + kCrLf2;
      }
    }
  } catch (...) {
    // Any exception is shown as an error under this method's name, and the columns count as
    // invalid.
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("clsImportData_ValidateCols"));
    ok = false;
  }
  return ok;
}

clsImportData::RowRules clsImportData::Rules(const rt::Collection& ImportColColl,
                                             const QStringList& arDataCols) const {
  RowRules rules;
  // The locale is read once for all the rows checked with these rules.
  rules.locale = rt::LocaleInfo::Current();
  rules.numberExample = CsvNumberExample(rules.locale);
  rules.otherSettings = rules.locale;
  rules.otherSettings.decimalSeparator = OtherPoint(rules.locale);
  // Swaps the marks: under a "," locale the other settings use "." for decimals and "," for
  // grouping.
  rules.otherSettings.groupSeparator = rules.locale.decimalSeparator;
  // Sized to the heading list, and at least 1 so that index 0 exists even when the list is empty.
  // CheckRow derives the column count from this size.
  rules.defs.assign(static_cast<size_t>(std::max<qsizetype>(arDataCols.size(), 1)), nullptr);
  for (qsizetype i = 1; i < arDataCols.size(); ++i) {
    const clsImportColDef* def = DefinitionOf(arDataCols[i], ImportColColl);
    rules.defs[static_cast<size_t>(i)] = def;
    // The position of the sTimesKeyword heading, searched from 1. It is -1 when there is no
    // definition or no times keyword, or when the heading is absent. For example, headings [_,
    // PARTNUMBER, UNITS, AMOUNTPERUNIT] with UNITS naming AMOUNTPERUNIT give the pair (2, 3).
    const qsizetype times = def == nullptr || def->sTimesKeyword.isEmpty() ? -1 : arDataCols.indexOf(def->sTimesKeyword, 1);
    if (times > 0) rules.products.emplace_back(static_cast<int>(i), static_cast<int>(times));
  }
  return rules;
}

bool clsImportData::CheckRow(const CsvRow& row, const RowRules& rules, QString& sErrorBuf,
                             OtherPointCells* otherPoint) const {
  const int n = static_cast<int>(rules.defs.size()) - 1;
  const auto labelOf = [&] { return FmtRowNum(row.Line()); };
  // Only a row with too many cells is refused here; a short row goes on, and its missing cells
  // read as empty.
  if (row.Count() > n) {
    sErrorBuf += labelOf() +
                 QStringLiteral(
                     ": Missing data. Number of entries on this row do NOT equal the number "
                     "of columns on the first row. LINE CONTENT: ") +
                 row.Text() + kCrLf2;
    return false;
  }
  bool ok = true;
  // A cell missing at the end of a short row is an empty value: a required column
  // without it fails like an empty cell.
  for (int i = 1; i <= n; ++i) {
    const clsImportColDef* def = rules.defs[static_cast<size_t>(i)];
    if (def == nullptr) continue;
    // Only a quoted cell's value differs from the cell (CsvFieldValue).
    const QStringView cell = row.Cell(i);
    // unquoted owns the text that value views for a quoted cell, so it must stay in scope as long
    // as value does.
    const QString unquoted = cell.startsWith(u'"') ? CsvFieldValue(cell) : QString();
    const QStringView value = cell.startsWith(u'"') ? QStringView(unquoted) : cell;
    // Builds the common message prefix only when a message is needed.
    auto about = [&] {
      return labelOf() + QStringLiteral(": The value [") + value.toString() +
             QStringLiteral("] entered for column ") + def->sKeyword;
    };
    // An empty value fails only when its column is required, and it skips every other check.
    if (value.isEmpty()) {
      if (!def->bNullOK) {
        ok = false;
        sErrorBuf += labelOf() + QStringLiteral(": A value must be entered for column ") + def->sKeyword +
                     QLatin1Char('.') + kCrLf;
      }
      continue;
    }
    // The tables hold code page 1252: any other character of a text would be stored as
    // "?". A number is stored as its value (its grouping may be U+202F).
    const bool number = def->nDataType == 1 || def->nDataType == 2;
    const bool ascii = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Number cells and all-ASCII values skip the code page scan. A failure here uses continue, so
    // each cell gives at most one message.
    if (const QString bad = ascii || number ? QString() : rt::FirstNonCp1252(value.toString()); !bad.isEmpty()) {
      ok = false;
      sErrorBuf += about() + QStringLiteral(" holds the character \"") + bad +
                   QStringLiteral("\", which cannot be stored.") + kCrLf;
      continue;
    }
    switch (def->nDataType) {
      case 0:
        if (!def->bMultiLine && (value.contains(u'\r') || value.contains(u'\n'))) {
          // Shown up to the line break, so the message keeps to its own line.
          qsizetype end = 0;
          while (value[end] != u'\r' && value[end] != u'\n') ++end;
          ok = false;
          sErrorBuf += labelOf() + QStringLiteral(": The value [") + value.first(end).toString() +
                       QStringLiteral("...] entered for column ") + def->sKeyword +
                       QStringLiteral(" holds a line break, which this column cannot store.") + kCrLf;
        } else if (def->nMaxLen > 0 && value.size() > def->nMaxLen) {
          ok = false;
          sErrorBuf += about() + QStringLiteral(" must not be longer than ") + QString::number(def->nMaxLen) +
                       QStringLiteral(" characters.") + kCrLf;
        }
        break;
      case 1:
      case 2: {
        // The reading carries the parsed value plus flags for the other decimal mark and for a
        // value that reads either way.
        const CsvNumberReading reading = ReadCsvNumberMarked(value.toString(), rules.locale);
        const std::optional<rt::Currency>& number = reading.value;
        // count grows for every such cell, but the post-increment lets only the cells seen at
        // counts 0 and 1 become examples.
        if (otherPoint != nullptr && reading.otherPoint && otherPoint->count++ < 2) {
          otherPoint->examples.append(labelOf() + QStringLiteral(", ") + def->sKeyword + QStringLiteral(" [") +
                                      value.toString() + QLatin1Char(']'));
        }
        // Only a value that parsed gets an either-way message, showing both readings, one under
        // the swapped settings. The list is capped at kMaxFailingRows.
        if (otherPoint != nullptr && reading.eitherWay && number &&
            otherPoint->eitherWay.size() < kMaxFailingRows) {
          const std::optional<rt::Currency> other = ReadCsvNumber(value.toString(), rules.otherSettings);
          otherPoint->eitherWay.append(about() + QStringLiteral(" is ") + number->ToString() +
                                       QStringLiteral(" as your settings write numbers (") + rules.numberExample +
                                       QStringLiteral(") but ") + (other ? other->ToString() : QString()) +
                                       QStringLiteral(" as this file's other numbers are written.") + kCrLf);
        }
        if (!number) {
          ok = false;
          sErrorBuf += about() + QStringLiteral(" must be numeric, written as your settings write numbers (") +
                       rules.numberExample + QStringLiteral(").") + kCrLf;
        } else if (def->bValueRange && (*number < def->curLowRange || *number > def->curHighRange)) {
          ok = false;
          sErrorBuf += about() + QStringLiteral(" must be between ") + def->curLowRange.ToString() +
                       QStringLiteral(" and ") + def->curHighRange.ToString() + QLatin1Char('.') + kCrLf;
        }
        break;
      }
      case 3:
        // An exact, case-sensitive match: "y" fails.
        if (value != u"Y" && value != u"N") {
          ok = false;
          sErrorBuf += about() + QStringLiteral(" must be either 'Y' or 'N'.") + kCrLf;
        }
        break;
      case 4:
        if (!rt::IsDate(value.toString())) {
          ok = false;
          sErrorBuf += about() + QStringLiteral(" must be a valid date.") + rt::DateAdvice(value.toString()) + kCrLf;
        }
        break;
      // Other data types are not checked.
      default:
        break;
    }
  }
  // Numbers that are each in range but whose product no figure can hold.
  for (const auto& [a, b] : rules.products) {
    // Products are checked only when every cell passed, and while both positions exist in the row.
    // The first pair that does not qualify ends the loop.
    if (!ok || a > row.Count() || b > row.Count()) break;
    const std::optional<rt::Currency> x = ReadCsvNumber(row.Value(a), rules.locale);
    const std::optional<rt::Currency> y = ReadCsvNumber(row.Value(b), rules.locale);
    if (x && y && !TranValueFits(*x, *y)) {
      ok = false;
      // The message names the first column of the pair and its times keyword.
      sErrorBuf += labelOf() + QStringLiteral(": ") + TranValueTooLargeText(rules.defs[static_cast<size_t>(a)]->sKeyword,
                                                                   rules.defs[static_cast<size_t>(a)]->sTimesKeyword) + kCrLf;
    }
  }
  return ok;
}

bool clsImportData::ValidateARow(int32_t nRow, const QString& sLine, const rt::Collection& ImportColColl,
                                 const QStringList& arDataCols, QString& sErrorBuf) {
  try {
    const QString text = rt::Trim(sLine);
    // A blank or all-space line passes without any check.
    if (text.isEmpty()) return true;
    // The rules are built again on every call.
    return CheckRow(CsvRow(nRow, text), Rules(ImportColColl, arDataCols), sErrorBuf);
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("clsImportData_ValidateARow"));
    return false;
  }
}

bool clsImportData::ValidateRows(const QString& sFilename, const rt::Collection& ImportColColl,
                                 const QStringList& arDataCols, QString& sErrorBuf, int32_t& nNumRows) {
  nNumRows = 0;
  cancelled_ = false;
  QPointer<frmProgress> dlg;
  try {
    const CsvFile* file = Load(sFilename);
    if (cancelled_) return false;
    // An unreadable file raises an error, which the catch below reports.
    if (file == nullptr) rt::Raise(rt::kErrFileNotFound, QStringLiteral("clsImportData"), sFilename);
    const auto removeDlg = gSystem().WaitDlgRemoveOnExit(dlg);
    gSystem().WaitDlgShow(dlg, QStringLiteral("Import Data"),
                          QStringLiteral("Validating Data. Please wait..."), false, true);
    const RowRules rules = Rules(ImportColColl, arDataCols);
    int32_t failed = 0;
    nNumRows = file->LinesAfterHeading();
    // Where this call's messages begin, so the notice can go ahead of them but after anything the
    // caller had already put in the buffer.
    const qsizetype rowMessages = sErrorBuf.size();
    OtherPointCells otherPoint;
    EventPump pump;
    for (const CsvRow& row : file->Rows()) {
      if (!CheckRow(row, rules, sErrorBuf, &otherPoint)) ++failed;
      if (failed > kMaxFailingRows) {
        sErrorBuf += QStringLiteral("MORE THAN 50 ERRORS ENCOUNTERED. ABORTING...") + kCrLf2;
        nNumRows = row.Line() - 1;
        break;
      }
      // Events are pumped only on ticks; that is what lets a Cancel click be seen below.
      if (pump.Due()) QCoreApplication::processEvents();
      if (!dlg.isNull() && dlg->Cancelled()) {
        cancelled_ = true;
        nNumRows = row.Line() - 1;
        break;
      }
    }
    // Numbers with the other decimal mark: named once, before the rows' messages or
    // in the preview; with them, a number that reads either way ("1.500") is refused.
    note_.clear();
    if (otherPoint.count > 0 && !cancelled_) {
      const QString theirs = rules.otherSettings.decimalSeparator;
      const QString examples = otherPoint.examples.join(QStringLiteral("; "));
      const QString notice = QStringLiteral("The numbers of this file look written with \"") + theirs +
                             QStringLiteral("\" before the decimals (") + examples +
                             QStringLiteral("), while your settings put \"") + rules.locale.decimalSeparator +
                             QStringLiteral("\" there (") + rules.numberExample + QStringLiteral(")");
      // No row failed and no value was ambiguous: the check passes, and the notice waits for the
      // preview.
      if (failed == 0 && otherPoint.eitherWay.isEmpty()) {
        note_ = notice + QStringLiteral(": please check them below.");
        return true;
      }
      sErrorBuf.insert(rowMessages, notice + QStringLiteral(". Save the file with your settings' decimal mark, or "
                                                            "switch to settings that use \"") +
                                        theirs + QStringLiteral("\", and import it again.") + kCrLf2);
      // Either-way messages alone make the result false, even when no row failed.
      sErrorBuf += otherPoint.eitherWay.join(QString());
      return false;
    }
    return failed == 0 && !cancelled_;
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("clsImportData_ValidateRows"));
    return false;
  }
}

bool clsImportData::PreviewData(const QString& sFilename, const rt::Collection& ImportColColl,
                                const QStringList& arDataCols, int32_t nNumRows, bool& bContinue) {
  bContinue = false;
  frmImportPreview dlg;
  const CsvFile* file = Load(sFilename);
  // Load normally returns the cached file; an unreadable file shows as an empty one.
  dlg.Init(file != nullptr ? *file : CsvFile(), ImportColColl, arDataCols, nNumRows);
  // The note is added below the label's existing text.
  if (!note_.isEmpty()) dlg.Label1->setText(dlg.Label1->text() + QStringLiteral("\n\n") + note_);
  ui::RunModal(dlg, ui::FindByTag(QStringLiteral("MAINFORM")));
  bContinue = dlg.bContinue;
  // The user's answer comes back only through bContinue.
  return true;
}
