#include "binding/client/exchange/client_text.h"

#include "binding/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/unicode.h"

namespace xelvantis {
namespace {

// `taken` is the start of a character that `rest` does not complete.
[[noreturn]] void RaiseIllFormed(std::string_view taken, std::string_view rest) {
  const auto lead = static_cast<uint8_t>(taken.front());
  if (lead < 0xC2 || lead > 0xF4) RaiseAssertionFailed(SUtf8OutOfRange);
  if (rest.empty()) RaiseAssertionFailed(SUtf8Incomplete);
  const size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  RaiseAssertionFailed(taken.size() + 1 == size ? SUtf8MalformedTrail : SUtf8OutOfRange);
}

std::optional<char32_t> TakeCharacter(std::string_view& text) {
  if (const std::optional<char32_t> character = TakeSurrogatePair(text)) return character;
  return TakeCodePoint(text);
}

}  // namespace

size_t TakeUtf16(std::string_view& source, TByteSpan dest) {
  const size_t limit = dest.size() / sizeof(char16_t);
  size_t count = 0;
  const auto put = [&](char32_t unit) {
    Store(&dest[sizeof(char16_t) * count++], static_cast<char16_t>(unit));
  };

  while (!source.empty() && count < limit) {
    if (const auto byte = static_cast<uint8_t>(source.front()); byte < 0x80) {
      put(byte);
      source.remove_prefix(1);
      continue;
    }
    std::string_view rest = source;
    const std::optional<char32_t> character = TakeCharacter(rest);
    if (!character) RaiseIllFormed(source.substr(0, source.size() - rest.size()), rest);
    if (*character <= 0xFFFF) {
      put(*character);
    } else if (count + 1 < limit) {
      put(0xD7C0 + (*character >> 10));
      put(0xDC00 + (*character & 0x3FF));
    } else {
      break;
    }
    source = rest;
  }
  return count;
}

size_t Utf8ToWs(std::string_view source, TByteSpan dest, bool add_terminator) {
  const size_t terminator = add_terminator ? sizeof(char16_t) : 0;
  if (dest.size() < terminator) return 0;
  source = source.substr(0, source.find('\0'));
  const size_t size = TakeUtf16(source, dest.first(dest.size() - terminator)) * sizeof(char16_t);
  if (add_terminator) Store(&dest[size], char16_t{});
  return size + terminator;
}

size_t Utf8ToAnsiBuf(std::string_view source, TByteSpan dest) {
  if (dest.empty()) return 0;
  const size_t size =
      AnsiToUtf8Buf(source.substr(0, source.find('\0')), dest.first(dest.size() - 1));
  dest[size] = 0;
  return size + 1;
}

size_t WideToUtf8Buf(std::u16string_view source, TByteSpan dest) {
  return AnsiToUtf8Buf(ToUtf8(source), dest);
}

size_t AnsiToUtf8Buf(std::string_view source, TByteSpan dest) {
  const std::string_view part = TruncateUtf8(source, dest.size());
  CopyBytes(AsBytes(part), dest.data());
  return part.size();
}

std::u16string ClientBytesToWideString(std::string_view bytes) {
  std::u16string text(bytes.size(), 0);
  text.resize(TakeUtf16(bytes, {reinterpret_cast<uint8_t*>(text.data()), 2 * text.size()}));
  return text;
}

std::string ToClientText(std::string_view text, bool utf8) {
  return ClientBytesToString(text, utf8);
}

std::string ClientBytesToString(std::string_view bytes, bool utf8) {
  return utf8 && !IsValidUtf8(bytes) ? ToUtf8(ToUtf16(bytes)) : std::string(bytes);
}

std::string ClientTextToString(const char* text, bool utf8) {
  return text ? ClientBytesToString(text, utf8) : std::string();
}

}  // namespace xelvantis
