#include "runtime/variant/variant.h"

#include <cmath>
#include <utility>

#include "runtime/errors/exception.h"
#include "runtime/messages.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

template <class T>
T OrCastError(const std::optional<T>& value) {
  if (!value) RaiseVariantCastError();
  return *value;
}

template <class T>
T OrOverflow(const std::optional<T>& value) {
  if (!value) throw EVariantError(kVariantOverflow);
  return *value;
}

template <class To, class From>
To Narrow(From value) {
  if (!std::in_range<To>(value)) throw EVariantError(kVariantOverflow);
  return static_cast<To>(value);
}

// A date-time on day 0 is a time of day.
std::string DateTimeText(TDateTime value) {
  return std::abs(value) < 1 ? TimeToStr(value) : DateTimeToStr(value);
}

size_t ElementCount(const std::vector<TVarArrayBound>& bounds) {
  int64_t count = 1;
  for (const TVarArrayBound& bound : bounds) {
    count *= bound.Count();
    if (bound.Count() < 0 || count > INT32_MAX) throw EVariantError(kInvalidArrayBounds);
  }
  if (bounds.empty()) throw EVariantError(kInvalidArrayBounds);
  return count;
}

}  // namespace

void RaiseVariantCastError() { throw EVariantError(kInvalidVariantCast); }

Variant::Variant(TVariantArray array)
    : Variant(varVariantArray, std::make_shared<const TVariantArray>(std::move(array))) {}

Variant::Variant(std::shared_ptr<const TCustomVariantData> data)
    : type_(data->VarType()), value_(std::move(data)) {}

Variant::Variant(const Variant& other) = default;

Variant::Variant(Variant&& other) noexcept
    : type_(std::exchange(other.type_, varEmpty)), value_(std::exchange(other.value_, {})) {}

Variant& Variant::operator=(Variant other) noexcept {
  type_ = other.type_;
  value_ = std::move(other.value_);
  return *this;
}

Variant::~Variant() = default;

template <class T>
const T& Variant::Content() const {
  const T* content = std::get_if<T>(&value_);
  if (!content) RaiseVariantCastError();
  return *content;
}

const std::string& Variant::Text() const { return Content<std::string>(); }
const std::u16string& Variant::WideText() const { return Content<std::u16string>(); }
const TBytes& Variant::Bytes() const { return Content<TBytes>(); }

const TVariantArray& Variant::Array() const {
  return *Content<std::shared_ptr<const TVariantArray>>();
}

const TCustomVariantData* Variant::Custom() const {
  const auto* data = std::get_if<std::shared_ptr<const TCustomVariantData>>(&value_);
  return data ? data->get() : nullptr;
}

bool Variant::IsInteger() const {
  return type_ == varSmallInt || type_ == varInteger ||
         (type_ >= varShortInt && type_ <= varUInt64);
}

bool Variant::IsNumeric() const {
  return IsInteger() || type_ == varSingle || type_ == varDouble || type_ == varCurrency;
}

bool Variant::AsBoolean() const {
  return IsString() ? OrCastError(TryStrToBool(AsString())) : AsExtended() != 0;
}

int32_t Variant::AsInteger() const { return Narrow<int32_t>(AsInt64()); }

int64_t Variant::AsInt64() const {
  if (type_ == varUInt64) return Narrow<int64_t>(AsUInt64());
  if (IsInteger()) return Content<int64_t>();
  if (type_ == varDecimal) return OrOverflow(TryBcdToInt64(AsBcd()));
  if (IsString()) {
    if (const auto integer = TryStrToInt64(Trim(AsString()))) return *integer;
  }
  return OrOverflow(TryRound(AsExtended()));
}

uint64_t Variant::AsUInt64() const {
  if (type_ == varUInt64) return static_cast<uint64_t>(Content<int64_t>());
  // An extended float holds every 64-bit integer exactly.
  const long double value = std::nearbyint(AsExtended());
  if (value < 0x1p63L) return Narrow<uint64_t>(AsInt64());
  if (!(value < 0x1p64L)) throw EVariantError(kVariantOverflow);
  return static_cast<uint64_t>(value);
}

double Variant::AsDouble() const {
  if (type_ == varDecimal) return BcdToDouble(AsBcd());
  if (IsString()) {
    if (const auto number = TryStrToFloat(AsString())) return *number;
  }
  const long double value = AsExtended();
  const auto narrowed = static_cast<double>(value);
  if (std::isinf(narrowed) && !std::isinf(value)) throw EVariantError(kVariantOverflow);
  return narrowed;
}

long double Variant::AsExtended() const {
  switch (type_) {
    case varNull: RaiseVariantCastError();
    case varSingle:
    case varDouble:
    case varDate: return Content<double>();
    case varBoolean: return -Content<int64_t>();
    case varUInt64: return AsUInt64();
    case varCurrency: return static_cast<long double>(Content<int64_t>()) / TCurrency::kScale;
    case varDecimal: return BcdToExtended(AsBcd());
    case varString:
    case varWideString: return OrCastError(TryStrToExtended(AsString()));
    default:
      return Custom() ? Custom()->AsDateTime() : static_cast<long double>(Content<int64_t>());
  }
}

TCurrency Variant::AsCurrency() const {
  if (type_ == varCurrency) return {Content<int64_t>()};
  if (std::holds_alternative<double>(value_)) {
    return {OrOverflow(TryRound(AsExtended() * TCurrency::kScale))};
  }
  return {OrOverflow(TryBcdToInt64(AsBcd(), TCurrency::kPlaces))};
}

TDecimalRecord Variant::AsBcd() const {
  switch (type_) {
    case varDecimal: return Content<TDecimalRecord>();
    case varCurrency: return Int64ToBcd(Content<int64_t>(), TCurrency::kPlaces);
    case varUInt64: return UInt64ToBcd(AsUInt64());
    case varSingle:
    case varDouble: return OrOverflow(TryStrToBcd(AsString()));
    case varDate: return Variant(AsDouble()).AsBcd();
    case varString:
    case varWideString:
      if (Trim(AsString()).empty()) RaiseVariantCastError();
      return OrCastError(TryStrToBcd(AsString()));
    default: return Int64ToBcd(AsInt64());
  }
}

TDateTime Variant::AsDateTime() const {
  if (IsString()) return OrCastError(TryStrToDateTime(AsString()));
  return AsDouble();
}

std::string Variant::AsString() const {
  switch (type_) {
    case varEmpty:
    case varNull: return {};
    case varString: return Text();
    case varWideString: return ToUtf8(WideText());
    case varByteArray: return std::string(AsText(Bytes()));
    case varBoolean: return std::string(BoolToStr(AsBoolean()));
    case varUInt64: return std::to_string(AsUInt64());
    case varSingle: return SingleToStr(static_cast<float>(AsDouble()));
    case varDouble: return FloatToStr(AsDouble());
    case varCurrency: return CurrToStr(AsCurrency());
    case varDecimal: return BcdToStr(AsBcd());
    case varDate: return DateTimeText(AsDouble());
    default: return Custom() ? Custom()->AsString() : std::to_string(Content<int64_t>());
  }
}

std::u16string Variant::AsWideString() const {
  return type_ == varWideString ? WideText() : ToUtf16(AsString());
}

TBytes Variant::AsBytes() const { return type_ == varByteArray ? Bytes() : ToBytes(AsString()); }

int TCustomVariantData::Compare(const TCustomVariantData& /*other*/) const {
  throw EVariantError(kInvalidVariantOperation);
}

std::string TCustomVariantData::AsString() const { RaiseVariantCastError(); }
TDateTime TCustomVariantData::AsDateTime() const { RaiseVariantCastError(); }

TVariantArray::TVariantArray(std::vector<Variant> items)
    : bounds_{{0, Narrow<int32_t>(std::ssize(items) - 1)}},
      element_type_(varVariant),
      items_(std::move(items)) {}

TVariantArray::TVariantArray(std::vector<TVarArrayBound> bounds, TVarType element_type)
    : bounds_(std::move(bounds)), element_type_(element_type), items_(ElementCount(bounds_)) {}

}  // namespace xelvantis
