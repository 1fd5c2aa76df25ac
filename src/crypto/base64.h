#pragma once

#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

namespace xelvantis {

class TStream;

// Base64 (RFC 4648, section 4) with padding and without line breaks. Decoding never fails: it skips
// what is not in the alphabet, stops at the first "=" and accepts an unpadded end.
class TBase64 {
 public:
  static std::string Encode(TByteView data);
  static TBytes Decode(std::string_view text);
  static std::string EncodeRange(TByteView data, size_t offset, size_t count);
  static TBytes DecodeRange(std::string_view text, size_t offset, size_t count);

  // From the source's position to its end. The streams must be two different ones. Decoding cuts
  // `dest` off after what it wrote.
  static void EncodeStream(TStream& source, TStream& dest);
  static void DecodeStream(TStream& source, TStream& dest);
};

// Base64url (RFC 4648, section 5) without padding.
std::string Base64UrlEncode(TByteView data);

// Base32 (RFC 4648, section 6). It decodes as leniently as TBase64, and in either case.
class TBase32 {
 public:
  static std::string Encode(TByteView data);
  static TBytes Decode(std::string_view text);
  static std::string EncodeRange(TByteView data, size_t offset, size_t count);
  static TBytes DecodeRange(std::string_view text, size_t offset, size_t count);
};

}  // namespace xelvantis
