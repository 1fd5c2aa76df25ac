/*
 * Keeps a lexer's symbols or keywords as a string list with two indexes, one by text length and
 * one by upper-case text, and supplies ready lists for parsers. Changed rebuilds both indexes from
 * the whole list, and the lookups only read them. The functions at the end each build a list
 * inside a TFirstUse and hand out a reference to it, so callers share one instance.
 */
#include "foundation/lexer/lexeme_list.h"

#include <algorithm>

#include "foundation/lexer/lexeme_codes.h"
#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"

namespace xelvantis {

TLexemList::TLexemList(std::initializer_list<TLexem> lexemes) : TLexemList(TLexemList(), lexemes) {}

TLexemList::TLexemList(const TLexemList& base, std::initializer_list<TLexem> more) {
  // The indexes are made once, at the end.
  building_ = true;
  Assign(base);
  // Sorting comes before the additions and none follows, so the promised order rests on Add
  // putting each text in its place.
  Sort();
  for (const auto& [text, code] : more) Add(text, code);
  building_ = false;
  Changed();
}

std::span<const int> TLexemList::GetLexemsOfLength(size_t length) const {
  if (length >= by_length_.size()) return {};
  return by_length_[length];
}

int TLexemList::FindLexem(std::string_view text) const {
  // MaxLength is 0 while the list is empty, so this also turns away every text then.
  if (text.empty() || text.size() > MaxLength()) return -1;
  std::string key(text);
  for (char& ch : key) ch = UpperCase(ch);
  const auto found = by_text_.find(key);
  return found == by_text_.end() ? -1 : found->second;
}

void TLexemList::Changed() {
  if (building_) return;
  by_length_.clear();
  by_text_.clear();
  for (int index = 0; index < Count(); ++index) {
    std::string key = GetString(index);
    if (key.empty()) continue;
    // One slot more than the length, so that the length itself is the slot number: with < and <=
    // the vector has 3 slots and MaxLength gives 2.
    if (key.size() >= by_length_.size()) by_length_.resize(key.size() + 1);
    by_length_[key.size()].push_back(index);
    for (char& ch : key) ch = UpperCase(ch);
    by_text_.try_emplace(std::move(key), index);  // The first of texts alike in case wins.
  }
}

int TClauseList::IndexOf(int code) const {
  const auto found = std::find(Items.begin(), Items.end(), code);
  return found == Items.end() ? -1 : static_cast<int>(found - Items.begin());
}

const TLexemList& SymbolLexems() {
  static constinit TFirstUse<TLexemList> list([] {
    TLexemList symbols;
    // Codes are counted up along the literal, so # gets lxExclamation + 2. The literal and the run
    // of codes up to lxBackquote must keep the same order.
    int code = lxExclamation;
    for (const char symbol : std::string_view(R"(!"#$%&'()*+,-./:;<=>?@[\]^_`)")) {
      symbols.Add(std::string(1, symbol), code++);
    }
    symbols.Sort();
    return symbols;
  });
  return list.Get();
}

// These codes are named apart from lxAND, lxNOT and lxOR of the SQL list, so a caller must compare
// with the codes of the list its parser uses.
const TLexemList& KeywordLexems() {
  static constinit TFirstUse<TLexemList> list([] {
    return TLexemList{{"AND", lxGenericAND}, {"NOT", lxGenericNOT}, {"OR", lxGenericOR}};
  });
  return list.Get();
}

// A character missing here, such as < or +, comes out of a TParser using this list as lcSymbol
// with its text.
const TLexemList& SQLSymbolLexems() {
  static constinit TFirstUse<TLexemList> list([] {
    return TLexemList{
        {"(", lxLeftBracket}, {")", lxRightBracket}, {"*", lxAsterisk}, {",", lxComma},
        {".", lxPoint},       {"/", lxSlash},        {":", lxColon},    {";", lxSemicolon},
        {"=", lxEqual},       {"?", lxQuestion},     {"@", lxAt}};
  });
  return list.Get();
}

// The constructor sorts, so the order written here is free, but a word entered twice throws.
const TLexemList& SQLKeywordLexems() {
  static constinit TFirstUse<TLexemList> list([] {
    return TLexemList{{"ALL", lxALL},
                      {"AND", lxAND},
                      {"AS", lxAS},
                      {"ASC", lxASC},
                      {"BEGIN", lxBEGIN},
                      {"BY", lxBY},
                      {"CASE", lxCASE},
                      {"COMMIT", lxCOMMIT},
                      {"DELETE", lxDELETE},
                      {"DESC", lxDESC},
                      {"DISTINCT", lxDISTINCT},
                      {"ELSE", lxELSE},
                      {"END", lxEND},
                      {"EXECUTE", lxEXECUTE},
                      {"FETCH", lxFETCH},
                      {"FOR", lxFOR},
                      {"FROM", lxFROM},
                      {"FULL", lxFULL},
                      {"GROUP", lxGROUP},
                      {"HAVING", lxHAVING},
                      {"INNER", lxINNER},
                      {"INSERT", lxINSERT},
                      {"INTO", lxINTO},
                      {"IS", lxIS},
                      {"JOIN", lxJOIN},
                      {"LEFT", lxLEFT},
                      {"LIMIT", lxLIMIT},
                      {"LOCK", lxLOCK},
                      {"MINUS", lxMINUS},
                      {"NOT", lxNOT},
                      {"OFFSET", lxOFFSET},
                      {"ON", lxON},
                      {"OR", lxOR},
                      {"ORDER", lxORDER},
                      {"OUTER", lxOUTER},
                      {"RELEASE", lxRELEASE},
                      {"RETURNING", lxRETURNING},
                      {"RIGHT", lxRIGHT},
                      {"ROLLBACK", lxROLLBACK},
                      {"SAVEPOINT", lxSAVEPOINT},
                      {"SELECT", lxSELECT},
                      {"SET", lxSET},
                      {"THEN", lxTHEN},
                      {"TO", lxTO},
                      {"TRANSACTION", lxTRANSACTION},
                      {"UNION", lxUNION},
                      {"UPDATE", lxUPDATE},
                      {"WHEN", lxWHEN},
                      {"WHERE", lxWHERE},
                      {"WITH", lxWITH},
                      {"VALUES", lxVALUES},
                      {"CONFLICT", lxCONFLICT},
                      {"FIRST", lxFIRST}};
  });
  return list.Get();
}

// Order matters here: IndexOf gives 0 for lxWHERE and 6 for lxORDER, which places one clause
// before another.
const TClauseList& SQLClauseLexems() {
  static constinit TFirstUse<TClauseList> list([] {
    return TClauseList{{lxWHERE, lxGROUP, lxHAVING, lxUNION, lxDialectClause, lxMINUS, lxORDER}};
  });
  return list.Get();
}

}  // namespace xelvantis
