/*
 * Sets, reads and describes the transaction filter of a report. SetDate stores the range code and
 * texts, replacing the texts with a range computed for today when the code is relative. ReadDate
 * turns any held date text into a QDate. dbDateBegin, dbDateEnd and Desc go through ReadDate to
 * give the "yyyyMMdd" form or the short date shown. Desc also recomputes a relative range, so it
 * changes the held dates.
 */
#include "database/clsTranSelCriteria.h"

#include <QRegularExpression>

#include "database/clsDB.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "services/clsSystem.h"

void clsTranSelCriteria::Init() {
  m_udTranType = 0;
  m_nProductID = -1;
  m_nTranCatID = -1;
  m_nTranAcctID = -1;
  m_DtRange = 0;
  m_sDateBegin = m_sDateEnd = gSystem().CurrDateShort();
}

// Only these codes are worked out from today; 0 (all) and 100 (custom) keep the texts given.
bool clsTranSelCriteria::IsRelativeRange(int32_t code) {
  return code == 1 || code == 2 || code == 11 || code == 12;
}

void clsTranSelCriteria::SetDate(int32_t DtRange, const QString& sCustomDateBegin,
                                 const QString& sCustomDateEnd) {
  try {
    m_DtRange = DtRange;
    m_sDateBegin = sCustomDateBegin;
    m_sDateEnd = sCustomDateEnd;
    if (IsRelativeRange(DtRange)) gSystem().MakeDateRange(DtRange, m_sDateBegin, m_sDateEnd);
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("clsTranSelCriteria_SetDate"));
  }
}

std::optional<QDate> clsTranSelCriteria::ReadDate(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Eight digits are read as year, month and day before any locale parse is tried.
  static const QRegularExpression stored(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
  if (const QRegularExpressionMatch m = stored.match(t); m.hasMatch()) {
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return rt::IsDateInRange(d) ? std::optional<QDate>(d) : std::nullopt;
  }
  // The locale-aware parse comes before the numeric fallback.
  if (const std::optional<QDate> d = rt::ParseDate(t)) return d;
  static const QRegularExpression numeric(QStringLiteral("^(\\d{1,4})[/.\\- ](\\d{1,2})[/.\\- ](\\d{1,4})$"));
  const QRegularExpressionMatch m = numeric.match(t);
  if (!m.hasMatch()) return std::nullopt;
  const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
  // A four-digit first field allows only year-month-day; the second candidate is then an invalid
  // QDate and is skipped.
  const bool yearFirst = m.captured(1).size() == 4;
  // Otherwise day-month-year is tried before month-day-year. For "2/13/yyyy", month 13 fails the
  // first form, and the second gives month 2, day 13.
  const QDate candidates[] = {yearFirst ? QDate(a, b, c) : QDate(c, b, a), yearFirst ? QDate() : QDate(c, a, b)};
  for (const QDate& d : candidates)
    if (rt::IsDateInRange(d)) return d;
  return std::nullopt;
}

QString clsTranSelCriteria::WriteDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

namespace {

// Empty when the text is no readable date.
QString StoredForm(const QString& sDate) {
  const std::optional<QDate> d = clsTranSelCriteria::ReadDate(sDate);
  return d ? d->toString(QStringLiteral("yyyyMMdd")) : QString();
}

// A held date in the user's short date format; a text that is no date as it is.
QString ShownDate(const QString& sDate) {
  const std::optional<QDate> d = clsTranSelCriteria::ReadDate(sDate);
  return d ? rt::Format(*d, QStringLiteral("Short Date")) : sDate;
}

}  // namespace

QString clsTranSelCriteria::dbDateBegin() const { return StoredForm(m_sDateBegin); }

QString clsTranSelCriteria::dbDateEnd() const { return StoredForm(m_sDateEnd); }

QString clsTranSelCriteria::Desc() {
  clsDB& db = gDB();
  const QString eol = gSystem().CRLF();
  QString s;
  if (m_nProductID > 0) s += QStringLiteral("Product=") + db.GetProductName2(m_nProductID) + eol;
  if (m_udTranType != 0)
    s += QStringLiteral("Transaction Type=") + db.GetTranTypeDesc(m_udTranType) + eol;
  if (m_DtRange != 0) {
    // The held texts are overwritten with the range for today.
    if (IsRelativeRange(m_DtRange)) gSystem().MakeDateRange(m_DtRange, m_sDateBegin, m_sDateEnd);
    s += QStringLiteral("Date Range =") + ShownDate(m_sDateBegin) + QStringLiteral(" to ") + ShownDate(m_sDateEnd) + eol;
  }
  // The same null table handle is passed to both category lookups.
  DATA4* tbCat = nullptr;
  if (m_nTranCatID > 0)
    s += db.TranCatDesc() + QStringLiteral("=") + db.GetCategoryDesc(m_nTranCatID, tbCat) + eol;
  if (m_nTranAcctID > 0)
    s += db.TranAcctDesc() + QStringLiteral("=") + db.GetCategoryDesc(m_nTranAcctID, tbCat) + eol;
  return s;
}
