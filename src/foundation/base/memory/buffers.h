#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

// Routines for the fixed-width buffers of fields, and hexadecimal text.
namespace xelvantis {

// The units before the first zero, at any alignment; 0 for null.
size_t WideStrLen(const void* text);

// `text` without its trailing blanks and zero characters.
std::string_view TrimTrailingToString(std::string_view text);
std::u16string_view TrimTrailingToWideString(std::u16string_view text);
// The same in place, on `length` characters at any alignment. They return the new length and write
// a zero character there, so the buffer needs room for one after `length`.
size_t TrimTrailing(void* text, size_t length);
size_t TrimTrailingWide(void* text, size_t length);

// CompareWideStr and CompareWideStrIgnoreCase on `count` units at any alignment.
int CompareWideBuffers(const void* a, const void* b, size_t count);
int CompareWideBuffersIgnoreCase(const void* a, const void* b, size_t count);

// Swap the two bytes of each 16-bit unit; an odd last byte is left alone.
void SwapBytesInPlace(TByteSpan bytes);
void SwapBytesCopy(TByteView source, void* dest);
constexpr uint32_t ReverseBytes32(uint32_t value) { return ByteSwap(value); }

// Write two upper-case hexadecimal characters for each byte, at any alignment and with no ending.
void BinToHexA(TByteView bytes, void* text);
void BinToHexW(TByteView bytes, void* text);
// Read pairs of hexadecimal digits until `bytes` is full or a pair is bad; return the bytes made.
size_t HexToBinA(std::string_view text, TByteSpan bytes);
size_t HexToBinW(std::u16string_view text, TByteSpan bytes);

// In lower case. The second form joins the pairs with the first character of `separator`.
std::string BytesToHex(TByteView bytes);
std::string BytesToHexWithSeparator(TByteView bytes, std::string_view separator);
// An odd first digit is a byte by itself. Anything but digits throws "Invalid input arguments".
TBytes HexToBytes(std::string_view text);

}  // namespace xelvantis
