#pragma once

#include <string>

namespace xelvantis {

inline constexpr int kCodePageUtf16 = 1200;
inline constexpr int kCodePageUtf16BigEndian = 1201;
inline constexpr int kCodePageAscii = 20127;
inline constexpr int kCodePageUtf7 = 65000;
inline constexpr int kCodePageUtf8 = 65001;

// LANG, or "en_US" when it is not set, with any character set in it replaced by ".utf8".
std::string GetLocaleName();
// The language code page: the one that suits the language of GetLocaleName, by default 1252.
int GetAnsiCodePage();

}  // namespace xelvantis
