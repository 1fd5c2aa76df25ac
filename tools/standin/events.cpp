// isc_event_block, whose names follow an unsigned short count as variable arguments. va_start after
// a parameter that the default promotions widen is undefined, so this file does without Firebird's
// header, which insists on that type, and takes the count as an unsigned int. The calling
// convention passes both in the same register; its bits above the count's are not the caller's to
// set, so they are cut off.

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "library.h"

namespace {

using TEventBlock = int32_t (*)(uint8_t** events, uint8_t** results, uint16_t count, ...);

}  // namespace

EXPORT int32_t isc_event_block(uint8_t** events, uint8_t** results, unsigned passed_count, ...) {
  const auto count = static_cast<uint16_t>(passed_count);
  std::array<char*, 15> names{};
  if (count > names.size()) return 0;
  va_list arguments;
  va_start(arguments, passed_count);
  for (std::size_t i = 0; i < count; ++i) names[i] = va_arg(arguments, char*);
  va_end(arguments);
  static const auto firebird =
      reinterpret_cast<TEventBlock>(standin::FirebirdSymbol("isc_event_block"));
  const auto call = [&](auto... name) { return firebird(events, results, count, name...); };
  return std::apply(call, names);
}
