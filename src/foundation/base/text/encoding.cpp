/*
 * Converts text between UTF-8 or UTF-16 and the bytes of a code page, with UTF-16 as the meeting
 * point. The Unicode encodings are handled directly; other code pages go through iconv, with a
 * handle opened for each call so that a shared encoding holds no changing state. The base class
 * builds its range and cross-encoding functions on the virtual conversions that the subclasses
 * supply. Lookup by code page tries the fixed instances first and then a locked cache, which
 * creates an encoding when it is first asked for.
 */
#include "foundation/base/text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "foundation/base/errors.h"
#include "foundation/base/memory/buffers.h"
#include "foundation/base/memory/marshal.h"
#include "foundation/base/messages.h"
#include "foundation/base/text/code_page.h"
#include "foundation/base/text/utf8_buffers.h"
#include "runtime/text/text.h"
#include "runtime/threads/immortal.h"

namespace xelvantis {
namespace {

// Narrow text is UTF-8 already, so the string overrides copy the bytes and spare the trip through
// UTF-16 that the base class makes.
class UTF8Encoding : public Encoding {
 public:
  UTF8Encoding() : Encoding(kCodePageUtf8) {}

  TBytes GetBytesOfString(std::string_view text) const override { return ToBytes(text); }
  TBytes GetBytesOfWideString(std::u16string_view text) const override {
    return ToBytes(ToUtf8(text));
  }
  std::string GetStringOfBytes(TByteView bytes) const override {
    return std::string(AsText(bytes));
  }
  std::u16string GetWideStringOfBytes(TByteView bytes) const override {
    return ToUtf16(AsText(bytes));
  }
  // One UTF-16 unit takes at most three bytes. A surrogate pair takes four for its two units,
  // which is below the bound of six.
  size_t GetMaxByteCount(size_t char_count) const override { return 3 * char_count; }
  size_t GetIncompleteTail(TByteView bytes) const override {
    return GetIncompleteUtf8Tail(AsText(bytes));
  }
};

// UTF-16 in the byte order that its code page names.
class UnicodeEncoding : public Encoding {
 public:
  explicit UnicodeEncoding(int code_page = kCodePageUtf16) : Encoding(code_page) {}

  TBytes GetBytesOfWideString(std::u16string_view text) const override {
    TBytes bytes = ToBytes(AsBytes(text));
    if (IsBigEndian()) SwapBytesInPlace(bytes);
    return bytes;
  }
  std::u16string GetWideStringOfBytes(TByteView bytes) const override {
    std::u16string text = LoadUtf16(bytes);
    if (IsBigEndian()) std::transform(text.begin(), text.end(), text.begin(), ByteSwap<char16_t>);
    return text;
  }
  size_t GetMaxByteCount(size_t char_count) const override { return 2 * char_count; }
  size_t GetMaxCharCount(size_t byte_count) const override { return byte_count / 2; }
  size_t GetIncompleteTail(TByteView bytes) const override {
    const size_t odd = bytes.size() % 2;
    // Looks at the last whole unit, skipping an odd byte after it. With 5 bytes, odd is 1 and the
    // last 3 bytes start with that unit; if it is a high surrogate, all 3 wait for the other half,
    // otherwise just the odd one does.
    const bool ends_mid_pair =
        bytes.size() >= 2 && IsHighSurrogate(GetWideStringOfBytes(bytes.last(2 + odd)).front());
    return ends_mid_pair ? 2 + odd : odd;
  }

 private:
  bool IsBigEndian() const { return CodePage() == kCodePageUtf16BigEndian; }
};

class BigEndianUnicodeEncoding : public UnicodeEncoding {
 public:
  BigEndianUnicodeEncoding() : UnicodeEncoding(kCodePageUtf16BigEndian) {}
};

// The C library holds one lock of the process while it opens or closes any conversion, which a
// fork leaves taken in the child when another thread was doing so. Ours is held around the same
// calls, and a fork waits until it is free.
struct TIconvLock {
  TIconvLock() { TakeAtEachFork(Mutex); }

  std::mutex Mutex;
};

// One conversion by the C library. Its state is not for sharing, so each call makes its own.
class TIconv {
 public:
  TIconv(const std::string& from, const std::string& to) : handle_(Open(to, from)) {}
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  ~TIconv() {
    // A handle that failed to open must not be passed to iconv_close.
    if (!IsOpen()) return;
    const std::lock_guard lock(Immortal<TIconvLock>().Mutex);
    iconv_close(handle_);
  }

  // iconv_open reports failure with -1 cast to the handle type, not with null.
  bool IsOpen() const { return reinterpret_cast<intptr_t>(handle_) != -1; }

  // Converts as much of `input` as it can and takes that off. Returns 0 at its end, EILSEQ at a
  // character that does not convert and EINVAL at an incomplete one.
  int Convert(TByteView& input) {
    // An empty view may have a null data pointer, which iconv would take as a request to reset its
    // state.
    if (input.empty()) return 0;
    char* next = const_cast<char*>(AsText(input).data());
    size_t remaining = input.size();
    const int error = Run(&next, &remaining);
    // iconv has lowered the count to what it did not convert, so the input now starts at the
    // character that stopped it.
    input = input.last(remaining);
    return error;
  }

  void Put(TByteView bytes) { Append(output_, bytes); }

  // Ends any shift state and returns everything converted.
  TBytes Finish() {
    // A null input makes iconv write the sequence that returns to the initial shift state, which
    // an encoding such as ISO-2022-JP needs at the end of its text.
    Run(nullptr, nullptr);
    return std::move(output_);
  }

 private:
  int Run(char** input, size_t* remaining) {
    Require(IsOpen());
    for (;;) {
      char block[4096];
      char* end = block;
      size_t room = sizeof(block);
      const bool failed = iconv(handle_, input, remaining, &end, &room) == static_cast<size_t>(-1);
      // errno is read at once, before appending the output can change it.
      const int error = failed ? errno : 0;
      // What was converted before an error is valid output, so it is kept in either case.
      Put(AsBytes(std::string_view(block, end)));
      // E2BIG means that the block is full, not that the input is bad. iconv has advanced the
      // input, so the next round goes on from there with an empty block.
      if (error != E2BIG) return error;
    }
  }

  static iconv_t Open(const std::string& to, const std::string& from) {
    const std::lock_guard lock(Immortal<TIconvLock>().Mutex);
    return iconv_open(to.c_str(), from.c_str());
  }

  iconv_t handle_;
  TBytes output_;
};

struct TCharset {
  int CodePage;
  const char* Name;
  // Counted for one UTF-16 unit. ISO-2022-JP, for example, may need a three-byte escape, two bytes
  // for the character and three to switch back, which makes 8.
  size_t MaxBytesPerChar;
};

// The code pages that are not single-byte or that iconv does not know as "CP" and the number. The
// sizes allow for shift sequences.
constexpr TCharset kCharsets[] = {
    {37, "IBM037", 1},          {932, "CP932", 2},         {936, "CP936", 2},
    {949, "CP949", 2},          {950, "CP950", 2},         {1255, "CP1255", 3},
    {1258, "CP1258", 2},        {1361, "JOHAB", 2},        {10000, "MACINTOSH", 1},
    {12000, "UTF-32LE", 4},     {12001, "UTF-32BE", 4},    {20866, "KOI8-R", 1},
    {20932, "EUC-JP", 3},       {20936, "GB2312", 2},      {21866, "KOI8-U", 1},
    {28591, "ISO-8859-1", 1},   {28592, "ISO-8859-2", 1},  {28593, "ISO-8859-3", 1},
    {28594, "ISO-8859-4", 1},   {28595, "ISO-8859-5", 1},  {28596, "ISO-8859-6", 1},
    {28597, "ISO-8859-7", 1},   {28598, "ISO-8859-8", 1},  {28599, "ISO-8859-9", 1},
    {28603, "ISO-8859-13", 1},  {28605, "ISO-8859-15", 1}, {50220, "ISO-2022-JP", 8},
    {51932, "EUC-JP", 3},       {51949, "EUC-KR", 2},      {54936, "GB18030", 4},
    {kCodePageUtf7, "UTF-7", 5}};

class CodePageEncoding : public Encoding {
 public:
  // A code page that the table lacks keeps the name "CP" plus its number and counts as one byte
  // per character, as 1251 does with "CP1251".
  explicit CodePageEncoding(int code_page) : Encoding(code_page), name_(Format("CP%d", code_page)) {
    for (const TCharset& charset : kCharsets) {
      if (charset.CodePage != code_page) continue;
      name_ = charset.Name;
      max_bytes_per_char_ = charset.MaxBytesPerChar;
    }
    // Opens a conversion as a trial, so that an unknown code page fails here and not at its first
    // use.
    if (!TIconv(name_, kUtf16).IsOpen()) {
      throw NotSupportedException(Format(kCodePageNotSupported, code_page));
    }
  }

  TBytes GetBytesOfWideString(std::u16string_view text) const override {
    TIconv encoder(kUtf16, name_);
    // The encoder sees bytes while the text is counted in units, so the two are brought into step
    // after each stop. If the second of three units fails, 4 bytes remain, and 3 - 4 / 2 = 1 unit
    // is dropped as done.
    for (TByteView rest = AsBytes(text); encoder.Convert(rest) != 0; rest = AsBytes(text)) {
      text.remove_prefix(text.size() - rest.size() / sizeof(char16_t));
      // Drops the whole code point, so a surrogate pair that cannot be encoded yields one "?" and
      // not two.
      TakeCodePoint(text);
      TByteView substitute = AsBytes(u"?");
      // The substitute is encoded like other text, because its bytes depend on the code page and
      // on the current shift state.
      encoder.Convert(substitute);
    }
    return encoder.Finish();
  }

  std::u16string GetWideStringOfBytes(TByteView bytes) const override {
    TIconv decoder(name_, kUtf16);
    while (decoder.Convert(bytes) != 0) {
      // The output is UTF-16 already, so the replacement character is appended without passing
      // through the decoder.
      decoder.Put(AsBytes(u"\uFFFD"));
      // Decoding resumes one byte further on, so a valid character right after a bad byte is still
      // found. Each round also shortens the input unless it is empty, which ends the loop.
      SkipByte(bytes);
    }
    return LoadUtf16(decoder.Finish());
  }

  size_t GetMaxByteCount(size_t char_count) const override {
    return max_bytes_per_char_ * char_count;
  }

  size_t GetIncompleteTail(TByteView bytes) const override {
    if (max_bytes_per_char_ == 1) return 0;
    TIconv decoder(name_, kUtf16);
    while (decoder.Convert(bytes) == EILSEQ) SkipByte(bytes);
    // The loop above stops at the end of the input, with nothing left, or at an incomplete
    // character, with its bytes left. In code page 936 the bytes 41 81 leave 1, as 81 is a lead
    // byte.
    return bytes.size();
  }

 private:
  static constexpr char kUtf16[] = "UTF-16LE";

  // Some decoders report a bad character only after they have consumed it.
  static void SkipByte(TByteView& bytes) { bytes = bytes.subspan(bytes.empty() ? 0 : 1); }

  std::string name_;
  size_t max_bytes_per_char_ = 1;
};

class ANSIEncoding : public CodePageEncoding {
 public:
  // The environment is read when the instance is made, so a later change of LANG does not alter
  // it.
  ANSIEncoding() : CodePageEncoding(GetAnsiCodePage()) {}
};

// CodePage() here reports the language code page and not 20127.
class ASCIIEncoding : public ANSIEncoding {};

struct TEncodingCache {
  TEncodingCache() { TakeAtEachFork(Mutex); }

  std::mutex Mutex;
  // Callers keep references to the values after the lock is released. A map never moves its nodes,
  // so later insertions leave those references valid; a container that relocates its elements
  // would not do.
  std::map<int, CodePageEncoding> ByCodePage;
};

size_t CopyEncoded(TByteView bytes, TByteSpan dest) {
  // Checked before copying, so a destination that is too short stays untouched.
  if (bytes.size() > dest.size()) throw Exception(kInvalidBufferLength);
  CopyBytes(bytes, dest.data());
  return bytes.size();
}

}  // namespace

const Encoding& Encoding::UTF8() { return Immortal<UTF8Encoding>(); }
const Encoding& Encoding::Unicode() { return Immortal<UnicodeEncoding>(); }
const Encoding& Encoding::BigEndianUnicode() { return Immortal<BigEndianUnicodeEncoding>(); }
const Encoding& Encoding::ANSI() { return Immortal<ANSIEncoding>(); }
const Encoding& Encoding::ASCII() { return Immortal<ASCIIEncoding>(); }

const Encoding& Encoding::GetEncoding(int code_page) {
  if (code_page == kCodePageUtf8) return UTF8();
  if (code_page == kCodePageUtf16) return Unicode();
  if (code_page == kCodePageUtf16BigEndian) return BigEndianUnicode();
  if (code_page == kCodePageAscii) return ASCII();
  // Comes before the cache, so that the language code page does not get a second instance. Convert
  // compares addresses and would then miss that both sides are the same.
  if (code_page == ANSI().CodePage()) return ANSI();

  auto& cache = Immortal<TEncodingCache>();
  const std::lock_guard lock(cache.Mutex);
  // The first argument is the key and the second goes to the constructor, which runs just when the
  // key is new. If it throws, nothing is stored, and the next request tries again.
  return cache.ByCodePage.try_emplace(code_page, code_page).first->second;
}

TBytes Encoding::Convert(const Encoding& source, const Encoding& dest, TByteView bytes) {
  // With the same encoding on both sides the bytes are copied as they are, so even those that do
  // not decode survive. A real conversion would replace them.
  return &source == &dest ? ToBytes(bytes)
                          : dest.GetBytesOfWideString(source.GetWideStringOfBytes(bytes));
}

TBytes Encoding::Convert(const Encoding& source, const Encoding& dest, TByteView bytes,
                         size_t index, size_t count) {
  return Convert(source, dest, Buffer::Range(bytes, index, count));
}

bool Encoding::IsSingleByte() const {
  return code_page_ != kCodePageUtf16 && code_page_ != kCodePageUtf16BigEndian &&
         code_page_ != kCodePageUtf7 && code_page_ != kCodePageUtf8;
}

TBytes Encoding::GetBytesOfString(std::string_view text) const {
  return GetBytesOfWideString(ToUtf16(text));
}

size_t Encoding::GetBytesOfStringRange(std::string_view text, TByteSpan dest) const {
  return CopyEncoded(GetBytesOfString(text), dest);
}

size_t Encoding::GetBytesOfWideStringRange(std::u16string_view text, TByteSpan dest) const {
  return CopyEncoded(GetBytesOfWideString(text), dest);
}

std::string Encoding::GetStringOfBytes(TByteView bytes) const {
  return ToUtf8(GetWideStringOfBytes(bytes));
}

std::string Encoding::GetStringOfRange(TByteView bytes, size_t index, size_t count) const {
  return GetStringOfBytes(Buffer::Range(bytes, index, count));
}

std::u16string Encoding::GetWideStringOfRange(TByteView bytes, size_t index, size_t count) const {
  return GetWideStringOfBytes(Buffer::Range(bytes, index, count));
}

std::string AnsiToUtf8(std::string_view text) { return Encoding::ANSI().GetString(AsBytes(text)); }

std::string Utf8ToAnsi(std::string_view text) {
  return std::string(AsText(Encoding::ANSI().GetBytesOfString(text)));
}

}  // namespace xelvantis
