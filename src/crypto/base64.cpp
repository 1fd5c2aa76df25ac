/*
 * Converts bytes to Base64, Base64url and Base32 text and back with one encoder and one decoder,
 * both driven by a digit table built at compile time. The encoder shifts bytes into an accumulator
 * and takes off 6 or 5 bits per digit; the decoder does the reverse. Stream encoding treats its
 * chunks independently, while stream decoding keeps one decoder, whose leftover bits carry over
 * from chunk to chunk.
 */
#include "crypto/base64.h"

#include <array>
#include <bit>
#include <numeric>

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "runtime/streams/stream.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr char kPad = '=';
constexpr size_t kChunkSize = 65535;  // A multiple of 3, so that only the last chunk is padded.

// The digits of an encoding, and the way back from a character to its value.
struct TAlphabet {
  static constexpr int8_t kForeign = -1;

  // The digit count must be a power of two, as its trailing zeros give the bits per digit: 6 for
  // 64, 5 for 32.
  constexpr explicit TAlphabet(std::string_view digits)
      : Digits(digits), Bits(std::countr_zero(digits.size())) {
    Values.fill(kForeign);
    // A lower-case letter stands for its capital unless it is a digit of its own.
    for (size_t i = 0; i < digits.size(); ++i) Values[LowerCase(digits[i])] = i;
    // Runs second so that real digits win: in Base64 "a" first gets 0 from "A" and then its own
    // 26, while in Base32 it keeps 0.
    for (size_t i = 0; i < digits.size(); ++i) Values[digits[i]] = i;
  }

  std::string_view Digits;
  int Bits;
  std::array<int8_t, 256> Values{};
};

constexpr TAlphabet kBase64("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr TAlphabet kBase64Url("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
constexpr TAlphabet kBase32("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");

std::string EncodeUnpadded(const TAlphabet& alphabet, TByteView data) {
  const unsigned mask = alphabet.Digits.size() - 1;
  std::string text;
  text.reserve(data.size() * 8 / alphabet.Bits + 8);
  unsigned pending = 0;
  int pending_bits = 0;
  for (const uint8_t byte : data) {
    // Used bits are not cleared: they move up and out of the word, and the mask hides them.
    pending = pending << 8 | byte;
    for (pending_bits += 8; pending_bits >= alphabet.Bits;) {
      pending_bits -= alphabet.Bits;
      text += alphabet.Digits[pending >> pending_bits & mask];
    }
  }
  // Leftover bits become the high bits of a last digit: the single byte 0xFF leaves 11, which
  // becomes 110000, or 48, and the text is "/w".
  if (pending_bits > 0) text += alphabet.Digits[pending << (alphabet.Bits - pending_bits) & mask];
  return text;
}

std::string EncodePadded(const TAlphabet& alphabet, TByteView data) {
  // Digits per whole group: 4 for Base64, 8 for Base32.
  const size_t group = 8 / std::gcd(8, alphabet.Bits);
  std::string text = EncodeUnpadded(alphabet, data);
  text.resize((text.size() + group - 1) / group * group, kPad);
  return text;
}

// Decodes a text that may arrive in pieces cut anywhere.
class TDecoder {
 public:
  explicit TDecoder(const TAlphabet& alphabet) : alphabet_(alphabet) {}

  bool Finished() const { return finished_; }

  TBytes Decode(std::string_view text) {
    const size_t end = text.find(kPad);
    finished_ = end != std::string_view::npos;
    TBytes data;
    // The extra byte covers the up to 7 bits held over from the previous piece.
    data.reserve(text.size() * alphabet_.Bits / 8 + 1);
    for (const uint8_t character : text.substr(0, end)) {
      const int8_t value = alphabet_.Values[character];
      if (value == TAlphabet::kForeign) continue;
      pending_ = pending_ << alphabet_.Bits | value;
      pending_bits_ += alphabet_.Bits;
      // Bits short of a byte wait for the next piece and are dropped if none comes, like the last
      // four of "/w".
      if (pending_bits_ < 8) continue;
      pending_bits_ -= 8;
      data.push_back(pending_ >> pending_bits_);
    }
    return data;
  }

 private:
  const TAlphabet& alphabet_;
  unsigned pending_ = 0;
  int pending_bits_ = 0;
  bool finished_ = false;
};

void RequireDistinct(const TStream& source, const TStream& dest) {
  if (&source == &dest) throw Exception(ErrorMessage(seInvalidInputArgs));
}

// Fills `buffer` unless the stream ends first, and returns the part filled.
TByteView ReadChunk(TStream& source, TByteSpan buffer) {
  size_t filled = 0;
  // A read may deliver less than asked. Encoding a short chunk could put padding in the middle of
  // the text, so only the end of the stream may cut one short.
  while (filled < buffer.size()) {
    const size_t count = source.Read(buffer.subspan(filled));
    if (count == 0) break;
    filled += count;
  }
  return buffer.first(filled);
}

}  // namespace

std::string TBase64::Encode(TByteView data) { return EncodePadded(kBase64, data); }

TBytes TBase64::Decode(std::string_view text) { return TDecoder(kBase64).Decode(text); }

std::string TBase64::EncodeRange(TByteView data, size_t offset, size_t count) {
  return Encode(RangeOf(data, offset, count));
}

TBytes TBase64::DecodeRange(std::string_view text, size_t offset, size_t count) {
  return Decode(AsText(RangeOf(AsBytes(text), offset, count)));
}

void TBase64::EncodeStream(TStream& source, TStream& dest) {
  RequireDistinct(source, dest);
  TBytes buffer(kChunkSize);
  for (TByteView chunk; !(chunk = ReadChunk(source, buffer)).empty();)
    dest.WriteBuffer(AsBytes(Encode(chunk)));
}

void TBase64::DecodeStream(TStream& source, TStream& dest) {
  RequireDistinct(source, dest);
  TBytes buffer(kChunkSize);
  TDecoder decoder(kBase64);
  // The decoder is asked first, so no chunk is read after the one with the "=", though the source
  // may already stand beyond that character.
  for (TByteView chunk; !decoder.Finished() && !(chunk = ReadChunk(source, buffer)).empty();) {
    dest.WriteBuffer(decoder.Decode(AsText(chunk)));
  }
  dest.SetSize(dest.Position());
}

// TBase64::Decode does not read this form back in full, as it skips "-" and "_".
std::string Base64UrlEncode(TByteView data) { return EncodeUnpadded(kBase64Url, data); }

std::string TBase32::Encode(TByteView data) { return EncodePadded(kBase32, data); }

TBytes TBase32::Decode(std::string_view text) { return TDecoder(kBase32).Decode(text); }

std::string TBase32::EncodeRange(TByteView data, size_t offset, size_t count) {
  return Encode(RangeOf(data, offset, count));
}

TBytes TBase32::DecodeRange(std::string_view text, size_t offset, size_t count) {
  return Decode(AsText(RangeOf(AsBytes(text), offset, count)));
}

}  // namespace xelvantis
