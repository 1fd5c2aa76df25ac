#pragma once

#include <string_view>

#include "runtime/text/bytes.h"
#include "runtime/text/text.h"

namespace xelvantis::test {

// The bytes that hexadecimal digits spell; spaces between them only help the reader. Throws
// std::bad_optional_access on anything else, so that a mistyped case fails.
inline TBytes Hex(std::string_view text) { return TryFromHex(ReplaceAll(text, " ", "")).value(); }

}  // namespace xelvantis::test
