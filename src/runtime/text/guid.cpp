/*
 * Converts GUIDs between their braced text and the 16-byte structure, going through plain hex
 * digits in both directions.
 */
#include "runtime/text/guid.h"

#include "runtime/text/text.h"

namespace xelvantis {

std::optional<TGUID> TryStrToGUID(std::string_view text) {
  // A zero marks a place for a digit; other characters must match exactly. TryFromHex later
  // refuses whatever is not a digit.
  constexpr std::string_view kShape = "{00000000-0000-0000-0000-000000000000}";
  if (text.size() != kShape.size()) return std::nullopt;
  std::string digits;
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0') {
      digits += text[i];
    } else if (text[i] != kShape[i]) {
      return std::nullopt;
    }
  }
  const auto bytes = TryFromHex(digits);
  if (!bytes) return std::nullopt;
  const uint8_t* data = bytes->data();
  // The text writes the first three fields with the high byte first, so "{00112233-" gives D1 =
  // 0x00112233. The last eight bytes keep their order.
  return TGUID{LoadBE<uint32_t>(data), LoadBE<uint16_t>(data + 4), LoadBE<uint16_t>(data + 6),
               Load<decltype(TGUID::D4)>(data + 8)};
}

std::string GUIDToStringEx(const TGUID& guid, bool with_braces) {
  const TByteView tail = guid.D4;
  const std::string text = Format("%.8x-%.4x-%.4x-%s-%s", guid.D1, guid.D2, guid.D3,
                                  ToHex(tail.first(2)), ToHex(tail.subspan(2)));
  return with_braces ? '{' + text + '}' : text;
}

}  // namespace xelvantis
