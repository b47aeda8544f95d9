#include "platform/controls/NumericEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <limits>
#include <optional>

#include "platform/runtime/Convert.h"
#include "platform/runtime/LocaleInfo.h"
#include "platform/runtime/WrittenNumber.h"
#include "platform/runtime/WrittenNumber.h"
#include "platform/ui/Prompt.h"

namespace ctl {

namespace {

constexpr int kMaxDecimals = 4;
// The widest range of the decimal kinds: what an amount field of the tables (N(20,4))
// holds with its sign, fourteen digits before the four decimal places.
constexpr int64_t kWidestUnits = 99'999'999'999'999;
constexpr int kMaxIntegerDigits = 14;
// Digits read before a typed number is past every range (leading zeros not counted).
constexpr int kMaxTypedDigits = 18;

// A field is naming its text in a message: the focus the message takes leaves other
// fields too, and none of them names its text then.
bool complaining = false;

constexpr int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Rounds a raw currency value (1/10000 units) to `decimals` places, half away from
// zero, saturating at the 64-bit range.
int64_t RoundRaw(__int128 raw, int decimals) {
  const int64_t unit = Pow10(kMaxDecimals - decimals);
  __int128 q = raw / unit;
  const __int128 rem = raw % unit;
  if ((rem < 0 ? -rem : rem) * 2 >= unit) q += raw < 0 ? -1 : 1;
  const __int128 rounded = q * unit;
  return static_cast<int64_t>(std::clamp<__int128>(rounded, std::numeric_limits<int64_t>::min(),
                                                   std::numeric_limits<int64_t>::max()));
}

}  // namespace

NumericEdit::NumericEdit(NumericKind kind, QWidget* parent) : QAbstractSpinBox(parent), kind_(kind) {
  if (kind == NumericKind::LongInteger) {
    decimals_ = 0;
    min_ = rt::Currency(std::numeric_limits<int32_t>::min());
    max_ = rt::Currency(std::numeric_limits<int32_t>::max());
  } else {
    min_ = rt::Currency(-kWidestUnits);
    max_ = rt::Currency(kWidestUnits);
  }
  setButtonSymbols(QAbstractSpinBox::NoButtons);
  setAccelerated(true);
  lineEdit()->setText(Format(value_, true));
  connect(lineEdit(), &QLineEdit::textChanged, this, &NumericEdit::OnTextChanged);
  connect(this, &QAbstractSpinBox::editingFinished, this, &NumericEdit::Leave);
}

rt::Currency NumericEdit::Value() const { return value_; }

void NumericEdit::setValue(rt::Currency value) { Commit(value, false); }

int64_t NumericEdit::LongValue() const { return RoundRaw(value_.Raw(), 0) / rt::Currency::kScale; }

void NumericEdit::setLongValue(int64_t value) {
  const int64_t units = std::clamp(value, -kWidestUnits, kWidestUnits);
  Commit(rt::Currency(units), false);
}

QString NumericEdit::Text() const { return Format(value_, false); }

void NumericEdit::setText(const QString& text) {
  rt::Currency value;
  if (const Reading r = Read(text); r.parse == Parse::Number) {
    value = rt::Currency::FromRaw(static_cast<int64_t>(std::clamp<__int128>(r.raw, min_.Raw(), max_.Raw())));
  } else if (const std::optional<QString> c = rt::StrictNumericCText(text, rt::LocaleInfo::Current())) {
    try {
      value = rt::Currency::FromCText(*c);
    } catch (...) {
      // Beyond the currency range: the nearer end of the field's range.
      value = c->startsWith(QLatin1Char('-')) ? min_ : max_;
    }
  }
  Commit(value, false);
}

void NumericEdit::setDecimalPlaces(int places) {
  if (kind_ == NumericKind::LongInteger) return;
  decimals_ = std::clamp(places, 0, kMaxDecimals);
  Commit(value_, false);
}

void NumericEdit::setFixedPoint(bool on) {
  fixedPoint_ = on;
  Commit(value_, false);
}

void NumericEdit::setRange(rt::Currency min, rt::Currency max) {
  if (max < min) std::swap(min, max);
  min_ = min;
  max_ = max;
  Commit(value_, false);
}

void NumericEdit::setSpin(bool on) {
  spin_ = on;
  setButtonSymbols(on ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
  updateGeometry();
}

void NumericEdit::stepBy(int steps) {
  if (!spin_) return;
  // From the value shown, so a held value with more decimals steps to a value of the places.
  const __int128 raw = static_cast<__int128>(Rounded(value_).Raw()) +
                       static_cast<__int128>(increment_.Raw()) * steps;
  Commit(Typed(raw), true);
  lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled NumericEdit::stepEnabled() const {
  if (!spin_ || isReadOnly()) return StepNone;
  StepEnabled enabled = StepNone;
  if (value_ < max_) enabled |= StepUpEnabled;
  if (min_ < value_) enabled |= StepDownEnabled;
  return enabled;
}

QValidator::State NumericEdit::validate(QString& input, int&) const {
  // Every text stays as typed; one to be named is named when the field is left.
  const Reading r = Read(input);
  if (r.parse != Parse::Number) return QValidator::Intermediate;
  const int64_t shown = RoundRaw(r.raw, decimals_);
  return shown >= min_.Raw() && shown <= max_.Raw() ? QValidator::Acceptable : QValidator::Intermediate;
}

void NumericEdit::fixup(QString& input) const {
  const Reading r = Read(input);
  if (Named(r) == Naming::None) input = Format(Typed(r.raw), true);
}

NumericEdit::Naming NumericEdit::Named(const Reading& r) const {
  if (r.parse == Parse::Unreadable) return Naming::NotANumber;
  if (r.parse == Parse::Empty) return Naming::None;
  // More typing only moves a number further from zero: past the end on its own side
  // of zero it can never come back.
  const int64_t shown = RoundRaw(r.raw, decimals_);
  if (shown > max_.Raw() && shown > 0) return Naming::TooLarge;
  if (shown < min_.Raw() && shown < 0) return Naming::TooSmall;
  return Naming::None;
}

void NumericEdit::keyPressEvent(QKeyEvent* event) {
  // Enter on a text to be named names it and stays in the field: it does not also press
  // the window's default button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      Named(Read(lineEdit()->text())) != Naming::None) {
    Leave();
    lineEdit()->selectAll();
    event->accept();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

QSize NumericEdit::sizeHint() const {
  ensurePolished();
  const QFontMetrics fm(font());
  const int text = std::max(fm.horizontalAdvance(Format(min_, true)), fm.horizontalAdvance(Format(max_, true)));
  const int width = std::min(text, fm.horizontalAdvance(QString(kMaxIntegerDigits, QLatin1Char('9')))) +
                    fm.horizontalAdvance(QLatin1Char(' ')) * 2;
  QStyleOptionSpinBox opt;
  initStyleOption(&opt);
  const int height = lineEdit()->sizeHint().height();
  return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, QSize(width, height), this);
}

NumericEdit::Reading NumericEdit::Read(const QString& text) const {
  Reading r;
  const rt::WrittenNumber written = rt::ReadWrittenNumber(text, rt::LocaleInfo::Current(), rt::LoneMark::Point);
  if (written.kind == rt::WrittenNumber::Kind::Empty) r.parse = Parse::Empty;
  if (written.kind != rt::WrittenNumber::Kind::Number) return r;
  r.negative = written.negative;
  const QString& digits = written.digits;
  const qsizetype integerCount = written.integerDigits;
  const qsizetype fractionDigits = digits.size() - integerCount;
  if (fractionDigits > kMaxTypedDigits) return r;
  __int128 units = 0;
  __int128 scaled = 0;  // the number times 10^fractionDigits
  int integerDigits = 0;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    const int digit = digits[i].unicode() - '0';
    if (i < integerCount && (units != 0 || digit != 0) && ++integerDigits > kMaxTypedDigits) {
      // Past every range: more digits only move it further.
      r.parse = Parse::Number;
      r.raw = (r.negative ? -1 : 1) * static_cast<__int128>(Pow10(kMaxTypedDigits)) * rt::Currency::kScale;
      return r;
    }
    if (i < integerCount) units = units * 10 + digit;
    scaled = scaled * 10 + digit;
  }
  __int128 value = 0;
  if (fractionDigits <= kMaxDecimals) {
    value = scaled * Pow10(kMaxDecimals - static_cast<int>(fractionDigits));
  } else {
    // Rounded once, at the field's places, half away from zero.
    const __int128 unit = static_cast<__int128>(Pow10(static_cast<int>(fractionDigits) - decimals_));
    __int128 q = scaled / unit;
    if ((scaled % unit) * 2 >= unit) ++q;
    value = q * Pow10(kMaxDecimals - decimals_);
  }
  r.parse = Parse::Number;
  r.raw = r.negative ? -value : value;
  return r;
}

rt::Currency NumericEdit::Clamp(rt::Currency value) const { return std::clamp(value, min_, max_); }

rt::Currency NumericEdit::Typed(__int128 raw) const {
  const __int128 inRange = std::clamp<__int128>(raw, min_.Raw(), max_.Raw());
  return Clamp(Rounded(rt::Currency::FromRaw(static_cast<int64_t>(inRange))));
}

rt::Currency NumericEdit::Rounded(rt::Currency value) const {
  return rt::Currency::FromRaw(RoundRaw(value.Raw(), decimals_));
}

QString NumericEdit::Format(rt::Currency value, bool shown, bool grouped) const {
  const rt::LocaleInfo loc = rt::LocaleInfo::Current();
  const int64_t raw = shown ? Rounded(value).Raw() : value.Raw();
  const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  const qulonglong units = magnitude / rt::Currency::kScale;
  // The digits the field shows (0-9) also where the locale has its own: one system in a message.
  QString text = grouped ? rt::LatinDigits(QLocale().toString(units)) : QString::number(units);
  QString fraction = QStringLiteral("%1").arg(magnitude % rt::Currency::kScale, kMaxDecimals, 10,
                                              QLatin1Char('0'));
  const qsizetype padded = fixedPoint_ && !grouped ? decimals_ : 0;
  while (fraction.size() > padded && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (!fraction.isEmpty()) text += loc.decimalSeparator + fraction;
  if (raw < 0) text.prepend(loc.negativeSign.isEmpty() ? QStringLiteral("-") : loc.negativeSign);
  return text;
}

void NumericEdit::Commit(rt::Currency value, bool round) {
  const rt::Currency next = Clamp(round || kind_ == NumericKind::LongInteger ? Rounded(value) : value);
  const bool changed = next != value_;
  value_ = next;
  held_ = next;
  const QString text = Format(value_, true);
  if (lineEdit()->text() != text) {
    showing_ = true;
    lineEdit()->setText(text);
    showing_ = false;
  }
  if (changed) emit Change();
}

void NumericEdit::Leave() {
  const QString text = lineEdit()->text();
  const Naming naming = Named(Read(text));
  Commit(value_, false);  // the held value when the text is named
  if (naming == Naming::None || complaining) return;
  // Shown after the field holds its value again: the message takes the focus, which
  // leaves the field once more.
  complaining = true;
  QString rule;
  switch (naming) {
    case Naming::NotANumber:
      rule = QStringLiteral(" is not a number. Please type a number such as ") + rt::LatinDigits(QLocale().toString(1234.5, 'f', 2));
      break;
    case Naming::TooLarge:
      rule = QStringLiteral(" is too large. Please type a number no larger than ") + Format(max_, true, true);
      break;
    case Naming::TooSmall:
      rule = QStringLiteral(" is too small. Please type a number no smaller than ") + Format(min_, true, true);
      break;
    case Naming::None:
      break;
  }
  // Left for another control of the window (Tab, a click): the focus comes back here after
  // the message, so that the next keys correct this field and land in no other.
  QWidget* next = QApplication::focusWidget();
  const bool back = next != nullptr && next != this && !isAncestorOf(next) && next->window() == window();
  ui::MsgBox(QLatin1Char('"') + text + QLatin1Char('"') + rule + QStringLiteral(". The field keeps ") +
                 Format(value_, true) + QLatin1Char('.'),
             ui::vbExclamation | ui::vbOKOnly);
  complaining = false;
  if (back) {
    setFocus(Qt::OtherFocusReason);
    lineEdit()->selectAll();
  }
}

void NumericEdit::OnTextChanged(const QString& text) {
  if (showing_) return;  // the value shown, not an edit
  rt::Currency next = held_;
  // The text shown for the held value stands for it, decimals hidden by the places included.
  if (text != Format(held_, true)) {
    if (const Reading r = Read(text); Named(r) == Naming::None) next = Typed(r.raw);
  }
  if (next == value_) return;
  value_ = next;
  emit Change();
}

}  // namespace ctl
