/*
 * Checks small text helpers and raw buffer routines by fixed examples, most of them at the edges:
 * empty input, positions past the end, odd lengths and malformed digits. Positions in text count
 * from one, with 0 for not found. The buffer routines work in place or into memory of the caller,
 * so several tests also look at the bytes next to the result.
 */
#include "foundation/base/text/functions.h"

#include "foundation/base/memory/buffers.h"
#include "foundation/base/text/utf8_buffers.h"
#include "runtime/errors/exception.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(Functions, FindAndSplitText) {
  EXPECT_EQ(PosEx("b", "abcb", 3), 4);
  EXPECT_EQ(PosEx("b", "abcb", 5), 0);
  EXPECT_EQ(PosEx("", "abcb"), 0);
  // Each separator ends a part, so the one at the end leaves an empty part behind it. Empty text
  // gives no parts at all.
  EXPECT_THAT(SplitText("a;b,,", ",;"), testing::ElementsAre("a", "b", "", ""));
  EXPECT_THAT(SplitText("", ","), testing::IsEmpty());
  EXPECT_EQ(LeftPart("abc", 2), "ab");
  EXPECT_EQ(RightPart("abc", 2), "bc");
  EXPECT_EQ(RightPart("abc", 9), "abc");
  EXPECT_TRUE(CharInSet('\xE9', TCharSet().set(0xE9)));
  EXPECT_TRUE(CharInText('\0', "a"));
  EXPECT_FALSE(CharInText('b', "a"));
}

TEST(Functions, MakeText) {
  std::string narrow = "old";
  std::u16string wide = u"old";
  FillString(narrow, 'x', 2);
  FillWideString(wide, u'€', 1);
  EXPECT_EQ(Utf8ToWideString(narrow) + wide, u"xx€");
  EXPECT_EQ(WideStringToUtf8(wide), "€");
  EXPECT_EQ(UnitCodeToText(3), "Month");
  EXPECT_EQ(UnitCodeToText(5), "False");
}

TEST(Functions, DequoteOnlyWhatIsQuoted) {
  // Text after the closing quote is dropped, as in 'a' rest, but when the quotes enclose nothing
  // and more follows, as in ''x, the input comes back unchanged. So does text whose quote is never
  // closed.
  const std::pair<const char*, const char*> cases[] = {
      {"'O''Brien'", "O'Brien"}, {"'a' rest", "a"},  {"''", ""},     {"''''", "'"},
      {"plain", "plain"},        {"'open", "'open"}, {"''x", "''x"}, {"", ""}};
  for (const auto& [text, result] : cases) EXPECT_EQ(DequoteStr(text, '\''), result);
}

TEST(Functions, FindADivisorFromTheLargestFactorDown) {
  // The result need not be the greatest divisor within the limit. For 24 and 10 the factors are
  // tried as 3, 2, 2, 2: 3 * 2 = 6 fits, another 2 would make 12, so the answer is 6 and not 8.
  // For 100 and 10 the second 5 is passed over and 5 * 2 = 10 is reached.
  const std::tuple<int, int, int> cases[] = {{24, 10, 6}, {100, 10, 10}, {7, 5, 1},
                                             {1, 100, 1}, {12, 5, 3},    {12, 6, 6}};
  for (const auto& [n, limit, divisor] : cases) EXPECT_EQ(FindDivisorBelow(n, limit), divisor);
}

TEST(Functions, HashMatchesThePublishedLookup3Values) {
  // The published values are seeded with the length once, so three times it is taken off.
  const TByteView text = AsBytes("Four score and seven years ago");
  EXPECT_EQ(HashLookup3(text, 0 - 3 * text.size()), 0x17770551);
  EXPECT_EQ(HashLookup3(text, 1 - 3 * text.size()), 0xCD628161);
  EXPECT_EQ(HashLookup3({}, 0), 0xDEADBEEF);
  // The unit 0x6261 lies in memory as 61 62 on a little-endian machine, which are the bytes of ab.
  EXPECT_EQ(HashWideString(u"\x6261", 7), HashString("ab", 7));
}

TEST(Buffers, TrimBlanksAndZerosAtAnyAlignment) {
  char narrow[] = "A \0 ";
  EXPECT_EQ(TrimTrailing(narrow, 4), 1);
  EXPECT_STREQ(narrow, "A");
  EXPECT_EQ(TrimTrailingToString("  "), "");
  EXPECT_EQ(TrimTrailingToWideString({u" a\0 ", 4}), u" a");

  // The text starts at index 1, so its units may lie at odd addresses. The second unit is U+2020,
  // whose two bytes both look like blanks; only a comparison by whole units keeps it and trims the
  // real blank after it.
  TBytes slot{0xFF, 'a', 0, ' ', 0x20, ' ', 0, 9, 9};
  EXPECT_EQ(TrimTrailingWide(&slot[1], 3), 2);
  EXPECT_EQ(slot[5], 0);
  EXPECT_EQ(CompareWideBuffersIgnoreCase(&slot[1], u"A\u2020", 2), 0);
  EXPECT_EQ(CompareWideBuffers(&slot[1], u"b\u2020", 2), -1);
}

TEST(Buffers, SwapPairsAndLeaveAnOddByte) {
  TBytes bytes{1, 2, 3, 4, 5};
  SwapBytesInPlace(bytes);
  EXPECT_EQ(bytes, (TBytes{2, 1, 4, 3, 5}));
  EXPECT_EQ(ReverseBytes32(0x01020304), 0x04030201);
}

TEST(Buffers, ConvertHexUntilABadPair) {
  TBytes bytes(3);
  EXPECT_EQ(HexToBinA("4A6bz1", bytes), 2);
  // Ł is U+0141, whose low byte is the letter A, so cutting units to bytes would accept it as a
  // digit. Only the first byte is replaced here; 6B remains from the call above and shows up
  // below.
  EXPECT_EQ(HexToBinW(u"0F\u0141\u0141", bytes), 1);
  std::u16string text(4, u' ');
  BinToHexW(TByteView(bytes).first(2), text.data());
  EXPECT_EQ(text, u"0F6B");
  std::string narrow(3, '.');
  BinToHexA(TByteView(bytes).first(1), narrow.data());
  EXPECT_EQ(narrow, "0F.");
}

TEST(Buffers, RefuseTextThatIsNotHex) {
  // An odd number of digits is read as if a zero stood in front, and only the first character of
  // the separator is used.
  EXPECT_EQ(BytesToHexWithSeparator(HexToBytes("aBC"), ":;"), "0a:bc");
  for (const char* bad : {"0g12", "0G12", "z12"}) {
    EXPECT_RAISES(HexToBytes(bad), Exception, "Invalid input arguments");
  }
  EXPECT_RAISES(BytesToHexWithSeparator({}, ""), Exception, "Invalid input arguments");
}

}  // namespace
}  // namespace xelvantis
