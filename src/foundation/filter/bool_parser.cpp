/*
 * Turns TParser into the lexer of filter text by giving it lexeme tables and its own quoting
 * rules. The tables are built on first use and shared between parsers, which keep just their
 * addresses. in_brackets_ ties the methods together: ReadBracketedName sets it while the base
 * reads lexemes, and IsStringQuote answers by it.
 */
#include "foundation/filter/bool_parser.h"

#include "runtime/scope_exit.h"
#include "runtime/threads/first_use.h"

namespace xelvantis {
namespace {

const TLexemList& BoolSymbolLexems() {
  static constinit TFirstUse<TLexemList> list([] {
    return TLexemList{{"=", bxEqual},
                      {">", bxMore},
                      {"<", bxLess},
                      {">=", bxMoreEqual},
                      {"<=", bxLessEqual},
                      {"<>", bxNoEqual},
                      {"(", bxLeftBracket},
                      {")", bxRightBracket},
                      {"-", bxMinus},
                      {"+", bxPlus},
                      {"*", bxAsterisk},
                      {"/", bxSlash},
                      {"[", bxLeftSquareBracket},
                      {"]", bxRightSquareBracket}};
  });
  return list.Get();
}

const TLexemList& BoolKeywordLexems() {
  static constinit TFirstUse<TLexemList> list([] {
    // Both SUBSTRING and SUBSTR give bxSUBSTRING, so code that goes by the lexeme code cannot tell
    // them apart.
    return TLexemList{{"AND", bxAND},
                      {"FALSE", bxFALSE},
                      {"IS", bxIS},
                      {"LIKE", bxLIKE},
                      {"NOT", bxNOT},
                      {"NULL", bxNULL},
                      {"OR", bxOR},
                      {"TRUE", bxTRUE},
                      {"IN", bxIN},
                      {"LOWER", bxLOWER},
                      {"UPPER", bxUPPER},
                      {"BETWEEN", bxBETWEEN},
                      {"YEAR", bxYEAR},
                      {"MONTH", bxMONTH},
                      {"DAY", bxDAY},
                      {"HOUR", bxHOUR},
                      {"MINUTE", bxMINUTE},
                      {"SECOND", bxSECOND},
                      {"GETDATE", bxGETDATE},
                      {"DATE", bxDATE},
                      {"TIME", bxTIME},
                      {"TRIM", bxTRIM},
                      {"TRIMLEFT", bxTRIMLEFT},
                      {"TRIMRIGHT", bxTRIMRIGHT},
                      {"SUBSTRING", bxSUBSTRING},
                      {"SUBSTR", bxSUBSTRING}};
  });
  return list.Get();
}

}  // namespace

TBoolParser::TBoolParser(std::string_view text) : TParser(text) {
  symbols_ = &BoolSymbolLexems();
  keywords_ = &BoolKeywordLexems();
}

std::string TBoolParser::ReadBracketedName() {
  const auto set_in_brackets = [this](bool value) {
    in_brackets_ = InlineCommentsOff = value;
    OmitBlank = !value;
  };
  set_in_brackets(true);
  // Also runs when reading a lexeme throws. It sets fixed values, not the earlier ones: afterwards
  // OmitBlank is true and InlineCommentsOff is false.
  const TScopeExit restore([&] { set_in_brackets(false); });
  std::string name;
  // The closing bracket is consumed but not added. For "Last Name]" the lexemes, blank included,
  // join to "Last Name".
  for (std::string lexeme;
       GetNextOmitKeywords(lexeme) != bxRightSquareBracket && Code() != lcEnd;) {
    name += lexeme;
  }
  return name;
}

bool TBoolParser::IsStringQuote(char ch) const {
  // Without the flag, the apostrophe in [Owner's Id] would open a string.
  return !in_brackets_ && TParser::IsStringQuote(ch);
}

void TBoolParser::ScanToChar(char ch) {
  while (!AtEnd()) {
    // The pair has to be tested before `ch`: in 'it''s' the scan steps over both middle
    // apostrophes and stops on the last one.
    if (GetChar(CurrPos()) == '\'' && GetChar(CurrPos() + 1) == '\'') {
      Advance();
    } else if (GetChar(CurrPos()) == ch) {
      return;
    }
    Advance();
  }
}

}  // namespace xelvantis
