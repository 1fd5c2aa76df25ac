/*
 * Holds fixed message texts for BLOB errors, one of them thrown by TranslatePosition.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kInvalidBlobPosition = "Invalid BLOB position";
inline constexpr std::string_view kBlobMustBeCached = "Blob must be in cached mode";

}  // namespace xelvantis
