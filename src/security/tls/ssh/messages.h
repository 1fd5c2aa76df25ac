/*
 * Message texts for failed packet compression and sizes out of range, where %s takes the reason or
 * the rejected text.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kPacketCompressionFailed = "Packet compression failed: %s";
inline constexpr std::string_view kPacketDecompressionFailed = "Packet decompression failed: %s";
inline constexpr std::string_view kNoCompleteOutput = "no complete output";
inline constexpr std::string_view kSizeOutOfRange = "Size \"%s\" is out of range";

}  // namespace xelvantis
