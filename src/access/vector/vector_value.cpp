#include "access/vector/vector_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include "access/vector/half.h"
#include "access/vector/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "runtime/numbers/number.h"

namespace xelvantis {
namespace {

using TItem = TCRVectorValue::TItem;

template <class T, class... TFormat>
std::string ToChars(T value, TFormat... format) {
  std::array<char, 32> text;
  return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value, format...).ptr};
}

template <class T>
std::string FloatToText(T value, int precision, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return FloatToStr(value, settings);
  std::string text = precision > 0 ? Format("%.*f", precision, double{value}) : ToChars(value);
  std::replace(text.begin(), text.end(), '.', settings.DecimalSeparator);
  return text;
}

// Rounded once: by way of a double, a few texts would land on the wrong neighbour.
float TextToSingle(std::string_view text, const TFormatSettings& settings) {
  const std::optional<long double> value = TryStrToExtended(text, settings);
  return value ? static_cast<float>(*value) : static_cast<float>(StrToFloat(text, settings));
}

TItem CheckRange(int64_t value, int64_t min, int64_t max) {
  if (value < min || value > max) throw ERangeError(Format(kVectorItemOutOfRange, value));
  return static_cast<TItem>(value);
}

// The stores of whole bytes.
template <class T>
class TCRPlainVectorValue : public TCRVectorValue {
 public:
  TCRPlainVectorValue() : TCRVectorValue(sizeof(T) * CHAR_BIT) {}

  TItem GetItem(int position) const override { return Load<T>(&data_[position * sizeof(T)]); }
  void SetItem(int position, TItem item) override {
    Store(&data_[position * sizeof(T)], static_cast<T>(item));
  }
  Variant ItemToVariant(TItem item) const override { return static_cast<T>(item); }

  int CompareItems(const TCRVectorValue& other) const override {
    for (int position = 0, count = Count(); position < count; ++position) {
      const int order =
          Order(static_cast<T>(GetItem(position)), static_cast<T>(other.GetItem(position)));
      if (order != 0) return order;
    }
    return 0;
  }

 private:
  virtual int Order(T a, T b) const { return (a > b) - (a < b); }
};

template <class T>
class TCRIntegerVectorValue : public TCRPlainVectorValue<T> {
 public:
  std::string ItemToString(TItem item, int, const TFormatSettings&) const override {
    return ToChars(static_cast<int>(item));
  }
  TItem StringToItem(std::string_view text, const TFormatSettings&) const override {
    return Checked(StrToInt64(text));
  }
  TItem VariantToItem(const Variant& value) const override { return Checked(value.AsInt64()); }

 private:
  static TItem Checked(int64_t value) {
    return CheckRange(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
};

template <class T>
class TCRFloatVectorValue : public TCRPlainVectorValue<T> {
 public:
  std::string ItemToString(TItem item, int precision,
                           const TFormatSettings& settings) const override {
    return FloatToText(static_cast<T>(item), precision, settings);
  }
  TItem StringToItem(std::string_view text, const TFormatSettings& settings) const override {
    return kIsSingle ? TextToSingle(text, settings) : StrToFloat(text, settings);
  }
  TItem VariantToItem(const Variant& value) const override { return value.AsDouble(); }

 private:
  static constexpr bool kIsSingle = std::is_same_v<T, float>;
  static constexpr double kTolerance = kIsSingle ? 1.19e-07 : 2.22e-16;

  // A NaN on either side makes the first the greater.
  int Order(T a, T b) const override {
    if (a == b || std::abs(double{a} - b) <= kTolerance) return 0;
    return b > a ? -1 : 1;
  }
};

// As a variant, an item is its bit pattern.
class TCRHalfVectorValue : public TCRIntegerVectorValue<Half> {
 public:
  std::string ItemToString(TItem item, int precision,
                           const TFormatSettings& settings) const override {
    const auto half = static_cast<Half>(item);
    return FloatToText(precision > 0 ? HalfToSingle(half) : Shortest(half), precision, settings);
  }
  TItem StringToItem(std::string_view text, const TFormatSettings& settings) const override {
    return SingleToHalf(TextToSingle(text, settings));
  }

 private:
  static constexpr int kMaxDigits = 5;

  // The number of fewest digits that narrows to `half`. Integers print whole anyway.
  static float Shortest(Half half) {
    const float exact = HalfToSingle(half);
    if (!std::isfinite(exact) || exact == std::trunc(exact)) return exact;
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
      const float rounded =
          TextToSingle(ToChars(exact, std::chars_format::general, digits), DefaultFormatSettings());
      if (SingleToHalf(rounded) == half) return rounded;
    }
    return exact;
  }

  int Order(Half a, Half b) const override { return HalfGreater(a, b) - HalfGreater(b, a); }
};

using TCRSingleVectorValue = TCRFloatVectorValue<float>;
using TCRDoubleVectorValue = TCRFloatVectorValue<double>;
using TCRShortIntVectorValue = TCRIntegerVectorValue<int8_t>;
using TCRByteVectorValue = TCRIntegerVectorValue<uint8_t>;

// The least significant bit of a byte comes first.
class TCRBitVectorValue : public TCRVectorValue {
 public:
  TCRBitVectorValue() : TCRVectorValue(1) {}

  TItem GetItem(int position) const override {
    return data_[position / CHAR_BIT] >> position % CHAR_BIT & 1;
  }
  void SetItem(int position, TItem item) override {
    const int mask = 1 << position % CHAR_BIT;
    uint8_t& byte = data_[position / CHAR_BIT];
    byte = item != 0 ? byte | mask : byte & ~mask;
  }
  int CompareItems(const TCRVectorValue& other) const override {
    return CompareBytes(data_, other.Bytes());
  }

  std::string ItemToString(TItem item, int, const TFormatSettings&) const override {
    return item != 0 ? "1" : "0";
  }
  Variant ItemToVariant(TItem item) const override { return static_cast<uint8_t>(item); }
  TItem StringToItem(std::string_view text, const TFormatSettings&) const override {
    return CheckRange(StrToInt64(text), 0, 1);
  }
  TItem VariantToItem(const Variant& value) const override {
    return value.VarType() == varBoolean ? value.AsBoolean() : CheckRange(value.AsInt64(), 0, 1);
  }
};

}  // namespace

std::unique_ptr<TCRVectorValue> TCRVectorValue::Create(TDataType data_type) {
  switch (data_type) {
    case dtFloat16Vector: return std::make_unique<TCRHalfVectorValue>();
    case dtFloat32Vector: return std::make_unique<TCRSingleVectorValue>();
    case dtFloat64Vector: return std::make_unique<TCRDoubleVectorValue>();
    case dtInt8Vector: return std::make_unique<TCRShortIntVectorValue>();
    case dtUInt8Vector: return std::make_unique<TCRByteVectorValue>();
    case dtBitVector: return std::make_unique<TCRBitVectorValue>();
    default: throw Exception(kUnsupportedVectorType);
  }
}

void TCRVectorValue::SetCount(int count) {
  if (count * item_bits_ % CHAR_BIT != 0) throw Exception(kInvalidBitVectorDimensions);
  data_.resize(count * item_bits_ / CHAR_BIT);
}

void TCRVectorValue::Grow(int count) {
  data_.resize(std::max(data_.size(), (count * item_bits_ + CHAR_BIT - 1) / CHAR_BIT));
}

void TCRVectorValue::InsertItem(int position, TItem item) {
  const size_t item_size = item_bits_ / CHAR_BIT;
  data_.insert(data_.begin() + static_cast<ptrdiff_t>(position * item_size), item_size, 0);
  SetItem(position, item);
}

size_t TCRVectorValue::CountOf(size_t size) const {
  if (size * CHAR_BIT % item_bits_ != 0) throw Exception(kInvalidVectorBytes);
  return size * CHAR_BIT / item_bits_;
}

void TCRVectorValue::SetAsBytes(TByteView bytes) {
  CountOf(bytes.size());
  data_ = ToBytes(bytes);
}

}  // namespace xelvantis
