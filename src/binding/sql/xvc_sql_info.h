#pragma once

#include <span>
#include <string_view>

#include "access/sql/sql_info.h"

namespace xelvantis {

// The binding's identifier rules: a name without quotes means its upper-case form.
class TXVCSQLInfo : public TSQLInfo {
 public:
  using TSQLInfo::TSQLInfo;

  TIdentCase IdentCase() const override { return icUpper; }
  bool IsReturningDetected() const override { return true; }
  // A reserved word needs them too, as a name with other characters does.
  bool QuotesNeeded(std::string_view value) const override;
};

// Whether `name`, in upper case, is one of the words that are quoted where they stand for a name:
// those that the server reads as something other than a name, and a few that it still reads as
// names (COMMENT and SCHEMA on Firebird 4, and more on Firebird 3), which quotes leave as they are.
bool IsReservedWord(std::string_view name);
// The words of which it answers that, in order.
std::span<const std::string_view> ReservedWords();

// Whether `name` is an identifier without quotes, in any letter case.
bool IsPlainIdentifier(std::string_view name);
// Whether it is that, or exactly one quoted identifier.
bool IsIdentifier(std::string_view name);

}  // namespace xelvantis
