#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/base/lists/string_lists.h"

namespace xelvantis {

struct TLexem {
  std::string_view Text;  // in upper case
  int Code;
};

// The symbols or the keywords of a lexer. Its index by text length is renewed by every change, so
// any number of threads can read a finished list without a lock.
class TLexemList : public TIntValueStringList {
 public:
  TLexemList() = default;

  // These two give a sorted list, and throw on a repeated text.
  TLexemList(std::initializer_list<TLexem> lexemes);
  TLexemList(const TLexemList& base, std::initializer_list<TLexem> more);

  size_t MaxLength() const { return by_length_.empty() ? 0 : by_length_.size() - 1; }

  // The indices of the texts that are `length` characters long, in list order.
  std::span<const int> GetLexemsOfLength(size_t length) const;

  // The index of `text` in any letter case, or -1.
  int FindLexem(std::string_view text) const;

 protected:
  void Changed() override;

 private:
  std::vector<std::vector<int>> by_length_;
  std::unordered_map<std::string, int> by_text_;  // Upper-case text to index.
  bool building_ = false;
};

// The codes of the keywords that begin a clause, in the order in which clauses follow each other.
struct TClauseList {
  std::vector<int> Items;

  void Add(int code) { Items.push_back(code); }
  int IndexOf(int code) const;
};

const TLexemList& SymbolLexems();
const TLexemList& KeywordLexems();
const TLexemList& SQLSymbolLexems();
const TLexemList& SQLKeywordLexems();
const TClauseList& SQLClauseLexems();

}  // namespace xelvantis
