#include "security/web/bson/binary_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/messages.h"
#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/unicode.h"
#include "security/web/bson/decimal128.h"
#include "security/web/json/text_utils.h"
#include "security/web/json/tree/composites.h"

namespace xelvantis {
namespace {

int32_t CheckedSize(size_t size) {
  CheckJSON(std::in_range<int32_t>(size), json_messages::kDocumentTooLarge);
  return static_cast<int32_t>(size);
}

// Whether `text`, in which NumberKindOf found `found`, is an integer too long for 64 bits whose
// double loses a digit of it.
bool IsInexactInteger(std::string_view text, std::optional<TCRJSONTag> found) {
  if (found != jtDouble) return false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.find_first_not_of("0123456789") != text.npos) return false;
  double value = 0;
  std::from_chars(text.begin(), text.end(), value);
  std::array<char, 400> digits{};
  const int size = std::snprintf(digits.data(), digits.size(), "%.0f", value);
  return std::string_view(digits.data(), std::max(size, 0)) != text;
}

// The one decision that a number's type byte, size and payload all follow. An integer beyond
// 64 bits goes as a double only when the double holds it exactly.
TCRJSONTag Widened(TCRJSONTag needed, TCRJSONTag kind) {
  if (kind == jtDouble) return kind;
  return needed == jtInt32 && kind != jtInt32 ? jtInt64 : needed;
}

TCRJSONTag StoredKind(std::string_view text, TCRJSONTag kind) {
  const std::optional<TCRJSONTag> found = NumberKindOf(text);
  if (IsInexactInteger(text, found)) throw EConvertError(Format(kNotAnInteger, text));
  return Widened(kind == jtDouble ? kind : OrRaise(found, kNotAnInteger, text), kind);
}

// What NumberKindOf finds in the text of `digits`, read from them: their value is below 2^58, so
// an integer needs 64 bits at most. Nothing for a point without a digit on each side.
std::optional<TCRJSONTag> KindOfDigits(TJSONDigits digits) {
  const auto value = static_cast<int64_t>(digits.Bits >> 6);
  const size_t point = digits.Bits & 31;
  const size_t first = (digits.Bits & 32) != 0 ? 1 : 0;
  if (point == 0) return std::in_range<int32_t>(first != 0 ? -value : value) ? jtInt32 : jtInt64;
  if (point - 1 > first && point < digits.Length) return jtDouble;
  return std::nullopt;
}

TCRJSONTag StoredKind(const TCRJSONValue& value) {
  if (value.Tag() != jtNumber) return value.Tag();
  const auto& number = static_cast<const TCRJSONNumber&>(value);
  // Most numbers of a parsed tree are held as digits, whose kind needs no text.
  if (const std::optional<TJSONDigits> digits = number.HeldDigits()) {
    if (const std::optional<TCRJSONTag> found = KindOfDigits(*digits)) {
      return Widened(*found, number.NumberKind());
    }
  }
  TCRJSONAnsiString::TTextBuffer buffer;
  return StoredKind(number.TextIn(buffer), number.NumberKind());
}

// 10^0 to 10^(N-1) as T.
template <class T, size_t N>
constexpr std::array<T, N> PowersOfTen() {
  std::array<T, N> powers{};
  T power = 1;
  for (T& each : powers) {
    each = power;
    power *= 10;
  }
  return powers;
}

// Each of which a double holds exactly, and each of which 64 bits hold.
constexpr auto kExactPowersOfTen = PowersOfTen<double, 23>();
constexpr auto kPowersOfTen = PowersOfTen<uint64_t, 20>();

// The double nearest to value / 10^decimals, ties to even, for a value of 1 to 2^58 and up to 19
// decimals. The quotient is taken exactly to 63 or 64 bits, its remainder kept as whether any bit
// below them is set, which is all the rounding needs.
double NearestQuotient(uint64_t value, size_t decimals) {
  const uint64_t divisor = kPowersOfTen[decimals];
  const int shift = 63 + std::bit_width(divisor) - std::bit_width(value);
  const unsigned __int128 numerator = static_cast<unsigned __int128>(value) << shift;
  const auto quotient = static_cast<uint64_t>(numerator / divisor);
  const bool below = numerator != static_cast<unsigned __int128>(quotient) * divisor;
  const int dropped = std::bit_width(quotient) - std::numeric_limits<double>::digits;
  uint64_t mantissa = quotient >> dropped;
  const uint64_t rest = quotient & ((uint64_t{1} << dropped) - 1);
  const uint64_t half = uint64_t{1} << (dropped - 1);
  if (rest > half || (rest == half && (below || (mantissa & 1) != 0))) ++mantissa;
  // The scale is 2^-109 to 2^5, a normal double, so the product is exact.
  const auto scale = std::bit_cast<double>(static_cast<uint64_t>(1023 + dropped - shift) << 52);
  return static_cast<double>(mantissa) * scale;
}

using TIndexBuffer = std::array<char, 12>;

// An element's name in BSON: its index in decimal digits, written into `buffer`.
std::string_view IndexName(int32_t index, TIndexBuffer& buffer) {
  return {buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), index).ptr};
}

size_t NameSize(const TCRJSONString* text) { return Present(text).Value().size() + 1; }

size_t StringSize(const TCRJSONString* text) { return sizeof(int32_t) + NameSize(text); }

size_t ValueSize(TCRJSONValue& value, size_t level);

size_t StoreSize(TCRJSONValue& value, size_t size) {
  value.SetSize(CheckedSize(size));
  return size;
}

size_t PairSize(const TCRJSONPair& pair, size_t level) {
  const size_t name_size = pair.NameText().size() + 1;
  return sizeof(TJSONBinaryType) + name_size + ValueSize(Present(pair.Value()), level);
}

size_t ObjectSize(TCRJSONObject& object, size_t level) {
  size_t size = kBSONFrameSize;
  for (const auto& pair : object.Pairs) size += PairSize(*pair, level);
  return StoreSize(object, size);
}

size_t ArraySize(TCRJSONArray& array, size_t level) {
  size_t size = kBSONFrameSize;
  TIndexBuffer buffer;
  for (int i = 0; i < array.Elements.Count(); ++i) {
    const size_t name_size = IndexName(i, buffer).size() + 1;
    size += sizeof(TJSONBinaryType) + name_size + ValueSize(array.Elements[i], level);
  }
  return StoreSize(array, size);
}

size_t ScopeCodeSize(TCRJSONJavaScopeCode& code, size_t level) {
  return StoreSize(
      code, sizeof(int32_t) + StringSize(code.Code()) + ValueSize(Present(code.Scope()), level));
}

size_t RegexSize(const TCRJSONRegex& regex) {
  return NameSize(regex.Pattern()) + NameSize(regex.Options());
}

size_t BinarySize(const TCRJSONBinary& binary) {
  return sizeof(int32_t) + sizeof(TJSONBinarySubtype) + Present(binary.Data()).GetBytes().size();
}

size_t ValueSize(TCRJSONValue& value, size_t level) {
  switch (StoredKind(value)) {
    case jtObject: return ObjectSize(static_cast<TCRJSONObject&>(value), NestedLevel(level));
    case jtPair: return PairSize(static_cast<TCRJSONPair&>(value), level);
    case jtArray: return ArraySize(static_cast<TCRJSONArray&>(value), NestedLevel(level));
    case jtString: return StringSize(static_cast<TCRJSONString*>(&value));
    case jtNull:
    case jtUndefined:
    case jtMinKey:
    case jtMaxKey: return 0;
    case jtBoolean: return 1;
    case jtInt32: return sizeof(int32_t);
    case jtInt64:
    case jtDateTime:
    case jtTimestamp:
    case jtDouble: return sizeof(int64_t);
    case jtObjectId: return sizeof(TJSONOid);
    case jtDecimal128: return sizeof(TBinaryDecimal128);
    case jtJavaCode: return StringSize(static_cast<TCRJSONJavaCode&>(value).Code());
    case jtJavaScopeCode: return ScopeCodeSize(static_cast<TCRJSONJavaScopeCode&>(value), level);
    case jtRegex: return RegexSize(static_cast<TCRJSONRegex&>(value));
    case jtBinary: return BinarySize(static_cast<TCRJSONBinary&>(value));
    case jtDBPointer:
      return StringSize(static_cast<TCRJSONDBPointer&>(value).Ref()) + sizeof(TJSONOid);
    default: RaiseUnknownTag("TJSONBinaryWriter.CalcSize", "Value.Tag", value.Tag());
  }
}

}  // namespace

int32_t TJSONBinaryWriter::CalcSize(TCRJSONValue& value) {
  return CheckedSize(ValueSize(value, 0));
}

namespace {

uint8_t TypeByte(const TCRJSONValue& value, TCRJSONTag stored) {
  const auto type = BinaryTypeOf(stored);
  if (!type) RaiseUnknownTag("TJSONBinaryWriter.WriteTag", "Value.Tag", value.Tag());
  return *type;
}

// An element's index in decimal and its closing zero byte, written from `out` on; returns their
// end. Digits hold no zero byte, and are no options of a regular expression.
char* IndexNameInto(int32_t index, char* out, char* end) {
  char* last = std::to_chars(out, end, index).ptr;
  *last = '\0';
  return last + 1;
}

}  // namespace

void TJSONBinaryWriter::WriteTag(const TCRJSONValue& value) {
  WriteByte(TypeByte(value, StoredKind(value)));
}

void TJSONBinaryWriter::WriteIndexName(int32_t index) {
  TIndexBuffer buffer;
  const char* end = IndexNameInto(index, buffer.data(), buffer.data() + buffer.size() - 1);
  WriteByteArray(AsBytes(std::string_view(buffer.data(), end)));
}

TCRJSONTag TJSONBinaryWriter::WriteElementHead(const TCRJSONValue& value, int32_t index) {
  const TCRJSONTag stored = StoredKind(value);
  std::array<char, 1 + std::tuple_size_v<TIndexBuffer>> head;
  head[0] = static_cast<char>(TypeByte(value, stored));
  const char* end = IndexNameInto(index, head.data() + 1, head.data() + head.size() - 1);
  WriteByteArray(AsBytes(std::string_view(head.data(), end)));
  return stored;
}

namespace {

// BSON stores the options of a regular expression in alphabetical order. They are sorted by
// character, each one's bytes kept together, so that an option beyond ASCII stays valid UTF-8;
// the order of UTF-8's bytes is that of the characters.
std::string SortedOptions(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t start = 0, end = 0; start < text.size(); start = end) {
    end = start + 1;
    while (end < text.size() && IsUtf8Continuation(text[end])) ++end;
    characters.push_back(text.substr(start, end - start));
  }
  std::ranges::sort(characters);
  std::string sorted;
  sorted.reserve(text.size());
  for (const std::string_view character : characters) sorted += character;
  return sorted;
}

}  // namespace

void TJSONBinaryWriter::WriteAnsiString(std::string_view text, bool with_length, bool /*escape*/) {
  if (with_length) {
    WriteInt32LE(CheckedSize(text.size() + 1));
  } else {
    CheckJSON(text.find('\0') == text.npos, json_messages::kZeroInName);
  }
  if (std::exchange(options_next_, false)) {
    WriteByteArray(AsBytes(SortedOptions(text)));
  } else {
    WriteByteArray(AsBytes(text));
  }
  WriteByte(0);
}

void TJSONBinaryWriter::WriteNumber(std::string_view text, TCRJSONTag kind) {
  switch (StoredKind(text, kind)) {
    case jtInt32: return WriteInt32LE(StrToInt(text));
    case jtInt64: return WriteInt64LE(StrToInt64(text));
    default:
      return WriteDouble(text.find(',') == text.npos ? StrToFloat(text)
                                                     : StrToFloat(ReplaceAll(text, ",", ".")));
  }
}

void TJSONBinaryWriter::WriteNumberNode(const TCRJSONNumber& number) {
  WriteNumberNode(number, StoredKind(number));
}

void TJSONBinaryWriter::WriteNumberNode(const TCRJSONNumber& number, TCRJSONTag stored) {
  TCRJSONAnsiString::TTextBuffer buffer;
  const std::optional<TJSONDigits> digits = number.HeldDigits();
  if (!digits) return WriteNumber(number.TextIn(buffer), number.NumberKind());
  // Digits are a well-formed number of at most 18 of them, below 2^58, which 64 bits hold.
  const auto value = static_cast<int64_t>(digits->Bits >> 6);
  const bool minus = (digits->Bits & 32) != 0;
  switch (stored) {
    case jtInt32: return WriteInt32LE(static_cast<int32_t>(minus ? -value : value));
    case jtInt64: return WriteInt64LE(minus ? -value : value);
    default: {
      // Below 2^53 the value is an exact double, and so is each power of ten up to 10^22, so one
      // division rounds the quotient as reading the text does.
      const size_t point = digits->Bits & 31;
      const size_t decimals = point == 0 ? 0 : digits->Length - point;
      // Larger values, such as the 17 digits of a double written shortest, are rounded from
      // their exact quotient.
      const double quotient = value < int64_t{1} << 53 && decimals < kExactPowersOfTen.size()
                                  ? static_cast<double>(value) / kExactPowersOfTen[decimals]
                                  : NearestQuotient(static_cast<uint64_t>(value), decimals);
      return WriteDouble(minus ? -quotient : quotient);
    }
  }
}

void TJSONBinaryWriter::WriteRegex(std::string_view pattern, std::string_view options) {
  WriteAnsiString(pattern, /*with_length=*/false, /*escape=*/false);
  WriteRegexOptions();
  WriteAnsiString(options, /*with_length=*/false, /*escape=*/false);
}

void TJSONBinaryWriter::WriteTimestamp(const TCRJSONTimestamp& value) {
  WriteInt32LE(Present(value.Increment()).Value);
  WriteInt32LE(Present(value.Time()).Value);
}

void TJSONBinaryWriter::WriteBinary(TByteView bytes, uint8_t subtype) {
  WriteInt32LE(CheckedSize(bytes.size()));
  WriteByte(subtype);
  WriteByteArray(bytes);
}

void TJSONBinaryWriter::WriteDecimal128(std::string_view text) {
  const auto value = StringToDecimal128(text);
  if (!value) throw JSONException(json_messages::kInvalidDecimal128);
  WriteFixed(*value);
}

void TJSONBinaryWriter::WriteStoredDecimal128(std::string_view text,
                                              const TBinaryDecimal128& encoding) {
  if (Decimal128ToString(encoding) != text) return WriteDecimal128(text);
  WriteFixed(encoding);
}

}  // namespace xelvantis
