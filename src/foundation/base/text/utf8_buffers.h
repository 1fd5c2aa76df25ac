#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "runtime/text/unicode.h"

// UTF-8 and UTF-16 in buffers of fixed size. No character is split, and a null destination only
// measures.
namespace xelvantis {

inline std::string WideStringToUtf8(std::u16string_view text) { return ToUtf8(text); }
inline std::u16string Utf8ToWideString(std::string_view text) { return ToUtf16(text); }

// Returns the bytes written plus one, or 0 for a null source.
size_t UnicodeToUtf8(std::span<char> dest, std::u16string_view source);
// Returns the bytes written. A last character that has no room is written as "?" if that has.
size_t UnicodeToUtf8Safe(std::span<char> dest, std::u16string_view source);
// Returns the units written. An incomplete last character adds nothing.
size_t Utf8ToUnicodeSafe(std::span<char16_t> dest, std::string_view source);

// The offset of the last byte that is no continuation byte, among the last six; failing that, of
// the last byte. -1 for no text.
ptrdiff_t GetLastUtf8CharStart(std::string_view text);
// How many bytes at the end begin a character whose other bytes are missing.
size_t GetIncompleteUtf8Tail(std::string_view text);

// Here `index` counts from 1. The index of the character after the one at `index`.
size_t NextCharIndex(std::string_view text, size_t index);
// The byte at `index`; throws EArgumentOutOfRangeException outside the text.
char32_t ConvertToUtf32(std::string_view text, size_t index);

}  // namespace xelvantis
