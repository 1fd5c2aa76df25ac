#include "binding/array/array_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "binding/array/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis::TXVCArrayUtils {
namespace {

// The usual forms drop digits, so each has a longer one for the values that need it.
std::string FloatText(double value) {
  std::string text = FloatToStr(value);
  if (!std::isfinite(value) || TryStrToFloat(text) == value) return text;
  std::array<char, 32> digits{};
  return {digits.data(), std::to_chars(digits.begin(), digits.end(), value).ptr};
}

std::string DateText(TDateTime value) {
  if (FormatDateTime("zzz", value) == "000") return DateTimeToStr(value);
  return FormatDateTime("ddddd tt.zzz", value);
}

std::string ElementText(const Variant& value) {
  switch (value.VarType()) {
    case varDouble: return FloatText(value.AsDouble());
    case varDate: return DateText(value.AsDateTime());
    case varBoolean: return std::string(BoolToStr(value.AsBoolean()));
    default: return value.IsInteger() ? value.AsString() : QuotedStr(value.AsString());
  }
}

void AppendGroup(std::span<const TVarArrayBound> bounds, std::span<const Variant> items,
                 std::string& text) {
  const size_t step = items.size() / static_cast<size_t>(bounds.front().Count());
  const bool innermost = bounds.size() == 1;
  text += '(';
  for (size_t first = 0; first < items.size(); first += step) {
    if (first > 0) text += innermost ? "; " : ", ";
    if (innermost) {
      text += ElementText(items[first]);
    } else {
      AppendGroup(bounds.subspan(1), items.subspan(first, step), text);
    }
  }
  text += ')';
}

[[noreturn]] void RaiseInvalidValue() { throw Exception(SInvalidArrayValue); }

// Takes the values of a text one by one, as elements of one type.
class TValueScanner {
 public:
  TValueScanner(std::string_view text, TDataType type) : rest_(text), type_(type) {}

  std::optional<Variant> Next() {
    SkipToValue();
    if (rest_.empty()) return std::nullopt;
    return rest_.front() == '\'' ? FromQuoted(TakeQuoted()) : FromBare(TakeBare());
  }

 private:
  static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
  static bool IsPunctuation(char c) {
    return std::string_view("()[]{};,").find(c) != std::string_view::npos;
  }
  static bool StartsComment(std::string_view text) {
    return text.starts_with("/*") || text.starts_with("--");
  }

  void SkipToValue() {
    while (!rest_.empty()) {
      if (StartsComment(rest_)) {
        const std::string_view end = rest_.front() == '/' ? "*/" : "\n";
        const size_t position = rest_.find(end, 2);
        rest_.remove_prefix(position == std::string_view::npos ? rest_.size()
                                                               : position + end.size());
      } else if (IsBlank(rest_.front()) || IsPunctuation(rest_.front())) {
        rest_.remove_prefix(1);
      } else {
        return;
      }
    }
  }

  std::string TakeQuoted() {
    std::string value;
    while (true) {
      const size_t quote = rest_.find('\'', 1);
      if (quote == std::string_view::npos) RaiseInvalidValue();
      value += rest_.substr(1, quote - 1);
      rest_.remove_prefix(quote + 1);
      if (!rest_.starts_with('\'')) return value;
      value += '\'';
    }
  }

  // A blank ends a value, except between a date and its time.
  std::string_view TakeBare() {
    size_t size = 1;
    for (; size < rest_.size(); ++size) {
      const char c = rest_[size];
      if (IsPunctuation(c) || c == '\'' || StartsComment(rest_.substr(size))) break;
      if (IsBlank(c) && !IsDateTimeType(type_)) break;
    }
    const std::string_view value = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return Trim(value);
  }

  Variant FromQuoted(std::string text) const {
    if (type_ == dtBoolean) return StrToBool(text);
    if (type_ != dtString) RaiseInvalidValue();
    return text;
  }

  Variant FromBare(std::string_view text) const {
    if (IsIntegerType(type_)) return StrToInt64(text);
    if (IsDateTimeType(type_)) return Variant::FromDateTime(StrToDateTime(text));
    if (type_ == dtDouble) return StrToFloat(text);
    if (type_ == dtBoolean) return StrToBool(text);
    RaiseInvalidValue();
  }

  std::string_view rest_;
  TDataType type_;
};

}  // namespace

void ArrayToText(TCustomXVCArray& array, std::string& text) {
  const Variant value = array.GetAsVariant();
  AppendGroup(value.Array().Bounds(), value.Array().Items(), text);
}

void TextToArray(TCustomXVCArray& array, std::string_view text) {
  TValueScanner scanner(text, array.Desc().ItemInfo().DataType);
  std::vector<Variant> values;
  while (std::optional<Variant> value = scanner.Next()) values.push_back(std::move(*value));
  array.SetLeadingItems(values);
}

}  // namespace xelvantis::TXVCArrayUtils
