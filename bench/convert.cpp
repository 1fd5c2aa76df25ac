// Conversions through the registry against the standard library's own.

#include <array>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/record/data_type.h"
#include "harness.h"
#include "typemap/converter_manager.h"

namespace xelvantis::bench {
namespace {

// Times two registry conversions, int64 to text and text to double, against std::to_chars and
// std::from_chars. Each benchmark builds its inputs before any timing, looks its converter up
// once, and hands Compare two rounds over the same vector, so lookup and input generation stay
// outside the measured loops.
constexpr size_t kValues = 1'000'000;
constexpr double kGoal = 3;

using TTextBuffer = std::array<char, 32>;

// A round that applies `convert` to every value.
template <class T, class Convert>
TRound Each(const std::vector<T>& values, Convert convert) {
  // The vector is held by reference and the callable by copy, so a round must run while the
  // caller's locals still exist.
  return [&values, convert] {
    return Seconds([&] {
      for (const T& value : values) KeepAlive(convert(value));
    });
  };
}

void IntegerToText(const TConverterManager& manager, std::mt19937_64& random) {
  std::vector<int64_t> values(kValues);
  // The arithmetic shift by 0 to 63 bits keeps the sign and varies the magnitude, so texts range
  // from one digit to 19 digits.
  for (int64_t& value : values) value = static_cast<int64_t>(random()) >> (random() % 64);

  const TConvertProcedure convert =
      manager.GetOnDemandConverter(dtInt64, dtString)->GetDataConverter;
  TTextBuffer text;
  TConvertInfo info;
  info.Dest = text.data();
  const auto ours = [&](const int64_t& value) {
    info.Source = &value;
    // Offers 31 of the 32 bytes; the longest text, -9223372036854775808, takes 20.
    info.DestLen = text.size() - 1;
    return convert(info);
  };
  const auto peer = [&](int64_t value) {
    return std::to_chars(text.begin(), text.end(), value).ptr;
  };
  Compare("int64-to-text", kGoal, Each(values, ours), Each(values, peer));
}

void TextToDouble(const TConverterManager& manager, std::mt19937_64& random) {
  std::uniform_real_distribution<double> amount(-1e6, 1e6);
  std::vector<std::string> texts(kValues);
  for (std::string& text : texts) text = std::to_string(amount(random));

  const TConvertProcedure convert =
      manager.GetOnDemandConverter(dtString, dtDouble)->GetDataConverter;
  double value = 0;
  TConvertInfo info;
  info.Dest = &value;
  const auto ours = [&](const std::string& text) {
    info.Source = text.data();
    info.SourceLen = static_cast<int32_t>(text.size());
    return convert(info);
  };
  const auto peer = [&](const std::string& text) {
    return std::from_chars(text.data(), text.data() + text.size(), value).ptr;
  };
  Compare("text-to-double", kGoal, Each(texts, ours), Each(texts, peer));
}

}  // namespace
}  // namespace xelvantis::bench

int main() {
  const xelvantis::TConverterManager manager;
  xelvantis::bench::RunInPasses([&] {
    // Seeding inside the lambda makes every call draw the same values; swapping the two benchmarks
    // would change both inputs.
    std::mt19937_64 random(1);
    xelvantis::bench::IntegerToText(manager, random);
    xelvantis::bench::TextToDouble(manager, random);
  });
}
