/*
 * Describes the product CSV layout and writes such files. The kColumns table sets the heading
 * keywords, the import column definitions built by SetupColumns and the heading row, so all three
 * follow its order. TextField and NumberField quote cells for CSV, and StandInPartNo and StandInId
 * build and parse part numbers made of a "G" and digits. CsvWriter writes lines to a file that is
 * committed only when every write succeeded.
 */
#include "exchange/ProductCsv.h"

#include <memory>

#include "exchange/CsvNumber.h"
#include "platform/runtime/Collection.h"
#include "services/clsImportColDef.h"
#include "services/clsSystem.h"

namespace productcsv {
namespace {

// dataType 0 marks a text column, which gets no value range; maxLen is 0 for the number columns
// and for NOTES.
struct Column {
  const char* keyword;
  int32_t dataType;
  int32_t maxLen;  // the product or list field's width
};

// Field widths of the products table (part number 40, name 120, lead time 20, custom
// fields 80) and of list entries (40); notes are a memo.
constexpr Column kColumns[] = {
    {"PRODUCTNAME", 0, 120},
    {"PARTNUMBER", 0, 40},
    {"LOCATION", 0, 40},
    {"GROUP", 0, 40},
    {"BEGINNINGINVENTORY", 2, 0},
    {"REORDERLEVEL", 1, 0},
    {"REORDERQUANTITY", 1, 0},
    {"LEADTIME", 0, 20},
    {"MANUFACTURER", 0, 40},
    {"VENDOR", 0, 40},
    {"STDUNITCOST", 2, 0},
    {"STDUNITPRICE", 2, 0},
    {"CUSTOM1", 0, 80},
    {"CUSTOM2", 0, 80},
    {"CUSTOM3", 0, 80},
    {"CUSTOM4", 0, 80},
    {"NOTES", 0, 0},
};

}  // namespace

const QStringList& Keywords() {
  // The list is built once, on the first call, in kColumns order.
  static const QStringList keywords = [] {
    QStringList list;
    for (const Column& c : kColumns) list.append(QString::fromLatin1(c.keyword));
    return list;
  }();
  return keywords;
}

void SetupColumns(rt::Collection& columns) {
  for (const Column& c : kColumns) {
    auto def = std::make_shared<clsImportColDef>();
    def->sKeyword = QString::fromLatin1(c.keyword);
    def->nDataType = c.dataType;
    def->bMustExist = true;
    // Every column must appear in the file, and only PRODUCTNAME must hold a value.
    def->bNullOK = def->sKeyword != QLatin1String("PRODUCTNAME");
    def->bValueRange = c.dataType != 0;
    // Number columns are capped at kHighestNumber.
    if (def->bValueRange) def->curHighRange = rt::Currency(kHighestNumber);
    def->nMaxLen = c.maxLen;
    def->bMultiLine = def->sKeyword == QLatin1String("NOTES");
    // The beginning inventory is recorded as a Receive at the standard cost.
    if (def->sKeyword == QLatin1String("BEGINNINGINVENTORY")) def->sTimesKeyword = QStringLiteral("STDUNITCOST");
    columns.Add(QVariant::fromValue(def), def->sKeyword);
  }
}

QString HeadingRow() { return Keywords().join(QLatin1Char(',')); }

QString TextField(const QString& text) {
  // Text is quoted only when it holds a comma, a quote, CR or LF; inner quotes are doubled, so a"b
  // is written as "a""b".
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n')) return text;
  QString quoted = text;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The number goes through TextField because the decimal separator may be a comma: 12,5 is then
// written as "12,5".
QString NumberField(rt::Currency value, const rt::LocaleInfo& loc) { return TextField(WriteCsvNumber(value, loc)); }

namespace {
constexpr int kStandInDigits = 16;
}

QString StandInPartNo(int32_t id, const std::function<bool(const QString&)>& taken) {
  for (int width = 4; width <= kStandInDigits; ++width) {
    // arg pads the id with zeros to at least `width`, so id 7 gives G0007, then G00007 when that
    // is taken. An id longer than the width fails the size check: 123456 is skipped at widths 4
    // and 5 and accepted at width 6.
    const QString partNo = QStringLiteral("G%1").arg(id, width, 10, QLatin1Char('0'));
    if (partNo.size() == width + 1 && !taken(partNo)) return partNo;
  }
  // Empty when no width from 4 to 16 gives a name that is not taken.
  return {};
}

int32_t StandInId(const QString& partNo) {
  const QString text = partNo.trimmed();
  // A lower-case g is accepted too, with at most 16 digits after it.
  if (text.size() < 2 || text.size() > kStandInDigits + 1 || text[0].toUpper() != u'G') return 0;
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
  }
  bool ok = false;
  const int32_t id = text.mid(1).toInt(&ok);
  // toInt fails beyond the int32 range, and all-zero digits such as "G0000" give 0, so 0 means no
  // id.
  return ok && id > 0 ? id : 0;
}

}  // namespace productcsv

bool CsvWriter::Open() {
  const QString path = file_.fileName();
  // The path is checked before the open; an open error is passed to WriteRefusal to build the
  // message.
  refused_ = gSystem().WriteRefusal(path);
  if (refused_.isEmpty() && !file_.open(QIODevice::WriteOnly)) refused_ = gSystem().WriteRefusal(path, file_.errorString());
  // A refusal, or a short write of the three-byte prefix, marks the writer as failed.
  failed_ = !refused_.isEmpty() || file_.write("\xEF\xBB\xBF") != 3;
  return !failed_;
}

bool CsvWriter::WriteLine(const QString& line) {
  const QByteArray bytes = line.toUtf8() + "\r\n";
  // A short write sets failed_ for good: later lines are still written, but Commit discards the
  // file.
  if (file_.write(bytes) != bytes.size()) failed_ = true;
  return !failed_;
}

bool CsvWriter::WriteRow(const QStringList& fields) { return WriteLine(fields.join(QLatin1Char(','))); }

bool CsvWriter::Commit() {
  if (failed_) {
    // Discards what was written, so no partial file replaces the target.
    file_.cancelWriting();
    return false;
  }
  return file_.commit();
}
