#include "runtime/format/format.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>

#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

struct TPlace {
  bool LeftAligned = false;
  size_t Width = 0;
  std::optional<size_t> Precision;
  char Type = 0;
};

std::string IntegerText(TFormatArgument::TInteger value, const TPlace& place) {
  const size_t digits = place.Precision.value_or(0);
  if (place.Type == 'p') return IntToHex(value.Bits, 2 * sizeof(void*));
  if (place.Type == 'x') return IntToHex(value.Bits & (~0ULL >> (64 - 8 * value.Size)), digits);
  const std::string text =
      PadLeft(std::to_string(value.Negative ? -value.Bits : value.Bits), digits, '0');
  return value.Negative ? '-' + text : text;
}

std::string FloatText(double value, const TPlace& place) {
  constexpr size_t kMostDecimals = 18;
  char buffer[400];
  const auto decimals = static_cast<int>(std::min(place.Precision.value_or(2), kMostDecimals));
  const auto result = place.Type == 'f' ? std::to_chars(buffer, std::end(buffer), value,
                                                        std::chars_format::fixed, decimals)
                                        : std::to_chars(buffer, std::end(buffer), value);
  return {buffer, result.ptr};
}

std::string ArgumentText(const TFormatArgument& argument, const TPlace& place) {
  const auto& value = argument.Value;
  if (const auto* integer = std::get_if<TFormatArgument::TInteger>(&value)) {
    return IntegerText(*integer, place);
  }
  if (const auto* number = std::get_if<double>(&value)) return FloatText(*number, place);
  if (const auto* character = std::get_if<char>(&value)) return {*character};
  return std::string(
      std::get<std::string_view>(value).substr(0, place.Precision.value_or(std::string::npos)));
}

class TFormatter {
 public:
  TFormatter(std::string_view pattern, std::span<const TFormatArgument> arguments)
      : rest_(pattern), arguments_(arguments) {}

  std::string Run() {
    std::string result;
    for (size_t at; (at = rest_.find('%')) != std::string_view::npos;) {
      result += rest_.substr(0, at);
      const char* start = rest_.data() + at;
      rest_.remove_prefix(at + 1);
      const auto text = Skip('%') ? "%" : FillPlace();
      result += text ? *text : std::string(start, rest_.data());
    }
    return result += rest_;
  }

 private:
  bool Skip(char c) { return SkipChar(rest_, c); }

  size_t ReadNumber() {
    if (Skip('*') && next_ < arguments_.size()) {
      const auto* integer = std::get_if<TFormatArgument::TInteger>(&arguments_[next_++].Value);
      return integer && !integer->Negative ? integer->Bits : 0;
    }
    uint8_t number = 0;
    const char* end = rest_.data() + rest_.size();
    rest_ = {std::from_chars(rest_.data(), end, number).ptr, end};
    return number;
  }

  std::optional<std::string> FillPlace() {
    TPlace place;
    place.Width = ReadNumber();
    if (Skip(':')) {
      next_ = place.Width;
      place.Width = ReadNumber();
    }
    place.LeftAligned = Skip('-');
    if (place.LeftAligned) place.Width = ReadNumber();
    if (Skip('.')) place.Precision = ReadNumber();
    if (rest_.empty() || next_ >= arguments_.size()) return std::nullopt;
    place.Type = LowerCase(rest_.front());
    if (std::string_view("sduxpf").find(place.Type) == std::string_view::npos) return std::nullopt;
    rest_.remove_prefix(1);

    std::string text = ArgumentText(arguments_[next_++], place);
    if (place.LeftAligned && text.size() < place.Width) text.resize(place.Width, ' ');
    return PadLeft(text, place.Width, ' ');
  }

  std::string_view rest_;
  std::span<const TFormatArgument> arguments_;
  size_t next_ = 0;
};

}  // namespace

std::string FormatArguments(std::string_view pattern,
                            std::initializer_list<TFormatArgument> arguments) {
  return TFormatter(pattern, {arguments.begin(), arguments.size()}).Run();
}

}  // namespace xelvantis
