// TData: the one typed comparison under sorting and key handling.

#include "foundation/record/data/comparison.h"

#include <cmath>

#include "foundation/blob/blob.h"
#include "foundation/record/data.h"
#include "foundation/record/data/integer_slot.h"
#include "foundation/record/messages.h"
#include "foundation/record/text_slot.h"
#include "foundation/timestamp/timestamp_text.h"
#include "runtime/errors/exception.h"
#include "runtime/text/collation.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

// Compares two typed values and answers -1, 0 or 1. For records, CompareFields reads the first
// record's field, CompareFieldValueWithNull settles nulls, CompareFieldValue reads the stored
// value, and CompareValues picks the comparison from the two types. The first operand leads: if it
// is text, the second is turned into text of the same width. With the partial options the text and
// byte comparisons look for a match, so their result is no order to sort by.
constexpr double kDateTolerance = 1.15e-8;  // Days: just under a millisecond.

bool IsText(TDataType type) { return IsNarrowStringType(type) || IsWideStringType(type); }
bool IsBytes(TDataType type) { return type == dtBytes || InlineType(type) == dtVarBytes; }
// Both are stored as a plain double, so CompareDateTimes can load them the way it loads a date.
bool IsDouble(TDataType type) { return type == dtDouble || type == dtMoney; }
// Rests on the order of the enumerators: a type added between these two would count as a float and
// be kept out of the decimal branch of CompareNumbers.
bool IsFloat(TDataType type) { return type >= dtSingle && type <= dtMoney; }
bool IsScaled(TDataType type) { return type == dtCurrency || type == dtDecimal; }

// Exact for every integer and float type.
long double NumberOf(const TValueRef& value) {
  if (IsIntegerType(value.DataType)) {
    return VisitInteger(value.Data, value.DataType, [](auto n) -> long double { return n; });
  }
  switch (value.DataType) {
    case dtSingle: return Load<float>(value.Data);
    case dtExtended: return LoadExtended(value.Data);
    case dtCurrency: return static_cast<long double>(Load<int64_t>(value.Data)) / TCurrency::kScale;
    case dtDecimal: return BcdToExtended(Load<TDecimalRecord>(value.Data));
    default: return Load<double>(value.Data);
  }
}

// Exact for every type but the floats.
TDecimalRecord DecimalOf(const TValueRef& value) {
  if (value.DataType == dtDecimal) return Load<TDecimalRecord>(value.Data);
  // Needs its own branch, because values above the int64_t maximum would not survive the cast in
  // the last line.
  if (value.DataType == dtUInt64) return UInt64ToBcd(Load<uint64_t>(value.Data));
  if (value.DataType == dtCurrency)
    return Int64ToBcd(Load<int64_t>(value.Data), TCurrency::kPlaces);
  return Int64ToBcd(static_cast<int64_t>(NumberOf(value)));
}

// NaN follows every number, so that sorting has a total order.
int CompareNumbers(const TValueRef& first, const TValueRef& second) {
  // Both sides have the same scale, so the raw integers already stand in the right order and need
  // no conversion.
  if (first.DataType == dtCurrency && second.DataType == dtCurrency) {
    return Order(Load<int64_t>(first.Data), Load<int64_t>(second.Data));
  }
  // Decimal arithmetic is used only while no float takes part. A currency or decimal against a
  // float goes through long double below.
  if ((IsScaled(first.DataType) || IsScaled(second.DataType)) && !IsFloat(first.DataType) &&
      !IsFloat(second.DataType)) {
    return BcdCompare(DecimalOf(first), DecimalOf(second));
  }
  const long double a = NumberOf(first);
  const long double b = NumberOf(second);
  // With a NaN on the left and 5 on the right this is Order(true, false), which is 1; two NaNs
  // give 0.
  return std::isunordered(a, b) ? Order(std::isnan(a), std::isnan(b)) : Order(a, b);
}

int CompareDateTimes(const TValueRef& first, const TValueRef& second) {
  // The fraction counts forward from midnight on negative days too.
  const auto linear = [](double value) {
    // For -1.25 the whole part is -1 and the fraction 0.25, which gives -0.75. That places it
    // after -1.0, as a quarter of a day past that midnight should be.
    return std::trunc(value) + std::abs(value - std::trunc(value));
  };
  const double a = linear(Load<double>(first.Data));
  const double b = linear(Load<double>(second.Data));
  return std::abs(a - b) <= kDateTolerance ? 0 : Order(a, b);
}

int Collate(std::string_view a, std::string_view b, bool ignore_case) {
  return ignore_case ? CompareStrIgnoreCase(a, b) : CompareStr(a, b);
}
int Collate(std::u16string_view a, std::u16string_view b, bool ignore_case) {
  return ignore_case ? CompareWideStrIgnoreCase(a, b) : CompareWideStr(a, b);
}

int CompareByteStrings(TByteView key, TByteView bytes, TCompareOptions options) {
  // Answers 0 when the key occurs anywhere in the bytes and 1 when it does not, never -1.
  if (options.Has(coPartialCompare)) {
    return AsText(bytes).find(AsText(key)) == std::string_view::npos ? 1 : 0;
  }
  if (options.Has(coPartialKey)) {
    // A key longer than the value cannot be its beginning. Otherwise the value is cut to the key's
    // length, so key {1, 2} matches {1, 2, 3}.
    if (key.size() > bytes.size()) return 1;
    bytes = bytes.first(key.size());
  }
  return CompareBytes(key, bytes);
}

int CompareByteValues(const TValueRef& first, const TValueRef& second, TCompareOptions options) {
  TByteView a = BytesOf(first);
  TByteView b = BytesOf(second);
  // Trailing zeros count as padding, but only as far as the lengths differ: {7, 0, 0} equals {7},
  // while against {7, 1} it is cut to {7, 0} and still compared.
  if (first.DataType == dtBytes) {
    while (a.size() > b.size() && a.back() == 0) a = a.first(a.size() - 1);
    while (b.size() > a.size() && b.back() == 0) b = b.first(b.size() - 1);
  }
  return CompareByteStrings(a, b, options);
}

int CompareVariants(const Variant& a, const Variant& b, TCompareOptions options) {
  const auto is_number = [](const Variant& v) {
    return v.IsNumeric() || v.VarType() == varDecimal;
  };
  if (a.VarType() == varByteArray || b.VarType() == varByteArray) {
    // A byte array is not converted to meet another type; the type codes decide alone.
    if (a.VarType() != b.VarType()) return Order(a.VarType(), b.VarType());
    // Length goes before content, so any array of three bytes follows any array of two.
    const int by_size = Order(a.Bytes().size(), b.Bytes().size());
    return by_size != 0 ? by_size : CompareByteStrings(a.Bytes(), b.Bytes(), options);
  }
  // Numbers of different variant types are compared by value. Arrays and objects have no order and
  // are refused, even when both sides have the same type.
  if (a.VarType() == b.VarType() || (is_number(a) && is_number(b))) {
    Require(a.VarType() != varVariantArray && a.VarType() != varObject, kInvalidComparedVariant);
    return VarCompare(a, b);
  }
  // With no string on either side there is no common form, so the type codes give a fixed order.
  // Once one side is a string, both are compared as text.
  if (!a.IsString() && !b.IsString()) return Order(a.VarType(), b.VarType());
  return CompareTexts<char>(a.AsString(), b.AsString(), options);
}

TComparableVector& VectorIn(const TValueRef& value) {
  auto* vector = IsVectorType(value.DataType)
                     ? dynamic_cast<TComparableVector*>(GetSharedObject(value.Data))
                     : nullptr;
  // A type that is no vector, an empty slot and an object of another class all end in this same
  // error.
  if (vector == nullptr) RaiseMemDataError(Format(kInvalidVectorOperand, value.DataType));
  return *vector;
}

int CompareVectors(const TValueRef& first, const TValueRef& second) {
  return VectorIn(first).CompareVector(dynamic_cast<TSharedObject&>(VectorIn(second)));
}

std::string TimeStampText(const TSQLTimeStamp& value) {
  const TFormatSettings& settings = DefaultFormatSettings();
  std::string format = settings.ShortDateFormat + ' ' + settings.LongTimeFormat;
  // Milliseconds appear only when there are some, so a key typed without them can equal a stamp
  // that falls on a full second.
  if (value.Fractions != 0) format += settings.DecimalSeparator + std::string("zzz");
  return SQLTimeStampToStr(format, value);
}

// The text form of a value of any type, as a string Variant.
Variant AsTextVariant(TData& data, const TValueRef& value) {
  if (IsVectorType(value.DataType)) return VectorIn(value).VectorText();
  switch (value.DataType) {
    case dtDate: return DateToStr(Load<double>(value.Data));
    case dtTime: return TimeToStr(Load<double>(value.Data));
    case dtDateTime: return DateTimeToStr(Load<double>(value.Data));
    case dtSQLTimeStamp:
    case dtSQLTimeStampOffset: return TimeStampText(Load<TSQLTimeStamp>(value.Data));
    case dtGuid: return KeyTextOf<char>(value);
    default:
      Variant content = data.GetDataAsVariant(value, 0, /*use_rollback=*/false);
      return content.IsString() ? content : Variant(content.AsString());
  }
}

int CompareWithText(TData& data, std::string_view key, const TValueRef& other,
                    TCompareOptions options) {
  const bool trim = data.Trims(other.Fixed);
  // The key is trimmed by the same rule as the stored text; trimming one side alone would make
  // equal values differ.
  key = TrimmedIf(trim, key);
  if (IsNarrowStringType(other.DataType)) {
    return CompareTexts(key, TrimmedIf(trim, KeyTextOf<char>(other)), options);
  }
  return CompareTexts<char>(key, AsTextVariant(data, other).AsString(), options);
}

int CompareWithText(TData& data, std::u16string_view key, const TValueRef& other,
                    TCompareOptions options) {
  // Unlike in the 8-bit overload, the key is trimmed only when the other value is text as well.
  const bool trim = data.Trims(other.Fixed) && IsText(other.DataType);
  key = TrimmedIf(trim, key);
  if (IsWideStringType(other.DataType)) {
    return CompareTexts(key, TrimmedIf(trim, KeyTextOf<char16_t>(other)), options);
  }
  return CompareTexts<char16_t>(key, AsTextVariant(data, other).AsWideString(), options);
}

int CompareBlobAsText(TData& data, const TValueRef& first, const TValueRef& second,
                      TCompareOptions options) {
  auto* blob = static_cast<TBlob*>(GetSharedObject(first.Data));
  // A slot without a BLOB object counts as empty text. Otherwise the BLOB's own width picks the
  // overload, and the second value follows it.
  if (blob == nullptr) return CompareWithText(data, "", second, options);
  return blob->IsUnicode() ? CompareWithText(data, blob->AsWideString(), second, options)
                           : CompareWithText(data, blob->AsString(), second, options);
}

}  // namespace

// The options are tested in a fixed order: a partial compare wins over a partial key, and an
// ordinal compare wins over ignoring case, since `ignore_case` is then not used for the final
// comparison.
template <class Char>
int CompareTexts(std::basic_string_view<Char> key, std::basic_string_view<Char> text,
                 TCompareOptions options) {
  const bool ignore_case = options.Has(coCaseInsensitive);
  if (options.Has(coPartialCompare)) {
    // This search is by code unit, not by collation. An empty key is found in every text and so
    // gives 0.
    const size_t found =
        ignore_case ? UnicodeUpperCase(text).find(UnicodeUpperCase(key)) : text.find(key);
    return found == text.npos ? 1 : 0;
  }
  // An empty 8-bit key is no prefix: it matches only the empty text.
  if (options.Has(coPartialKey) && (!key.empty() || sizeof(Char) > 1)) {
    // Key "abc" against "ab" gives 1 at once; key "ab" against "abc" is compared with "ab" and
    // matches.
    if (text.size() < key.size()) return 1;
    text = text.substr(0, key.size());
  }
  return options.Has(coOrdinalCompare) ? Order(key.compare(text), 0)
                                       : Collate(key, text, ignore_case);
}

// The template body lives in this source file and the header declares these two as extern, so a
// further character type needs its own line here.
template int CompareTexts(std::string_view, std::string_view, TCompareOptions);
template int CompareTexts(std::u16string_view, std::u16string_view, TCompareOptions);

// The order of the tests matters, as the first one that fits decides. The options reach only text,
// byte, BLOB and variant comparisons; numbers, dates, booleans and vectors are compared without
// them.
int TData::CompareValues(const TValueRef& first, const TValueRef& second, TCompareOptions options) {
  const TDataType a = first.DataType;
  const TDataType b = second.DataType;
  if (IsNumberType(a) && IsNumberType(b)) return CompareNumbers(first, second);
  if (IsNarrowStringType(a) || a == dtGuid) {
    return CompareWithText(*this, KeyTextOf<char>(first), second, options);
  }
  if (IsWideStringType(a))
    return CompareWithText(*this, KeyTextOf<char16_t>(first), second, options);
  // Pairs of number types have left above, so the date tolerance does not blur them. A double gets
  // here to be read as a date beside a date-time value.
  if ((IsDateTimeType(a) || IsDouble(a)) && (IsDateTimeType(b) || IsDouble(b))) {
    return CompareDateTimes(first, second);
  }
  if (a == dtSQLTimeStamp && (b == a || b == dtSQLTimeStampOffset)) {
    return CompareSQLTimeStamps(Load<TSQLTimeStamp>(first.Data), Load<TSQLTimeStamp>(second.Data));
  }
  if (a == dtSQLTimeStampOffset && b == a) {
    return CompareSQLTimeStampOffsets(Load<TSQLTimeStampOffset>(first.Data),
                                      Load<TSQLTimeStampOffset>(second.Data));
  }
  if (a == dtBoolean && b == a) {
    // Any value other than zero is true, so 1 and 0xFFFF are equal.
    return Order(Load<uint16_t>(first.Data) != 0, Load<uint16_t>(second.Data) != 0);
  }
  if (IsBytes(a) && (IsBytes(b) || IsNarrowStringType(b))) {
    return CompareByteValues(first, second, options);
  }
  if (IsVectorType(a)) return CompareVectors(first, second);
  if (RecordSetClass().IsBlobDataType(a)) return CompareBlobAsText(*this, first, second, options);

  const bool is_known = (a >= dtInt8 && a <= dtBoolean) || IsBytes(a) || a == dtVariant;
  // Only the first type is checked here; the second is left to the conversion below.
  if (!is_known) RaiseMemDataError(Format(kInvalidComparedType, a));
  // Values of different families are each read by their own type.
  const Variant x = GetDataAsVariant(first, 0, /*use_rollback=*/false);
  const Variant y = GetDataAsVariant(second, 0, /*use_rollback=*/false);
  return a == dtVariant || IsBytes(a) ? CompareVariants(x, y, options) : VarCompare(x, y);
}

int TData::CompareFieldValue(const TValueRef& value, const TFieldDesc& field, uint8_t* record,
                             TCompareOptions options, bool transform) {
  const TFieldValue stored = transform ? GetFieldValue(record, field) : ReadSlot(field, record);
  // Nulls come first: a value against a null gives 1, or -1 under coInvertNullOrder. `value`
  // itself must not be null here; CompareFieldValueWithNull takes that case.
  if (stored.Data == nullptr)
    return NullOrder(/*first_is_null=*/false, /*second_is_null=*/true, options);
  return CompareValues(value, stored, options);
}

int TData::CompareFieldValueWithNull(const TValueRef& value, bool value_is_null,
                                     const TFieldDesc& field, uint8_t* record,
                                     TCompareOptions options, bool transform) {
  const bool field_is_null = GetNull(field, record);
  // Two nulls are equal, and a null value against a filled field gives -1. The stored value is not
  // fetched when either side is null.
  if (value_is_null || field_is_null) return NullOrder(value_is_null, field_is_null, options);
  return CompareFieldValue(value, field, record, options, transform);
}

int TData::CompareFields(uint8_t* first, uint8_t* second, const TFieldDesc& field,
                         TCompareOptions options, bool transform) {
  // The same `transform` flag goes on to the second record, so that both sides are read in the
  // same form.
  const TFieldValue value = transform ? GetFieldValue(first, field) : GetFieldBuf(first, field);
  return CompareFieldValueWithNull(value, value.IsBlank, field, second, options, transform);
}

TCompareOptions TData::GetSortOptions(const TSortColumn& column) {
  if (column.SortType == stCaseInsensitive) return {coCaseInsensitive};
  if (column.SortType == stBinary) return {coOrdinalCompare};
  return {};
}

}  // namespace xelvantis
