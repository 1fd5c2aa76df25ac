/*
 * Checks conversion between byte encodings and text at three levels: the Encoding objects looked
 * up by code page, the choice of a default code page from LANG, and the low-level functions that
 * fill caller-supplied buffers. Whole-text conversions are compared with the output of a Python
 * process, and edge cases with fixed values. A recurring theme is the cut character: incomplete
 * input is measured, and a short output buffer never receives part of a character.
 */
#include "foundation/base/text/encoding.h"

#include <cstdlib>
#include <future>

#include "foundation/base/errors.h"
#include "foundation/base/text/code_page.h"
#include "foundation/base/text/utf8_buffers.h"
#include "runtime/text/text.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(Encoding, ConvertsAsPythonsCodecsDo) {
  const std::tuple<int, std::string, std::string> cases[] = {
      {1200, "utf-16-le", "a😀"},  {1201, "utf-16-be", "a😀"},     {65001, "utf-8", "€😀"},
      {1251, "cp1251", "Привет"}, {1252, "cp1252", "€é"},        {932, "cp932", "日本語a"},
      {936, "gbk", "中文"},       {28592, "iso8859-2", "Łódź"},  {54936, "gb18030", "😀"},
      {65000, "utf-7", "é"},      {50220, "iso2022-jp", "日本"}, {874, "cp874", "ไทย"}};
  std::string input;
  // Each case becomes one line, codec and text parted by a blank. A text must therefore hold no
  // white space, or the script's split() would yield more than two parts.
  for (const auto& [code_page, codec, text] : cases) input += codec + ' ' + text + '\n';
  const std::string output = test::RunCommand(test::Python(R"(
import sys
for line in sys.stdin.buffer:
    codec, text = line.decode().split()
    print(text.encode(codec).hex())
)"),
                                              input);

  const auto lines = SplitLines(output);
  size_t line = 0;
  for (const auto& [code_page, codec, text] : cases) {
    const Encoding& encoding = Encoding::GetEncoding(code_page);
    // Python answers in the order of the cases, so the line number alone pairs a reply with its
    // case.
    const TBytes bytes = TryFromHex(lines.at(line++)).value();
    EXPECT_EQ(encoding.GetBytesOfString(text), bytes) << codec;
    EXPECT_EQ(encoding.GetString(bytes), text) << codec;
    // The bound is asked for in UTF-16 units, so 😀 counts as two.
    EXPECT_GE(encoding.GetMaxByteCount(ToUtf16(text).size()), bytes.size()) << codec;
  }
}

TEST(Encoding, SubstitutesWhatDoesNotConvert) {
  const Encoding& western = Encoding::GetEncoding(1252);
  // A surrogate pair gives a single question mark, not two; so does the lone surrogate at the end.
  EXPECT_EQ(western.GetBytesOfWideString(u"aЯ😀z\xD800"), ToBytes("a??z?"));
  EXPECT_EQ(western.GetString(AsBytes("a\x81z")), "a\uFFFDz");
  // 0x93 is a lead byte in code page 932, and without its trail byte it decodes to one replacement
  // character. In UTF-16, by contrast, the odd last byte below is dropped silently.
  EXPECT_EQ(Encoding::GetEncoding(932).GetString(AsBytes("a\x93")), "a\uFFFD");
  EXPECT_EQ(Encoding::Unicode().GetWideStringOfBytes(TBytes{0x41, 0, 0x42}), u"A");
  EXPECT_EQ(Encoding::Default().GetString(AsBytes("\xFF")), "\xFF");
  EXPECT_THROW(Encoding::GetEncoding(99), NotSupportedException);
}

TEST(Encoding, ConvertsLongTextBetweenEncodings) {
  // 0xDF is Я in code page 1251 and takes two bytes in UTF-8, hence 20,000 bytes from 10,000.
  const TBytes cyrillic(10'000, 0xDF);
  const Encoding& source = Encoding::GetEncoding(1251);
  const TBytes utf8 = Encoding::Convert(source, Encoding::UTF8(), cyrillic);
  EXPECT_EQ(utf8.size(), 20'000);
  EXPECT_EQ(Encoding::Convert(Encoding::UTF8(), source, utf8), cyrillic);
  EXPECT_EQ(Encoding::Convert(source, Encoding::Unicode(), cyrillic, 9'998, 2),
            ToBytes(AsBytes(u"ЯЯ")));
  EXPECT_EQ(Encoding::Convert(source, source, cyrillic, 1, 3), TBytes(3, 0xDF));
  // 9,999 + 2 reaches one past the 10,000 bytes. The range is checked even when source and target
  // are the same encoding.
  EXPECT_THROW(Encoding::Convert(source, source, cyrillic, 9'999, 2), EAssertionFailed);
}

TEST(Encoding, WritesNothingIntoABufferThatIsTooShort) {
  // The character needs three bytes in UTF-8 and two in the other code pages, so one byte is too
  // little for each. The buffer must still be zero after the failure.
  for (const int code_page : {65001, 1201, 932}) {
    TBytes buffer(1);
    EXPECT_RAISES(Encoding::GetEncoding(code_page).GetBytesOfWideStringRange(u"日", buffer),
                  Exception, "Invalid buffer length");
    EXPECT_EQ(buffer, TBytes(1));
  }
  TBytes buffer(4, 9);
  // The span starts at index 1, so the nines on both sides show that only two bytes were written.
  EXPECT_EQ(Encoding::BigEndianUnicode().GetBytesOfStringRange("A", TByteSpan(buffer).last(3)), 2);
  EXPECT_EQ(buffer, (TBytes{9, 0, 0x41, 9}));
}

TEST(Encoding, DecodesOnlyARangeInsideTheBytes) {
  const TBytes bytes{9, 0, 0x41, 0, 0x42};
  const Encoding& encoding = Encoding::BigEndianUnicode();
  EXPECT_EQ(encoding.GetWideStringOfRange(bytes, 1, 4), u"AB");
  EXPECT_EQ(encoding.GetStringRange(bytes, 3, 2), "B");
  // Offset 4 plus 2 bytes ends at 6, past the 5 bytes there are.
  EXPECT_THROW(encoding.GetStringOfRange(bytes, 4, 2), EAssertionFailed);
  EXPECT_EQ(encoding.GetMaxCharCount(7), 3);
  EXPECT_FALSE(encoding.IsSingleByte());
}

TEST(Encoding, FindsAnIncompleteLastCharacter) {
  // The tail is the number of bytes at the end that wait for more input. In 41003DD800 it is 3: a
  // high surrogate without its partner, plus half a unit. 93 can be both lead and trail byte in
  // code page 932, so 9393 is one whole character while 93FA93 ends in an open one; the last byte
  // alone cannot decide it. Continuation bytes without a lead are not waiting for anything.
  const std::tuple<int, const char*, size_t> cases[] = {
      {65001, "41E282", 2}, {65001, "41E282AC", 0},  {65001, "80808080808080", 0},
      {65001, "", 0},       {1200, "41003DD800", 3}, {1201, "0041D83D", 2},
      {1200, "41", 1},      {932, "93FA93", 1},      {932, "9393", 0}};
  for (const auto& [code_page, hex, tail] : cases) {
    EXPECT_EQ(Encoding::GetEncoding(code_page).GetIncompleteTail(*TryFromHex(hex)), tail) << hex;
  }
}

TEST(Encoding, ThreadsShareOneInstanceOfACodePage) {
  const auto look_up = [] { return &Encoding::GetEncoding(866); };
  auto other = std::async(std::launch::async, look_up);
  const Encoding* own = look_up();
  // Addresses are compared, not contents: both threads must get the same object, even when they
  // look it up at the same moment.
  EXPECT_EQ(own, other.get());
}

TEST(CodePage, FollowsTheLanguage) {
  const std::pair<const char*, int> cases[] = {
      {"ru_RU.UTF-8", 1251}, {"ja_JP", 932},  {"zh_TW", 950},  {"zh_TW.UTF-8", 936},
      {"zh_HK@x", 950},      {"zu_ZA", 1252}, {"POSIX", 1252}, {"", 1252}};
  for (const auto& [lang, code_page] : cases) {
    // This changes the environment of the whole process. The new value must take effect on the
    // next call, so the result cannot be kept from an earlier one.
    setenv("LANG", lang, 1);
    EXPECT_EQ(GetAnsiCodePage(), code_page) << lang;
  }
  // The encoding named in LANG is replaced by utf8 and the modifier after @ is dropped.
  setenv("LANG", "de_DE.ISO-8859-1@euro", 1);
  EXPECT_EQ(GetLocaleName(), "de_DE.utf8");
  setenv("LANG", ".UTF-8", 1);
  EXPECT_EQ(GetLocaleName(), ".utf8");
  EXPECT_EQ(GetAnsiCodePage(), 1252);
  unsetenv("LANG");
  EXPECT_EQ(GetLocaleName(), "en_US");
  EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi("a§")), "a§");
  EXPECT_EQ(Encoding::GetEncoding(20127).GetString(AsBytes(Utf8ToAnsi("§"))), "§");
}

TEST(Utf8Buffers, NeverSplitACharacterOrOverrun) {
  std::string narrow(3, '.');
  // The € needs three bytes and only two are left, so nothing of it is written. The result is one
  // more than the bytes written, which is why empty text gives 1 and absent text 0.
  EXPECT_EQ(UnicodeToUtf8(narrow, u"a€"), 2);
  EXPECT_EQ(narrow, "a..");
  // The Safe variant puts a question mark where the character does not fit and returns just the
  // bytes written. With no buffer it measures instead: 1 + 4 = 5.
  EXPECT_EQ(UnicodeToUtf8Safe(narrow, u"b😀"), 2);
  EXPECT_EQ(narrow, "b?.");
  EXPECT_EQ(UnicodeToUtf8({}, u""), 1);
  EXPECT_EQ(UnicodeToUtf8({}, {}), 0);
  EXPECT_EQ(UnicodeToUtf8Safe({}, u"b😀"), 5);

  std::u16string wide(2, u'.');
  // After the a one unit is left, too few for a surrogate pair, so the pair is left out whole.
  EXPECT_EQ(Utf8ToUnicodeSafe(wide, "a😀"), 1);
  EXPECT_EQ(wide, u"a.");
  EXPECT_EQ(Utf8ToUnicodeSafe({}, "😀\xE2\x82"), 2);
}

TEST(Utf8Buffers, MeasureAnIncompleteLastCharacter) {
  // A lead byte announces the length, and the tail counts only while that length is not reached.
  // 0xFC announces six bytes in the old long form, so five are incomplete. Surplus continuation
  // bytes after a whole character give 0.
  const std::pair<std::string_view, size_t> cases[] = {{"", 0},
                                                       {"A", 0},
                                                       {"A\xE2\x82", 2},
                                                       {"A\xE2\x82\xAC", 0},
                                                       {"\xC3", 1},
                                                       {"\xF0\x9F\x98", 3},
                                                       {"\xF0\x9F\x98\x80\x80", 0},
                                                       {"\xFC\x80\x80\x80\x80", 5},
                                                       {"\xE2\x80\x80\x80\x80\x80\x80", 0}};
  for (const auto& [bytes, tail] : cases) EXPECT_EQ(GetIncompleteUtf8Tail(bytes), tail) << bytes;
}

TEST(Utf8Buffers, IndexFromOne) {
  // Indexes count bytes from one: € starts at 2 and takes three bytes, so the next character is at
  // 5.
  EXPECT_EQ(NextCharIndex("a€z", 2), 5);
  EXPECT_THROW(NextCharIndex("a", 2), EAssertionFailed);
  EXPECT_EQ(ConvertToUtf32("ab", 2), U'b');
  EXPECT_RAISES(ConvertToUtf32("ab", 0), EArgumentOutOfRangeException,
                "String index out of range (0).  Must be >= 1 and <= 2");
}

}  // namespace
}  // namespace xelvantis
