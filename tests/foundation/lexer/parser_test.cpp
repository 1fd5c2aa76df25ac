/*
 * Texts go through TParser and TSQLParser, and the pairs of code and text that ReadAll gathers up
 * to lcEnd are compared with the expected lists. A parser keeps state: its options act on what is
 * read next, so they are set before reading, and ToBegin rewinds it for another pass. The later
 * cases check the positions it records, searches that pass over brackets and strings, and reading
 * from a stream.
 */
#include "foundation/lexer/parser.h"

#include <gtest/gtest.h>

#include "foundation/base/text/encoding.h"
#include "foundation/lexer/sql_parser.h"
#include "runtime/errors/exception.h"
#include "runtime/streams/stream.h"
#include "runtime/text/text.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using TLexemes = std::vector<std::pair<int, std::string>>;

TLexemes ReadAll(TParser& parser) {
  TLexemes lexemes;
  for (std::string text; parser.GetNext(text) != lcEnd;) lexemes.emplace_back(parser.Code(), text);
  return lexemes;
}

TEST(Parser, SplitsTextIntoLexemes) {
  // Keywords come back in capitals while identifiers keep their case. A doubled quote gives two
  // strings, and a comment or string left open runs to the end of the text. A number takes no
  // sign, exponent or final point: -1.5e3 is a minus, 1.5 and the identifier e3.
  const std::pair<const char*, TLexemes> cases[] = {
      {" \t\r\n", {}},
      {"a_1$b and é", {{lcIdent, "a_1$b"}, {lxGenericAND, "AND"}, {lcIdent, "é"}}},
      {"-1.5e3 1.",
       {{lxMinus, "-"}, {lcNumber, "1.5"}, {lcIdent, "e3"}, {lcNumber, "1"}, {lxPoint, "."}}},
      {"'it''s' {", {{lcString, "it"}, {lcString, "s"}, {lcSymbol, "{"}}},
      {"// a\nb/**/c", {{lcComment, "// a"}, {lcIdent, "b"}, {lcComment, "/**/"}, {lcIdent, "c"}}},
      {"/*/ x */y", {{lcComment, "/*/ x */"}, {lcIdent, "y"}}},
      {"/* open", {{lcComment, "/* open"}}},
      {"\"open", {{lcString, "open"}}},
      {"'", {{lcString, ""}}},
  };
  for (const auto& [text, lexemes] : cases) {
    TParser parser(text);
    EXPECT_EQ(ReadAll(parser), lexemes) << text;
    EXPECT_EQ(parser.GetNextCode(), lcEnd);
  }
}

TEST(Parser, FollowsItsOptions) {
  TParser parser("not  /*c*/'s'//1,5");
  parser.OmitBlank = parser.Uppercase = false;
  parser.OmitComment = parser.QuotedString = parser.InlineCommentsOff = true;
  parser.DecimalSeparator = ',';
  EXPECT_EQ(ReadAll(parser), (TLexemes{{lxGenericNOT, "not"},
                                       {lcBlank, "  "},
                                       {lcString, "'s'"},
                                       {lxSlash, "/"},
                                       {lxSlash, "/"},
                                       {lcNumber, "1,5"}}));
  parser.ToBegin();
  std::string text;
  EXPECT_EQ(parser.GetNextOmitKeywords(text), lcIdent);
}

TEST(Parser, ReadsQQuotedAndDollarQuotedStrings) {
  // A q string ends only where the partner of its opening character is followed by a quote, so the
  // first ] in a]b'c is content. A dollar string ends only at its own tag, which makes $b$ inside
  // $t$ content too.
  const std::pair<const char*, const char*> cases[] = {
      {"q'[a]b'c]'", "a]b'c"}, {"Q'!!'", ""},  {"q'(open", "open"}, {"q'", ""},
      {"$t$a$b$$t$", "a$b$"},  {"$$x$$", "x"}, {"$t$open", "open"}, {"$open", ""}};
  for (const auto& [text, content] : cases) {
    TParser parser(text);
    parser.QQuoteStrings = parser.DollarQuoteStrings = true;
    EXPECT_EQ(ReadAll(parser), (TLexemes{{lcString, content}})) << text;
    parser.ToBegin();
    parser.QuotedString = true;
    EXPECT_EQ(ReadAll(parser), (TLexemes{{lcString, text}}));
  }
}

TEST(Parser, TakesTheLongestListedSymbol) {
  struct TArrowParser : TParser {
    TLexemList Arrows{{"<", 1}, {"<=>", 2}};
    // The pointer refers to a member, so the list lives as long as the parser. As "<=" is not
    // listed, the second half falls back to the listed "<" and a plain "=".
    explicit TArrowParser(std::string_view text) : TParser(text) { symbols_ = &Arrows; }
  } parser("<=><=");
  EXPECT_EQ(ReadAll(parser), (TLexemes{{2, "<=>"}, {1, "<"}, {lcSymbol, "="}}));
  EXPECT_EQ(parser.GetSymbolText(2), "<=>");
  EXPECT_RAISES(TLexemList(KeywordLexems(), {{"and", 1}}), Exception, "is already in the list");
}

TEST(Parser, RefusesControlCharacters) {
  TParser parser("a \x01");
  EXPECT_RAISES(ReadAll(parser), Exception, "Parser: The unknown symbol $01  '\x01'");
  EXPECT_EQ(parser.CurrPos(), 2U);
  TParser escape("\x1B");
  EXPECT_RAISES(ReadAll(escape), Exception, "Parser: The unknown symbol $1B  '\x1B'");
}

TEST(Parser, TracksPlacesAndStepsBack) {
  TParser parser("a\r\n bb 'x\ny'");
  parser.GetNextCode();
  parser.GetNextCode();
  // The two reads stop at 1, behind a, and at 6, behind bb. The second line starts at offset 3,
  // hence column 6 - 3 = 3; lines and columns count from 0. The Prev values describe the stop
  // before, to which Back returns.
  EXPECT_EQ(std::tuple(parser.CurrPos(), parser.CurrLine(), parser.CurrCol()), std::tuple(6, 1, 3));
  EXPECT_EQ(std::tuple(parser.PrevPos(), parser.PrevLine(), parser.PrevCol()), std::tuple(1, 0, 1));
  parser.Back();
  EXPECT_EQ(ReadAll(parser), (TLexemes{{lcIdent, "bb"}, {lcString, "x\ny"}}));
  EXPECT_EQ(parser.PrevPrevPos(), 6U);
  EXPECT_EQ(parser.CurrLine(), 1U);

  parser.ToBegin();
  parser.TrackLinesInQuotes = true;
  ReadAll(parser);
  EXPECT_EQ(parser.CurrLine(), 2U);
}

TEST(Parser, SearchesOutsideBracketsAndStrings) {
  TParser parser("(a, b), c) d");
  // With true the search minds brackets: the comma inside (a, b) is passed over and the one at
  // offset 6 is found. The next search halts at a closing bracket whose opening it has not met.
  EXPECT_EQ(parser.ToLexem(lxComma, true), lxComma);
  EXPECT_EQ(parser.CurrPos(), 7U);
  EXPECT_EQ(parser.ToLexemOneOf({lxComma}, true), lxRightBracket);
  EXPECT_EQ(parser.ToLexemOneOf({lxComma}), lcEnd);

  parser.SetText("ab 'abc' Abc x");
  EXPECT_TRUE(parser.ToLexemText("ABC"));
  EXPECT_EQ(parser.CurrPos(), 12U);
  EXPECT_FALSE(parser.ToLexemText("ABC"));
}

TEST(Parser, ReadsAStreamLikeTheSameText) {
  // The odd period moves every character across a block boundary sooner or later.
  std::string japanese;
  while (japanese.size() < 900000) japanese += "'日本語 表' 12.5 /*c*/ and\r\n";
  const std::string astral = japanese + "x" + ReplaceAll(std::string(70000, '.'), ".", "😀 ");

  const std::pair<int, const std::string&> cases[] = {
      {65001, astral}, {1200, astral}, {1201, astral}, {932, japanese}};
  for (const auto& [code_page, text] : cases) {
    const Encoding& encoding = Encoding::GetEncoding(code_page);
    const TBytes bytes = encoding.GetBytesOfString(text);
    TMemoryStream stream;
    stream.Write(AsBytes("before"));
    stream.Write(bytes);
    stream.Write(AsBytes("behind"));
    stream.SetPosition(6);

    TParser whole(text);
    const TLexemes expected = ReadAll(whole);
    // The parser takes bytes.size() bytes from the stream's current position, 6, and leaves
    // "behind" unread. ToBegin must therefore return to 6 and not to the start of the stream.
    TParser parser(stream, static_cast<int64_t>(bytes.size()), &encoding);
    EXPECT_TRUE(ReadAll(parser) == expected) << code_page;
    EXPECT_EQ(parser.CurrPos(), text.size());
    EXPECT_EQ(stream.Position(), stream.Size() - 6);
    parser.ToBegin();
    EXPECT_TRUE(ReadAll(parser) == expected) << code_page;
  }
}

TEST(SQLParser, KnowsTheDialect) {
  TSQLParser parser("select #t.\"a b\"<='x' -- c\n$y");
  EXPECT_EQ(ReadAll(parser), (TLexemes{{lxSELECT, "SELECT"},
                                       {lcIdent, "#t"},
                                       {lxPoint, "."},
                                       {lcIdent, "\"a b\""},
                                       {lcSymbol, "<"},
                                       {lxEqual, "="},
                                       {lcString, "x"},
                                       {lcComment, "-- c"},
                                       {lcIdent, "$y"}}));
  // The sign tells which clause comes first, but the result is not limited to -1, 0 and 1: lxFROM
  // against lxGROUP gives -2.
  EXPECT_EQ(parser.CompareClauses(lxORDER, lxWHERE), 1);
  EXPECT_EQ(parser.CompareClauses(lxWHERE, lxGROUP), -1);
  EXPECT_EQ(parser.CompareClauses(lxFROM, lxGROUP), -2);
}

}  // namespace
}  // namespace xelvantis
