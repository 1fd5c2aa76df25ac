#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kAlreadyInList = "String \"%s\" is already in the list";
inline constexpr std::string_view kCodePageNotSupported = "Code page %d is not supported";
inline constexpr std::string_view kInvalidBufferLength = "Invalid buffer length";
inline constexpr std::string_view kInvalidInputArguments = "Invalid input arguments";
inline constexpr std::string_view kInvalidSharedObject = "Invalid SharedObject";
inline constexpr std::string_view kOperationCanceled = "Operation canceled";
inline constexpr std::string_view kReleasedTooOften = "%s.Free RefCount = %d";
inline constexpr std::string_view kSafeArrayBounds = "Variant array bounds error";
inline constexpr std::string_view kSafeArrayLocked = "Variant array locked";
inline constexpr std::string_view kSafeArrayUnexpected =
    "Unexpected variant or safe array error: %.8x";
inline constexpr std::string_view kStringIndexOutOfRange =
    "String index out of range (%d).  Must be >= %d and <= %d";

}  // namespace xelvantis
