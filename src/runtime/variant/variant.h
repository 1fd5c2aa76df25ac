#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "runtime/numbers/decimal.h"
#include "runtime/numbers/number.h"
#include "runtime/text/bytes.h"
#include "runtime/time/date_time.h"

namespace xelvantis {

// Values of different kinds are sorted by these numbers.
enum TVarType : uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallInt = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varWideString = 8,
  varBoolean = 11,
  varVariant = 12,  // Only as an array's element type.
  varDecimal = 14,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varUInt64 = 21,
  varString = 0x100,
  varFirstCustom = 0x110,  // Kinds that higher layers add through TCustomVariantData.
  varVariantArray = 0x200C,
  varByteArray = 0x2011,
  varObject = 0x400D,
};

class TCustomVariantData;
class TVariantArray;

// A value of any kind that properties, parameters and fields can hold. Copies are independent.
class Variant {
 public:
  Variant() = default;
  static Variant Null() { return {varNull, {}}; }
  static Variant FromDateTime(TDateTime value) { return {varDate, value}; }

  // An integer gets the kind of its width and sign; an enumerator is a varInteger.
  template <std::integral T>
  Variant(T value) : Variant(IntegerKind<T>(), static_cast<int64_t>(value)) {}
  template <class T>
  requires std::is_enum_v<T> Variant(T value) : Variant(static_cast<int32_t>(value)) {}
  Variant(float value) : Variant(varSingle, double{value}) {}
  Variant(double value) : Variant(varDouble, value) {}
  Variant(TCurrency value) : Variant(varCurrency, value.Scaled) {}
  Variant(const TDecimalRecord& value) : Variant(varDecimal, value) {}
  Variant(std::string text) : Variant(varString, std::move(text)) {}
  Variant(std::string_view text) : Variant(std::string(text)) {}
  Variant(const char* text) : Variant(std::string(text)) {}
  Variant(std::u16string text) : Variant(varWideString, std::move(text)) {}
  Variant(std::u16string_view text) : Variant(std::u16string(text)) {}
  Variant(const char16_t* text) : Variant(std::u16string(text)) {}
  Variant(TBytes bytes) : Variant(varByteArray, std::move(bytes)) {}
  Variant(TVariantArray array);
  explicit Variant(std::shared_ptr<const TCustomVariantData> data);

  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;  // Leaves `other` empty.
  Variant& operator=(Variant other) noexcept;
  ~Variant();

  void Clear() { *this = {}; }

  TVarType VarType() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
  bool IsString() const { return type_ == varString || type_ == varWideString; }
  bool IsInteger() const;
  // An integer, a single, a double or a currency; not a decimal, a date or a Boolean.
  bool IsNumeric() const;

  // Conversions. Empty gives zero, false or no text; so does Null for text and bytes. Fractions
  // are rounded, text is read with the default format settings, and true is the number -1. They
  // throw EVariantError for a value that has no such form, or one outside the result's range.
  bool AsBoolean() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  uint64_t AsUInt64() const;
  double AsDouble() const;
  long double AsExtended() const;
  TCurrency AsCurrency() const;
  TDecimalRecord AsBcd() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;  // A byte array gives its bytes.
  std::u16string AsWideString() const;
  TBytes AsBytes() const;  // Other kinds give the bytes of AsString.

  // The content itself, without a copy. They throw EVariantError for any other kind.
  const std::string& Text() const;
  const std::u16string& WideText() const;
  const TBytes& Bytes() const;
  const TVariantArray& Array() const;
  // Null unless the value is of a custom kind.
  const TCustomVariantData* Custom() const;

  // As VarCompare, except that values without an order are simply unequal.
  friend bool operator==(const Variant& a, const Variant& b);

  // Null with anything is Null. Two texts add up to one; otherwise text counts as its number. A
  // date moves by days. Integers, currencies and decimals stay exact, widening as they must; "/" on
  // integers gives a double. They throw EVariantError for other kinds and EZeroDivide.
  friend Variant operator+(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a, const Variant& b);
  friend Variant operator*(const Variant& a, const Variant& b);
  friend Variant operator/(const Variant& a, const Variant& b);

 private:
  using TStorage =
      std::variant<int64_t, double, TDecimalRecord, std::string, std::u16string, TBytes,
                   std::shared_ptr<const TVariantArray>, std::shared_ptr<const TCustomVariantData>>;

  Variant(TVarType type, TStorage value) : type_(type), value_(std::move(value)) {}

  template <class T>
  static constexpr TVarType IntegerKind() {
    constexpr bool kSigned = std::is_signed_v<T>;
    if (std::is_same_v<T, bool>) return varBoolean;
    if (sizeof(T) == 1) return kSigned ? varShortInt : varByte;
    if (sizeof(T) == 2) return kSigned ? varSmallInt : varWord;
    if (sizeof(T) == 4) return kSigned ? varInteger : varLongWord;
    return kSigned ? varInt64 : varUInt64;
  }

  template <class T>
  const T& Content() const;

  TVarType type_ = varEmpty;
  TStorage value_;
};

// Orders two values: -1, 0 or 1. Empty comes first, then Null, then every other value; each equals
// only itself. Two texts compare by character code. Numbers compare exactly unless one is a float,
// and NaN follows all others. Text against another kind is converted to that kind. Throws
// EVariantError for values that have no order.
int VarCompare(const Variant& a, const Variant& b);

// Throws EVariantError "Invalid variant type cast".
[[noreturn]] void RaiseVariantCastError();

// The unchanging content of a kind of variant that a higher layer defines.
class TCustomVariantData {
 public:
  virtual ~TCustomVariantData() = default;

  virtual TVarType VarType() const = 0;
  // `other` is of the same kind. Unless overridden, these three throw EVariantError.
  virtual int Compare(const TCustomVariantData& other) const;
  virtual std::string AsString() const;
  virtual TDateTime AsDateTime() const;
};

struct TVarArrayBound {
  int32_t Low = 0;
  int32_t High = -1;

  int64_t Count() const { return int64_t{High} - Low + 1; }
  bool operator==(const TVarArrayBound&) const = default;
};

// An array of variants with any number of dimensions, its elements in row-major order.
class TVariantArray {
 public:
  // One dimension, counted from 0.
  explicit TVariantArray(std::vector<Variant> items);
  // Empty elements. Throws EVariantError for bounds that describe no array.
  TVariantArray(std::vector<TVarArrayBound> bounds, TVarType element_type);

  const std::vector<TVarArrayBound>& Bounds() const { return bounds_; }
  TVarType ElementType() const { return element_type_; }
  std::span<const Variant> Items() const { return items_; }
  std::span<Variant> Items() { return items_; }

 private:
  std::vector<TVarArrayBound> bounds_;
  TVarType element_type_;
  std::vector<Variant> items_;
};

inline Variant VarArrayCreate(std::vector<TVarArrayBound> bounds, TVarType element_type) {
  return TVariantArray(std::move(bounds), element_type);
}

}  // namespace xelvantis
