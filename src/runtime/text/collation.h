#pragma once

#include <string_view>

// Orders text by the collation of the locale that the environment names, read once, or by code
// point when that is the C locale or not installed: -1, 0 or 1. Different texts are never equal,
// apart from case in the IgnoreCase forms.
namespace xelvantis {

int CompareStr(std::string_view a, std::string_view b);
int CompareStrIgnoreCase(std::string_view a, std::string_view b);
int CompareWideStr(std::u16string_view a, std::u16string_view b);
int CompareWideStrIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace xelvantis
