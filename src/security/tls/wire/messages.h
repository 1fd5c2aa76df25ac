#pragma once

namespace xelvantis {

// A decode error's text, then the message in which it lies.
inline constexpr char SDecodeErrorIn[] = "%s (in %s)";

}  // namespace xelvantis
