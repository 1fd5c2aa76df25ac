#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelvantis {

// A GUID in its 16-byte memory form, where the first three fields are little-endian.
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4 = {};

  bool operator==(const TGUID&) const = default;
};
static_assert(sizeof(TGUID) == 16);

// Reads only the 38 characters "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", in either case.
std::optional<TGUID> TryStrToGUID(std::string_view text);
// In upper case.
std::string GUIDToStringEx(const TGUID& guid, bool with_braces = true);

}  // namespace xelvantis
