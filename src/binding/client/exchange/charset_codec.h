#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace xelvantis {

// Turns the binding's UTF-8 text into the bytes of one of the server's character sets, and back.
// Each set reads and writes as the server's own table for it does: glibc's iconv does the work, and
// a short list of the set's own corrects it where the two disagree. Nothing is replaced: a
// character that the set cannot hold, and bytes that hold no character of it, are reported. The
// codecs live as long as the process and may be used from any thread.
class TCharsetCodec {
 public:
  // The codec of a set by the server's id for it. Null for the sets whose text is UTF-8 already
  // (UTF8, UNICODE_FSS), those that carry no set (NONE, OCTETS) and those that have none here.
  static const TCharsetCodec* Find(int charset_id);

  TCharsetCodec(const TCharsetCodec&) = delete;
  TCharsetCodec& operator=(const TCharsetCodec&) = delete;
  ~TCharsetCodec();

  // The server's name of the set, such as WIN1252.
  const char* Name() const { return name_; }
  // At most this many bytes of UTF-8 for each byte of the set.
  static constexpr size_t kMaxUtf8PerByte = 3;

  // Appends `text`, which is UTF-8, to `out` in this set. Answers the first character that the set
  // cannot hold, with `out` as it was, or nothing when all of it went.
  std::optional<char32_t> Encode(std::string_view text, std::string& out) const;
  // Appends `bytes` to `out` as UTF-8. Answers where the first bytes lie that hold no character,
  // with `out` as it was, or nothing when all of them decoded.
  std::optional<size_t> Decode(std::string_view bytes, std::string& out) const;
  // The same, but what cannot be converted throws, naming what holds the text: `holder` and
  // `name` begin the message, as "Parameter " and "NAME" or "The SQL text" and nothing do.
  void EncodeAll(std::string_view text, std::string& out, std::string_view holder,
                 std::string_view name = {}) const;
  void DecodeAll(std::string_view bytes, std::string& out, std::string_view holder,
                 std::string_view name = {}) const;
  // For names and messages: the bytes as UTF-8, or as they are when some hold no character.
  std::string DecodeOrKeep(std::string_view bytes) const;

  // Where the server's table differs from iconv's: the bytes of one character (one or two, as a
  // number) and what the server reads them as, 0 for nothing. Sorted by the bytes.
  struct TOverride {
    uint16_t Bytes;
    char32_t Character;
  };

  struct TDefinition;
  explicit TCharsetCodec(const TDefinition& definition);

 private:
  // Find without the answers kept: the codec made for the id, or null.
  static const TCharsetCodec* FindFirst(int charset_id);
  struct THandles;

  std::optional<char32_t> Override(uint32_t bytes) const;
  // The character at the front of `bytes`, taken off; nothing, with `bytes` untouched, when the
  // bytes there hold none.
  std::optional<char32_t> TakeCharacter(std::string_view& bytes) const;
  bool EncodeCharacter(char32_t character, std::string& out) const;

  const char* name_;
  bool single_byte_;
  // Whether the bytes below 0x80 are ASCII, and ASCII needs no table.
  bool ascii_ = true;
  std::span<const TOverride> overrides_;
  // What each byte reads as alone, 0xFFFFFFFF for nothing. A single-byte set decodes by it, and
  // any set the bytes below 0x80.
  char32_t table_[256] = {};
  std::unique_ptr<THandles> handles_;
};

// The bytes of a character as a message shows it: 'é' (U+00E9).
std::string DescribeCharacter(char32_t character);
// The same for bytes that hold none: 81 or 8F A0.
std::string DescribeBytes(std::string_view bytes);

}  // namespace xelvantis
