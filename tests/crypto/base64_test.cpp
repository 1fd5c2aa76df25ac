/*
 * Checks the Base64 and Base32 codecs against fixed pairs in both directions, then against text
 * broken up by foreign characters. Whole values and ranges, given as an offset and a count, go
 * through the in-memory calls. The stream test takes the in-memory encoder as its reference and
 * feeds the encoded text back through the decoder.
 */
#include "crypto/base64.h"

#include "crypto/vectors.h"
#include "runtime/errors/exception.h"
#include "runtime/streams/stream.h"
#include "runtime/text/text.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

TEST(BaseEncodings, MatchRfc4648) {
  const std::string cases[][3] = {
      {"", "", ""},
      {"f", "Zg==", "MY======"},
      {"fo", "Zm8=", "MZXQ===="},
      {"foo", "Zm9v", "MZXW6==="},
      {"foob", "Zm9vYg==", "MZXW6YQ="},
      {"fooba", "Zm9vYmE=", "MZXW6YTB"},
      {"foobar", "Zm9vYmFy", "MZXW6YTBOI======"},
      {"\xfb\xff", "+/8=", "7P7Q===="},
  };
  for (const auto& [data, base64, base32] : cases) {
    EXPECT_EQ(TBase64::Encode(AsBytes(data)), base64);
    EXPECT_EQ(TBase32::Encode(AsBytes(data)), base32);
    EXPECT_EQ(TBase64::Decode(base64), ToBytes(data));
    EXPECT_EQ(TBase32::Decode(base32), ToBytes(data));
    EXPECT_EQ(TBase32::Decode(LowerCase(base32)), ToBytes(data));
  }
  EXPECT_EQ(TBase64::EncodeRange(AsBytes("a foot"), 2, 3), "Zm9v");
  EXPECT_EQ(TBase64::DecodeRange("AZm9vYg", 1, 4), ToBytes("foo"));
  EXPECT_EQ(TBase32::EncodeRange(AsBytes("a foot"), 2, 3), "MZXW6===");
  EXPECT_EQ(TBase32::DecodeRange("AMZXQ====", 1, 8), ToBytes("fo"));
  EXPECT_EQ(Base64UrlEncode(AsBytes("\xfb\xff")), "-_8");
}

TEST(BaseEncodings, DecodingSkipsForeignCharactersAndStopsAtThePad) {
  // The dash is skipped as well, so the URL alphabet is not read here, and the closing Yg gives
  // its byte without a pad.
  EXPECT_EQ(TBase64::Decode(" Zm\r\n9\xc3\xa9v-Yg"), ToBytes("foob"));
  EXPECT_EQ(TBase64::Decode("Zm9v=YmFy"), ToBytes("foo"));
  EXPECT_EQ(TBase32::Decode("MZ XW-018 6=YTB"), ToBytes("foo"));
}

TEST(BaseEncodings, StreamsCarryGroupsAcrossChunksAndLongRunsOfForeignBytes) {
  const TBytes data = SampleBytes(140'000);
  TMemoryStream source(data), encoded;
  TBase64::EncodeStream(source, encoded);
  std::string text(AsText(encoded.Bytes()));
  EXPECT_EQ(text, TBase64::Encode(data));

  // The newlines part the first group after its second character.
  text.insert(2, 140'000, '\n');
  // 140,000 bytes leave a last group of two, so the text ends in one pad and the As after it must
  // add nothing. The output stream starts out longer than the result and must be cut to it.
  TMemoryStream padded(ToBytes(text + std::string(70'000, 'A'))), decoded(TBytes(200'000));
  TBase64::DecodeStream(padded, decoded);
  EXPECT_EQ(decoded.Bytes(), data);
  EXPECT_RAISES(TBase64::DecodeStream(source, source), Exception, "Invalid input arguments");
}

}  // namespace
}  // namespace xelvantis::test
