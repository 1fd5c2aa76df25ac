#pragma once

#include <string_view>
#include <vector>

namespace xelvantis {

// The 2048 words of RFC 2289's dictionary. The word at index i stands for the 11-bit value i.
const std::vector<std::string_view>& OtpWords();

}  // namespace xelvantis
