#include "foundation/base/memory/buffers.h"

#include <algorithm>

#include "foundation/base/memory/marshal.h"
#include "foundation/base/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/collation.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

template <class Char>
size_t TrimmedLength(const void* text, size_t length) {
  for (; length > 0; --length) {
    const Char c = Load<Char>(static_cast<const char*>(text) + (length - 1) * sizeof(Char));
    if (c != ' ' && c != 0) break;
  }
  return length;
}

template <class Char>
size_t TrimInPlace(void* text, size_t length) {
  length = TrimmedLength<Char>(text, length);
  Store(static_cast<char*>(text) + length * sizeof(Char), Char{});
  return length;
}

template <class Char>
void WriteHex(TByteView bytes, void* text) {
  auto* next = static_cast<char*>(text);
  for (const uint8_t byte : bytes) {
    const Char pair[] = {static_cast<Char>(HexDigit(byte >> 4)), static_cast<Char>(HexDigit(byte))};
    std::memcpy(next, pair, sizeof(pair));
    next += sizeof(pair);
  }
}

template <class View>
size_t ReadHex(View text, TByteSpan bytes) {
  size_t count = 0;
  for (; count < std::min(bytes.size(), text.size() / 2); ++count) {
    const auto byte = HexPairValue(text[2 * count], text[2 * count + 1]);
    if (!byte) break;
    bytes[count] = *byte;
  }
  return count;
}

}  // namespace

size_t WideStrLen(const void* text) {
  ptrdiff_t size = 0;
  while (text && Marshal::Read<char16_t>(text, size) != 0) size += sizeof(char16_t);
  return size / sizeof(char16_t);
}

std::string_view TrimTrailingToString(std::string_view text) {
  return text.substr(0, TrimmedLength<char>(text.data(), text.size()));
}

std::u16string_view TrimTrailingToWideString(std::u16string_view text) {
  return text.substr(0, TrimmedLength<char16_t>(text.data(), text.size()));
}

size_t TrimTrailing(void* text, size_t length) { return TrimInPlace<char>(text, length); }
size_t TrimTrailingWide(void* text, size_t length) { return TrimInPlace<char16_t>(text, length); }

int CompareWideBuffers(const void* a, const void* b, size_t count) {
  return CompareWideStr(Marshal::PtrToStringUni(a, count), Marshal::PtrToStringUni(b, count));
}

int CompareWideBuffersIgnoreCase(const void* a, const void* b, size_t count) {
  return CompareWideStrIgnoreCase(Marshal::PtrToStringUni(a, count),
                                  Marshal::PtrToStringUni(b, count));
}

void SwapBytesInPlace(TByteSpan bytes) { SwapBytesCopy(bytes, bytes.data()); }

void SwapBytesCopy(TByteView source, void* dest) {
  for (size_t i = 0; i + 1 < source.size(); i += 2) {
    Store(static_cast<uint8_t*>(dest) + i, LoadBE<uint16_t>(&source[i]));
  }
}

void BinToHexA(TByteView bytes, void* text) { WriteHex<char>(bytes, text); }
void BinToHexW(TByteView bytes, void* text) { WriteHex<char16_t>(bytes, text); }
size_t HexToBinA(std::string_view text, TByteSpan bytes) { return ReadHex(text, bytes); }
size_t HexToBinW(std::u16string_view text, TByteSpan bytes) { return ReadHex(text, bytes); }

std::string BytesToHex(TByteView bytes) { return LowerCase(ToHex(bytes)); }

std::string BytesToHexWithSeparator(TByteView bytes, std::string_view separator) {
  if (separator.empty()) throw Exception(kInvalidInputArguments);
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += separator.front();
    text += BytesToHex(bytes.subspan(i, 1));
  }
  return text;
}

TBytes HexToBytes(std::string_view text) {
  auto bytes = TryFromHex(PadLeft(text, text.size() + text.size() % 2, '0'));
  if (!bytes) throw Exception(kInvalidInputArguments);
  return std::move(*bytes);
}

}  // namespace xelvantis
