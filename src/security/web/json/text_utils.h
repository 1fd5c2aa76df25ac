#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"
#include "runtime/text/text.h"
#include "security/web/json/tag.h"

namespace xelvantis {

// These three look only at the enclosing double quotes and escape nothing.
constexpr bool IsQuoted(std::string_view text) {
  return text.size() > 1 && text.front() == '"' && text.back() == '"';
}
constexpr std::string_view UnquoteString(std::string_view text) {
  return IsQuoted(text) ? text.substr(1, text.size() - 2) : text;
}
std::string QuoteString(std::string_view text);

// Appends the inside of a JSON string (RFC 8259, section 7). The slash is escaped too, and
// ill-formed UTF-8 becomes U+FFFD.
void AppendEscaped(std::string& out, std::string_view text);

// The reverse. A lone surrogate becomes U+FFFD; an unknown escape stays as it is written.
std::string Unescape(std::string_view text);
// The same into `out`, whose room can so serve many texts.
void UnescapeInto(std::string& out, std::string_view text);

// The offset of the first byte of `text` that is a control character or begins ill-formed UTF-8,
// or npos. JSON text is UTF-8, and a string escapes every control character (RFC 8259, sections 7
// and 8.1).
size_t FindUnreadable(std::string_view text);

// The offset from `at` on of the first quote, backslash, control character or byte that is not
// ASCII in `text`, or of a place fewer than eight bytes before its end, from which the caller goes
// on byte by byte: what a string may hold as it stands runs up to there.
size_t SkipPlainString(std::string_view text, size_t at);

inline std::string JSONBytesToHex(TByteView bytes) { return ToHex(bytes); }

// Reads 24 hexadecimal digits, bare or as {"$oid": "..."}. Throws JSONException.
TJSONOid TextToObjectId(std::string_view text);

// The narrowest of jtInt32, jtInt64 and jtDouble for an optional sign, digits, an optional fraction
// and an optional exponent; nothing for any other text.
std::optional<TCRJSONTag> NumberKindOf(std::string_view text);

}  // namespace xelvantis
