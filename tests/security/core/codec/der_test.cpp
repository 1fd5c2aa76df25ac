/*
 * Checks that the DER reader refuses malformed or non-canonical elements, and that identifiers,
 * times and signature numbers are read and written exactly. Most cases are short strings of tag,
 * length and contents. The last test covers the ASN.1 compiler and the SSH stream, where a number
 * with its top bit set must not turn negative.
 */
#include "security/core/codec/der.h"

#include "runtime/text/text.h"
#include "security/core/codec/asn1_compiler.h"
#include "security/core/codec/ssh_integers.h"
#include "security/core/fails_with.h"

namespace xelvantis {
namespace {

TBytes Hex(std::string_view text) { return TryFromHex(text).value(); }

TEST(Der, RefusesMalformedElements) {
  // Among these are a cut-off header, the indefinite length 80, lengths not in their shortest form
  // and one of nine bytes.
  for (const char* hex : {"", "30", "3001", "3080", "308100", "30817F", "3082007F",
                          "3084FFFFFFFF00", "3089010000000000000000", "1F0100"}) {
    EXPECT_FAILS_WITH(TDerReader(Hex(hex)).ReadAny(), seWrongDataFormat) << hex;
  }
  // In order: no contents, -128, a needless zero byte, 2^31 and a wrong tag.
  for (const char* hex : {"0200", "020180", "0202007F", "02050080000000", "040100"}) {
    EXPECT_FAILS_WITH(TDerReader(Hex(hex)).ReadSmallInteger(), seWrongDataFormat) << hex;
  }
  for (const char* hex : {"0600", "060181", "06032A8001"}) {
    EXPECT_FAILS_WITH(TDerReader(Hex(hex)).ReadOid(), seWrongDataFormat) << hex;
  }
  // The first content byte counts unused bits: it may not be missing, exceed 7, or be nonzero
  // without data.
  for (const char* hex : {"0300", "030101", "03020800"}) {
    EXPECT_FAILS_WITH(TDerReader(Hex(hex)).ReadNamedBits(), seWrongDataFormat) << hex;
  }
  EXPECT_FAILS_WITH(TDerReader::OverSequence(Hex("300000")), seWrongDataFormat);
}

TEST(Der, LimitsNesting) {
  TBytes nested;
  for (int i = 0; i < 200; ++i) nested = der::Encode(der::kSequence, {nested});
  TDerReader reader(nested);
  // Without a limit the loop would reach the empty innermost sequence and end without failing.
  EXPECT_FAILS_WITH(while (!reader.AtEnd()) reader = reader.Enter(), seWrongDataFormat);
}

TEST(Der, ReadsAndWritesObjectIdentifiers) {
  EXPECT_EQ(der::EncodeOid("1.2.840.113549"), Hex("06062A864886F70D"));
  // The first two arcs share one number: 2.999 becomes 2 * 40 + 999 = 1079.
  for (const char* text : {"0.0", "2.999.0.128.16384", "1.39.18446744073709551615"}) {
    EXPECT_EQ(TDerReader(der::EncodeOid(text)).ReadOid(), text);
  }
  // An arc of 2^64 + 3 must not wrap around to the identifier of a common name.
  EXPECT_EQ(TDerReader(Hex("060C550482808080808080808003")).ReadOid(),
            "2.5.4.18446744073709551619");
}

TEST(Der, ReadsTimes) {
  const auto read = [](std::string_view text) {
    const auto tag = text.size() == 13 ? der::kUtcTime : der::kGeneralizedTime;
    return TDerReader(der::Encode(tag, {AsBytes(text)})).ReadTime().time_since_epoch().count();
  };
  // Two-digit years from 50 up belong to the 1900s, those below to the 2000s.
  EXPECT_EQ(read("491231235959Z"), 2524607999);
  EXPECT_EQ(read("500101000000Z"), -631152000);
  EXPECT_EQ(read("99991231235959Z"), 253402300799);
  for (const char* text :
       {"230229000000Z", "230101240000Z", "2301010000+0Z", "2301010000000", "Z"}) {
    EXPECT_FAILS_WITH(read(text), seWrongDataFormat) << text;
  }
}

TEST(SignatureCodecs, KeepNumbersUnsigned) {
  TScASN1Compiler compiler;
  EXPECT_FAILS_WITH(compiler.Build(), seInternalError);
  compiler.Parse(asn1_EC_SIGN_DESC);
  compiler.GetValueByName("R")->SetAsBigInteger(Hex("000080"));
  // R loses its spare zeros but keeps one before 80. S, never set, is written as 0.
  EXPECT_EQ(compiler.Build(), Hex("300702020080020100"));
  EXPECT_FALSE(compiler.ParseBytes(asn1_EC_SIGN_DESC, Hex("3009020101020101020101")));
  EXPECT_EQ(compiler.GetValueByName("R"), nullptr);

  TSSH2DataStream stream;
  stream.WriteMPInt(Hex("80"));
  stream.WriteMPInt({});
  EXPECT_EQ(stream.ToBytes(), Hex("00000002008000000000"));
  // The length claims 4294967295 bytes where one is left.
  EXPECT_FAILS_WITH(TSSH2DataReader(Hex("FFFFFFFF00")).ReadBigInteger(), seUnexpectedEOP);
}

}  // namespace
}  // namespace xelvantis
