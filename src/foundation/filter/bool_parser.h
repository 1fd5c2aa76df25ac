#pragma once

#include <string>
#include <string_view>

#include "foundation/lexer/parser.h"

namespace xelvantis {

// The lexeme codes of the filter language. Other symbols, such as "," and ".", are lcSymbol.
enum : int {
  bxEqual = 1,
  bxMore,
  bxLess,
  bxMoreEqual,
  bxLessEqual,
  bxNoEqual,
  bxLeftBracket,
  bxListBracket,  // The "(" of an IN list; the lexer itself never gives it.
  bxRightBracket,
  bxMinus,
  bxPlus,
  bxAsterisk,
  bxSlash,
  bxLeftSquareBracket,
  bxRightSquareBracket,
  bxAND,
  bxFALSE,
  bxIS,
  bxLIKE,
  bxNOT,
  bxNULL,
  bxOR,
  bxTRUE,
  bxIN,
  bxLOWER,
  bxUPPER,
  bxBETWEEN,
  bxYEAR,
  bxMONTH,
  bxDAY,
  bxHOUR,
  bxMINUTE,
  bxSECOND,
  bxGETDATE,
  bxDATE,
  bxTIME,
  bxTRIM,
  bxTRIMLEFT,
  bxTRIMRIGHT,
  bxSUBSTRING,
};

// The lexer of filter expressions and index field lists. Two apostrophes never end a string.
class TBoolParser : public TParser {
 public:
  explicit TBoolParser(std::string_view text);

  // After a "[": the text up to the "]" or the end, blanks and quotes included.
  std::string ReadBracketedName();

 protected:
  bool IsStringQuote(char ch) const override;
  void ScanToChar(char ch) override;

 private:
  bool in_brackets_ = false;
};

}  // namespace xelvantis
