#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

// Text on its way to and from the client library. The binding's own 8-bit text is UTF-8, so a
// connection that exchanges UTF-8 changes only what is ill-formed, and any other passes bytes as
// they are. Buffers may lie at any address, and no routine ever splits a character.
namespace xelvantis {

// Moves as many characters as fit from the front of `source` into `dest`, as UTF-16, and answers
// the units written. Ill-formed text throws EAssertionFailed. A character beyond U+FFFF may also
// come as UNICODE_FSS has it: as its two surrogates, three bytes each.
size_t TakeUtf16(std::string_view& source, TByteSpan dest);

// The same for text that ends at a zero byte. Answers the bytes written, the terminator included.
size_t Utf8ToWs(std::string_view source, TByteSpan dest, bool add_terminator);

// Copies as much of `source` as fits before a zero byte; answers the bytes written, that one too.
size_t Utf8ToAnsiBuf(std::string_view source, TByteSpan dest);

// These two write as much UTF-8 as fits, without a terminator, and answer the bytes written.
size_t WideToUtf8Buf(std::u16string_view source, TByteSpan dest);
size_t AnsiToUtf8Buf(std::string_view source, TByteSpan dest);

// The whole of `bytes`, decoded as by TakeUtf16.
std::u16string ClientBytesToWideString(std::string_view bytes);

// Fixed-length text without the blanks that fill it up.
inline std::string_view WithoutPadding(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// With `utf8`, ill-formed sequences become U+FFFD.
std::string ToClientText(std::string_view text, bool utf8);
std::string ClientBytesToString(std::string_view bytes, bool utf8);
// The same for zero-terminated text; null is empty.
std::string ClientTextToString(const char* text, bool utf8);

}  // namespace xelvantis
