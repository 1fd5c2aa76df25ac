#include <algorithm>
#include <cmath>

#include "runtime/errors/exception.h"
#include "runtime/messages.h"
#include "runtime/text/text.h"
#include "runtime/variant/variant.h"

namespace xelvantis {
namespace {

// Two operands meet in the later of their domains.
enum class TDomain { kText, kInteger, kCurrency, kDecimal, kFloat, kBoolean, kDate, kNone };

enum class TOperator { kAdd, kSubtract, kMultiply, kDivide };

TDomain DomainOf(const Variant& value) {
  if (value.IsString()) return TDomain::kText;
  if (value.IsInteger() || value.IsEmpty()) return TDomain::kInteger;
  switch (value.VarType()) {
    case varCurrency: return TDomain::kCurrency;
    case varDecimal: return TDomain::kDecimal;
    case varSingle:
    case varDouble: return TDomain::kFloat;
    case varBoolean: return TDomain::kBoolean;
    case varDate: return TDomain::kDate;
    default: return value.Custom() ? TDomain::kDate : TDomain::kNone;
  }
}

TDomain CommonDomain(const Variant& a, const Variant& b) {
  return std::max(DomainOf(a), DomainOf(b));
}

// Text as the narrowest kind of number that holds it; any other value as it is.
Variant AsNumber(const Variant& value) {
  if (!value.IsString()) return value;
  const std::string text = value.AsString();
  if (const auto integer = TryStrToInt64(text)) return *integer;
  if (const auto decimal = TryStrToBcd(text); decimal && !Trim(text).empty()) return *decimal;
  return value.AsDouble();
}

template <class T>
int Order(const T& a, const T& b) {
  return (b < a) - (a < b);
}

int OrderFloats(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? Order(std::isnan(a), std::isnan(b)) : Order(a, b);
}

int CompareNumbers(const Variant& a, const Variant& b) {
  switch (CommonDomain(a, b)) {
    case TDomain::kInteger: return Order(a.AsExtended(), b.AsExtended());
    case TDomain::kFloat: return OrderFloats(a.AsDouble(), b.AsDouble());
    default: return BcdCompare(a.AsBcd(), b.AsBcd());
  }
}

// To the millisecond, since equal moments can differ in a double's last bit.
int CompareDates(TDateTime a, TDateTime b) {
  if (!(std::abs(a) < kMaxDayNumber && std::abs(b) < kMaxDayNumber)) return OrderFloats(a, b);
  return Order(TimeStampToMSecs(DateTimeToTimeStamp(a)), TimeStampToMSecs(DateTimeToTimeStamp(b)));
}

int Presence(const Variant& value) { return std::min<int>(value.VarType(), varNull + 1); }

template <class T>
T Apply(TOperator op, T a, T b) {
  switch (op) {
    case TOperator::kAdd: return a + b;
    case TOperator::kSubtract: return a - b;
    case TOperator::kMultiply: return a * b;
    default:
      if (b == 0) throw EZeroDivide(kDivisionByZero);
      return a / b;
  }
}

TDecimalRecord ApplyToDecimals(TOperator op, const Variant& a, const Variant& b) {
  constexpr decltype(&BcdAdd) kRoutines[] = {BcdAdd, BcdSubtract, BcdMultiply, BcdDivide};
  return kRoutines[static_cast<int>(op)](a.AsBcd(), b.AsBcd());
}

Variant ApplyToIntegers(TOperator op, const Variant& a, const Variant& b) {
  if (op == TOperator::kDivide) return Apply(op, a.AsDouble(), b.AsDouble());
  // An extended float is exact throughout the 64-bit range.
  const auto result = TryRound(Apply(op, a.AsExtended(), b.AsExtended()));
  return result ? Variant(*result) : Variant(ApplyToDecimals(op, a, b));
}

Variant ApplyToCurrencies(TOperator op, const Variant& a, const Variant& b) {
  const TDecimalRecord result = ApplyToDecimals(op, a, b);
  const auto scaled = TryBcdToInt64(result, TCurrency::kPlaces);
  if (scaled && BcdActualScale(result) <= TCurrency::kPlaces) return TCurrency{*scaled};
  return result;
}

// The days since day 0, on a scale that also runs evenly before it.
double DaysOf(const Variant& value) {
  const double days = value.AsDouble();
  if (DomainOf(value) != TDomain::kDate) return days;
  return std::trunc(days) + std::abs(days - std::trunc(days));
}

Variant ApplyToDates(TOperator op, const Variant& a, const Variant& b) {
  const bool left_is_date = DomainOf(a) == TDomain::kDate;
  const bool right_is_date = DomainOf(b) == TDomain::kDate;
  const double days = Apply(op, DaysOf(a), DaysOf(b));
  const bool moves_date =
      op == TOperator::kAdd || (op == TOperator::kSubtract && left_is_date && !right_is_date);
  return moves_date ? Variant::FromDateTime(AddDateTime(0, days)) : Variant(days);
}

Variant Calculate(TOperator op, const Variant& left, const Variant& right) {
  if (left.IsNull() || right.IsNull()) return Variant::Null();
  const Variant a = AsNumber(left);
  const Variant b = AsNumber(right);
  switch (CommonDomain(a, b)) {
    case TDomain::kInteger: return ApplyToIntegers(op, a, b);
    case TDomain::kCurrency: return ApplyToCurrencies(op, a, b);
    case TDomain::kDecimal: return ApplyToDecimals(op, a, b);
    case TDomain::kFloat:
    case TDomain::kBoolean: return Apply(op, a.AsDouble(), b.AsDouble());
    case TDomain::kDate: return ApplyToDates(op, a, b);
    default: throw EVariantError(kInvalidVariantOperation);
  }
}

}  // namespace

int VarCompare(const Variant& a, const Variant& b) {
  if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return Order(Presence(a), Presence(b));
  if (a.VarType() == b.VarType()) {
    if (a.Custom()) return a.Custom()->Compare(*b.Custom());
    if (a.VarType() == varByteArray) return CompareBytes(a.Bytes(), b.Bytes());
    if (a.VarType() == varString) return CompareBytes(AsBytes(a.Text()), AsBytes(b.Text()));
  }
  switch (CommonDomain(a, b)) {
    case TDomain::kText: return Order(a.AsString(), b.AsString());
    case TDomain::kBoolean: return Order(a.AsBoolean(), b.AsBoolean());
    case TDomain::kDate: return CompareDates(a.AsDateTime(), b.AsDateTime());
    case TDomain::kNone: throw EVariantError(kInvalidVariantOperation);
    default: return CompareNumbers(AsNumber(a), AsNumber(b));
  }
}

bool operator==(const Variant& a, const Variant& b) {
  if (a.VarType() == varVariantArray && b.VarType() == varVariantArray) {
    const auto items = a.Array().Items();
    return a.Array().Bounds() == b.Array().Bounds() &&
           std::equal(items.begin(), items.end(), b.Array().Items().begin());
  }
  try {
    return VarCompare(a, b) == 0;
  } catch (const EVariantError&) {
    return false;
  }
}

Variant operator+(const Variant& a, const Variant& b) {
  if (!a.IsString() || !b.IsString()) return Calculate(TOperator::kAdd, a, b);
  if (a.VarType() == varString && b.VarType() == varString) return a.Text() + b.Text();
  return a.AsWideString() + b.AsWideString();
}

Variant operator-(const Variant& a, const Variant& b) {
  return Calculate(TOperator::kSubtract, a, b);
}
Variant operator*(const Variant& a, const Variant& b) {
  return Calculate(TOperator::kMultiply, a, b);
}
Variant operator/(const Variant& a, const Variant& b) {
  return Calculate(TOperator::kDivide, a, b);
}

}  // namespace xelvantis
