#pragma once

#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

namespace xelvantis {

// Turns text (UTF-8 or UTF-16) into the bytes of an encoding and back. Nothing is refused: bytes
// that do not decode become U+FFFD, characters that do not encode "?". The instances are shared,
// live as long as the process and may be used from any thread.
class Encoding {
 public:
  static const Encoding& Default() { return UTF8(); }
  static const Encoding& UTF8();
  static const Encoding& Unicode();  // UTF-16, little-endian.
  static const Encoding& BigEndianUnicode();
  // Both convert in the language code page; ASCII does not keep text to seven bits.
  static const Encoding& ANSI();
  static const Encoding& ASCII();
  // Throws NotSupportedException for a code page that the system cannot convert.
  static const Encoding& GetEncoding(int code_page);

  static TBytes Convert(const Encoding& source, const Encoding& dest, TByteView bytes);
  // Converts `count` bytes from `index`; a range outside `bytes` throws EAssertionFailed.
  static TBytes Convert(const Encoding& source, const Encoding& dest, TByteView bytes, size_t index,
                        size_t count);

  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;
  virtual ~Encoding() = default;

  int CodePage() const { return code_page_; }
  bool IsSingleByte() const;

  virtual TBytes GetBytesOfString(std::string_view text) const;
  virtual TBytes GetBytesOfWideString(std::u16string_view text) const = 0;
  // Encode into `dest` and return the bytes written. When it is too short they write nothing and
  // throw "Invalid buffer length".
  size_t GetBytesOfStringRange(std::string_view text, TByteSpan dest) const;
  size_t GetBytesOfWideStringRange(std::u16string_view text, TByteSpan dest) const;

  virtual std::string GetStringOfBytes(TByteView bytes) const;
  virtual std::u16string GetWideStringOfBytes(TByteView bytes) const = 0;
  // A range outside `bytes` throws EAssertionFailed.
  std::string GetStringOfRange(TByteView bytes, size_t index, size_t count) const;
  std::u16string GetWideStringOfRange(TByteView bytes, size_t index, size_t count) const;

  std::string GetString(TByteView bytes) const { return GetStringOfBytes(bytes); }
  std::string GetStringRange(TByteView bytes, size_t index, size_t count) const {
    return GetStringOfRange(bytes, index, count);
  }

  // Bounds on the size of a conversion; characters are UTF-16 units.
  virtual size_t GetMaxByteCount(size_t char_count) const = 0;
  virtual size_t GetMaxCharCount(size_t byte_count) const { return byte_count; }

  // How many bytes at the end of `bytes` begin a character that is not complete yet.
  virtual size_t GetIncompleteTail(TByteView bytes) const = 0;

 protected:
  explicit Encoding(int code_page) : code_page_(code_page) {}

 private:
  int code_page_;
};

// Between the language code page and UTF-8.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace xelvantis
