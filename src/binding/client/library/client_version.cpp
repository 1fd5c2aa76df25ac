/*
 * Splits a client library's version text into a platform code, a distribution letter, four numbers
 * and, for Firebird, the product version after its name.
 */
#include "binding/client/library/client_version.h"

#include <algorithm>
#include <cmath>

#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {

TClientVersion ParseClientVersion(std::string_view text) {
  constexpr size_t kPrefixSize = 4;
  constexpr std::string_view kFirebird = "firebird";
  const std::string lower = LowerCase(text);
  const std::string_view rest = std::string_view(lower).substr(std::min(kPrefixSize, lower.size()));

  TClientVersion version;
  version.PlatformCode = lower.substr(0, 2);
  if (lower.size() >= kPrefixSize) version.Distribution = lower[kPrefixSize - 1];

  std::string_view numbers = rest.substr(0, rest.find('\''));
  // "LI-V3.0.5.33220 Firebird 3.0" gives 3, 0, 5 and 33220 here. A part without digits keeps its
  // 0, and std::min stops the step over the separator at the end of the text.
  for (int32_t* number : {&version.Major, &version.Minor, &version.MinorMinor, &version.Build}) {
    const std::string_view digits = numbers.substr(0, numbers.find_first_not_of("0123456789"));
    if (!digits.empty()) *number = StrToInt(digits);
    numbers.remove_prefix(std::min(digits.size() + 1, numbers.size()));
  }

  if (const size_t at = rest.find(kFirebird); at != std::string_view::npos) {
    std::string_view number = rest.substr(at + kFirebird.size());
    if (number.starts_with(' ')) number.remove_prefix(1);
    version.IsFirebird = true;
    version.VerStr = number.substr(0, number.find(' '));
    // Rounded, because a decimal such as 2.1 has no exact binary form and truncation could lose a
    // unit.
    version.Version = std::llround(StrToFloat(version.VerStr) * 10000);
  }
  return version;
}

}  // namespace xelvantis
