#pragma once

#include <string_view>

#include "foundation/base/text/encoding.h"

namespace xelvantis {

// The encoding of a character set by any of its names, in either case. An empty or unknown name
// gives the default encoding; a known one that this machine cannot convert fails as GetEncoding
// does.
const Encoding& GetEncodingByCharset(std::string_view name);

}  // namespace xelvantis
