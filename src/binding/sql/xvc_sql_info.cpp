#include "binding/sql/xvc_sql_info.h"

#include <algorithm>

#include "access/sql/quoting.h"
#include "runtime/text/text.h"

namespace xelvantis {

bool IsPlainIdentifier(std::string_view name) {
  const auto may_follow = [](char c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$';
  };
  return !name.empty() && IsAsciiLetter(name[0]) &&
         std::all_of(name.begin(), name.end(), may_follow);
}

bool IsIdentifier(std::string_view name) {
  return IsPlainIdentifier(name) || IsQuotedWith(name, '"', '"');
}

}  // namespace xelvantis
