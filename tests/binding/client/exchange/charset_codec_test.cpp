// The conversions between UTF-8 and the server's character sets, apart from the server, which the
// Python tests hold them to set by set.

#include <gmock/gmock.h>

#include "binding/client/exchange/charset_codec.h"
#include "runtime/errors/exception.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using namespace std::string_view_literals;

const TCharsetCodec& Codec(int charset_id) {
  const TCharsetCodec* codec = TCharsetCodec::Find(charset_id);
  if (!codec) throw std::logic_error("no codec");
  return *codec;
}

constexpr int kWin1252 = 53;
constexpr int kSjis = 5;
constexpr int kGb18030 = 69;

TEST(CharsetCodec, LeavesUtf8AndBytesAlone) {
  for (const int id : {0, 1, 3, 4, 7, 1000}) EXPECT_EQ(TCharsetCodec::Find(id), nullptr) << id;
  EXPECT_EQ(&Codec(kWin1252), &Codec(kWin1252));
  EXPECT_STREQ(Codec(kWin1252).Name(), "WIN1252");
}

TEST(CharsetCodec, ConvertsBothWaysAndAppends) {
  const struct {
    int Id;
    std::string_view Text;
    std::string_view Bytes;
  } cases[] = {
      {kWin1252, "a\0é€ü"sv, "a\0\xE9\x80\xFC"sv},
      // The server's Shift JIS has the yen sign at 0x5C, and the backslash among the pairs.
      {kSjis, "日本ｱ¥\\", "\x93\xFA\x96\x7B\xB1\x5C\x81\x5F"},
      {kGb18030, "é😀", "\xA8\xA6\x94\x39\xFC\x36"},
  };
  for (const auto& c : cases) {
    std::string bytes = "<";
    EXPECT_EQ(Codec(c.Id).Encode(c.Text, bytes), std::nullopt);
    EXPECT_EQ(bytes, "<" + std::string(c.Bytes));
    std::string text = "<";
    EXPECT_EQ(Codec(c.Id).Decode(c.Bytes, text), std::nullopt);
    EXPECT_EQ(text, "<" + std::string(c.Text));
  }
}

// The server reads 0x815F as a backslash, so the full-width one has no bytes of its own.
TEST(CharsetCodec, RefusesWhatTheSetCannotHoldAndKeepsWhatWasThere) {
  std::string out = "kept";
  EXPECT_EQ(Codec(kWin1252).Encode("aé日", out), U'日');
  EXPECT_EQ(Codec(kSjis).Encode("a＼", out), U'＼');
  EXPECT_EQ(Codec(kWin1252).Encode("\xC3", out), U'\uFFFD');
  EXPECT_EQ(Codec(kWin1252).Decode("ab\x81", out), 2U);
  EXPECT_EQ(Codec(kSjis).Decode("a\x81\x7F", out), 1U);
  EXPECT_EQ(out, "kept");

  EXPECT_RAISES(Codec(kWin1252).EncodeAll("日", out, "Parameter ", "P"), Exception,
                "Parameter P holds the character '日' (U+65E5), which character set WIN1252 "
                "cannot hold");
  EXPECT_RAISES(Codec(kSjis).DecodeAll("a\x81\x7F", out, "Column ", "C"), Exception,
                "Column C holds the bytes 81 7F, which are no character of character set "
                "SJIS_0208");
  EXPECT_EQ(Codec(kWin1252).DecodeOrKeep("\xE9\x81"), "\xE9\x81");
  EXPECT_EQ(Codec(kWin1252).DecodeOrKeep("\xE9"), "é");
}

}  // namespace
}  // namespace xelvantis
