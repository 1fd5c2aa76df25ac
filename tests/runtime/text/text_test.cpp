/*
 * Checks text formatting, ASCII and Unicode conversion, collation, GUIDs and byte helpers against
 * literal results. The UTF-8 checks also hold several ways of reading the same bytes against each
 * other: one-shot validation is compared with decoding code point by code point, and validation in
 * pieces with the one-shot answer. Ill-formed input is expected to give false or a replacement
 * character, and to leave the text around it intact.
 */
#include "runtime/text/text.h"

#include <gmock/gmock.h>

#include "runtime/text/collation.h"
#include "runtime/text/guid.h"

namespace xelvantis {
namespace {

using ::testing::ElementsAre;

TEST(Format, FillsPlacesByTheArgumentsOwnTypes) {
  EXPECT_EQ(Format("%s=%d, 100%%", std::string("n"), INT64_MIN), "n=-9223372036854775808, 100%");
  EXPECT_EQ(Format("%d %s", UINT64_MAX, 'c'), "18446744073709551615 c");
  // A negative number shows the bits of its own type: -2 as an int32_t gives eight digits, not the
  // sixteen of a 64-bit value.
  EXPECT_EQ(Format("%.2x %.8x %X", uint8_t{10}, int32_t{-2}, 255), "0A FFFFFFFE FF");
  // The star takes its precision from the arguments, so 3 is used up before 7 is written. For -7
  // the three digits are counted without the sign.
  EXPECT_EQ(Format("%.*d|%4d|%-4s|%.3d", 3, 7, 7, "ab", -7), "007|   7|ab  |-007");
  // An explicit index also moves the running one: after place 0, the plain place takes argument 1,
  // "b".
  EXPECT_EQ(Format("%1:s %0:s %s", "a", "b"), "b a b");
  EXPECT_EQ(Format("%.*f", 2, 1.005e3), "1005.00");
}

TEST(Format, LeavesPlacesItCannotFill) {
  // The "%d" that comes from the argument is copied and not scanned again. The second place finds
  // no argument left and stays as written, as does the lone percent sign.
  EXPECT_EQ(Format("%s %d %", "%d"), "%d %d %");
  EXPECT_EQ(Format("%q %7:s %.", 1), "%q %7:s %.");
}

TEST(Text, FoldsAndTrimsOnlyAscii) {
  EXPECT_TRUE(SameText("Straße", "STRAße"));
  EXPECT_FALSE(SameText("é", "É"));
  // The underscore is 0x5F, so it sorts after "a" only because letters fold to upper case, 0x41.
  // Folding to lower case, 0x61, would turn the sign round.
  EXPECT_EQ(CompareText("_", "a"), 1);
  EXPECT_EQ(CompareText("ab", "ABC"), -1);
  EXPECT_EQ(FindText("a Where", "WHERE"), 2);
  EXPECT_EQ(Trim("\t é \r\n"), "é");
}

TEST(Text, SplitsJoinsAndQuotes) {
  // Three separators give four pieces, empty ones included, whereas a line break at the end of the
  // text below adds no empty last line.
  EXPECT_THAT(Split(",a,,", ','), ElementsAre("", "a", "", ""));
  EXPECT_THAT(SplitLines("a\r\n\nb\rc\n"), ElementsAre("a", "", "b", "c"));
  EXPECT_EQ(Join({"", "a", "b"}, ", "), ", a, b");
  EXPECT_EQ(QuotedStr("O'Brien'"), "'O''Brien'''");
}

TEST(Unicode, ConvertsTheExamplesOfTheRfcs) {
  // Code points above U+FFFF need two UTF-16 units. U+233B4 less 0x10000 is 0x133B4; its upper
  // bits, 0x4C, give D84C and its lower ten, 0x3B4, give DFB4.
  const std::pair<std::string_view, std::u16string_view> cases[] = {
      {"\x41\xE2\x89\xA2\xCE\x91\x2E", u"\x0041\x2262\x0391\x002E"},
      {"\xEF\xBB\xBF\xF0\xA3\x8E\xB4", u"\xFEFF\xD84C\xDFB4"},
      {"\xF0\x92\x8D\x85=Ra", u"\xD808\xDF45=Ra"},
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"}};
  for (const auto& [narrow, wide] : cases) {
    EXPECT_EQ(ToUtf16(narrow), wide);
    EXPECT_EQ(ToUtf8(wide), narrow);
  }
}

TEST(Unicode, ReplacesIllFormedSequencesAndKeepsWhatFollows) {
  // In turn: two overlong forms, a surrogate, a value above U+10FFFF and a character that breaks
  // off.
  for (const char* bad :
       {"\xC0\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(IsValidUtf8(bad));
  }
  // The two bytes of an unfinished character become one replacement, not two, and the "z" that
  // broke it off is kept.
  EXPECT_EQ(ToUtf16("\xE2\x82z\xF0\x9F"), u"\uFFFDz\uFFFD");
  EXPECT_EQ(ToUtf8(u"\xD800z\xDC00"), "\uFFFDz\uFFFD");
}

// IsValidUtf8 decides as decoding one code point after another does, on every sequence of two
// bytes and on those of three and four whose later bytes stand at the edges of the ranges, each
// alone and behind ASCII that ends within eight bytes.
TEST(Unicode, ValidatesUtf8AsItDecodes) {
  const auto decodes = [](std::string_view text) {
    while (!text.empty()) {
      if (!TakeCodePoint(text)) return false;
    }
    return true;
  };
  const auto check = [&](std::string_view bytes) {
    for (const std::string_view before : {"", "abcde"}) {
      const std::string text = std::string(before) + std::string(bytes) + "xyz";
      if (IsValidUtf8(text) != decodes(text)) return false;
    }
    return true;
  };
  constexpr unsigned char kEdges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  size_t disagreements = 0;
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      const char pair[] = {static_cast<char>(first), static_cast<char>(second)};
      disagreements += !check({pair, 2});
      for (const unsigned char third : kEdges) {
        const char triple[] = {pair[0], pair[1], static_cast<char>(third)};
        // With an ASCII first byte the other two form a pair that the loop above tries anyway, so
        // those triples are skipped.
        disagreements += first >= 0x80 && !check({triple, 3});
      }
    }
  }
  for (unsigned lead = 0xF0; lead < 0x100; ++lead) {
    for (const unsigned char second : kEdges) {
      for (const unsigned char third : kEdges) {
        for (const unsigned char fourth : kEdges) {
          const char quad[] = {static_cast<char>(lead), static_cast<char>(second),
                               static_cast<char>(third), static_cast<char>(fourth)};
          disagreements += !check({quad, 4});
        }
      }
    }
  }
  EXPECT_EQ(disagreements, 0U);
}

// However the text is cut into pieces, the validator agrees with IsValidUtf8 on the whole.
TEST(Unicode, ValidatesUtf8ThatComesInPieces) {
  for (const std::string text :
       {"plain ASCII, long enough for eight at a time", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
        "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\xC0\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "a\x80", "ab\xE2\x82", "\xE2\x82z",
        "0123456789\xFFz0123456789"}) {
    const bool valid = IsValidUtf8(text);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      TUtf8Validator validator;
      const bool fed = validator.Feed(text.substr(0, cut)) && validator.Feed(text.substr(cut));
      // Feed accepts a text that stops inside a character, since more may follow; AtBoundary is
      // what tells "ab\xE2\x82" from a complete text.
      EXPECT_EQ(fed && validator.AtBoundary(), valid) << text << " cut at " << cut;
    }
  }
  TUtf8Validator validator;
  EXPECT_TRUE(validator.Feed("\xE2\x82"));
  EXPECT_FALSE(validator.AtBoundary());
  // 0xAC completes the character begun above, then 0xFF fails. The failure sticks: neither a good
  // "a" nor the boundary check may succeed afterwards.
  EXPECT_FALSE(validator.Feed("\xACz\xFF") || validator.Feed("a") || validator.AtBoundary());
}

TEST(Unicode, TruncatesBetweenCharacters) {
  // The emoji takes four bytes after the "a", five in all, so a limit of 4 drops it whole.
  EXPECT_EQ(TruncateUtf8("a😀", 4), "a");
  EXPECT_EQ(TruncateUtf8("é€", 2), "é");
  EXPECT_EQ(TruncateUtf16(u"a😀", 2), u"a");
}

TEST(Unicode, FindsANonAsciiByteAtAnyPlace) {
  for (size_t length = 0; length <= 20; ++length) {
    std::string text(length, 'a');
    EXPECT_TRUE(IsAscii(text)) << length;
    for (size_t at = 0; at < length; ++at) {
      for (const char high : {'\x80', '\xFF'}) {
        text[at] = high;
        EXPECT_FALSE(IsAscii(text)) << length << " " << at;
        EXPECT_TRUE(IsAscii(std::string_view(text).substr(0, at))) << length << " " << at;
        // Leaves the highest ASCII value behind, so the prefixes checked later consist of bytes
        // just below the limit.
        text[at] = '\x7F';
      }
    }
  }
}

TEST(Unicode, MapsCaseBeyondAscii) {
  EXPECT_EQ(UnicodeUpperCase("éя\xFFi"), "ÉЯ\xFFI");
  EXPECT_EQ(UnicodeLowerCase(u"Σ𐐀"), u"σ𐐨");
}

TEST(Collation, EquatesOnlyTextsThatDifferInCase) {
  EXPECT_EQ(CompareStrIgnoreCase("Ärger", "äRGER"), 0);
  EXPECT_NE(CompareStr("Ärger", "ärger"), 0);
  EXPECT_EQ(CompareWideStrIgnoreCase(u"apple", u"BANANA"), -1);
  EXPECT_EQ(CompareWideStr(u"abc", u"ab"), 1);
  // Neither byte is valid UTF-8, yet they must stay distinct and not both count as one replacement
  // character.
  EXPECT_NE(CompareStr("\xFE", "\xFF"), 0);
}

TEST(Guid, ReadsAndWritesTheBracedForm) {
  const auto guid = TryStrToGUID("{00112233-4455-6677-8899-aabbccddeeff}");
  ASSERT_TRUE(guid);
  // In memory the first three fields are little-endian, so 00112233 begins with 33, while the last
  // eight bytes keep their written order.
  EXPECT_EQ(ToHex(std::bit_cast<std::array<uint8_t, 16>>(*guid)),
            "33221100554477668899AABBCCDDEEFF");
  EXPECT_EQ(GUIDToStringEx(*guid, false), "00112233-4455-6677-8899-AABBCCDDEEFF");
  for (const char* bad :
       {"", "00112233-4455-6677-8899-aabbccddeeff", "{00112233-4455-6677-8899-aabbccddeefg}",
        "{001122334-455-6677-8899-aabbccddeeff}"}) {
    EXPECT_FALSE(TryStrToGUID(bad)) << bad;
  }
}

TEST(Bytes, StoresAndLoadsAtAnyAlignment) {
  TBytes bytes{0xFF};
  AppendBE<uint32_t>(bytes, 0x01020304);
  AppendLE<uint16_t>(bytes, 0x0506);
  EXPECT_EQ(ToHex(bytes), "FF010203040605");
  // Offset 1 is unaligned for four bytes. The bytes 01 02 03 04, stored big-endian, read back
  // reversed in the machine's little-endian order.
  EXPECT_EQ(Load<uint32_t>(&bytes[1]), 0x04030201);
  EXPECT_EQ(Load<int8_t>(bytes.data()), -1);
  EXPECT_TRUE(ConstantTimeEquals(bytes, *TryFromHex("ff010203040605")));
  EXPECT_FALSE(ConstantTimeEquals(bytes, *TryFromHex("ff010203040604")));
  Wipe(bytes);
  EXPECT_EQ(bytes, TBytes(7));
}

}  // namespace
}  // namespace xelvantis
