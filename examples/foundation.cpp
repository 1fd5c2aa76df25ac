// Edits a query, calculates exactly, and converts text into a field's type.

#include <cstdio>

#include "foundation/lexer/sql_editors.h"
#include "foundation/record/data_type.h"
#include "runtime/format/format.h"
#include "runtime/variant/variant.h"
#include "typemap/converter_manager.h"

using namespace xelvantis;

int main() {
  constexpr TSQLParserClass kDialect = CreateParser<TSQLParser>;
  std::string sql = "SELECT * FROM ORDERS WHERE PAID OR FREE ORDER BY ID";
  // AND binds tighter than OR, so the new condition has to hold for the whole of `PAID OR FREE`;
  // joined on bare, it would limit FREE alone.
  sql = AddWhere(sql, "CUSTOMER = :id", kDialect, /*omit_comments=*/false, /*macro_marker=*/"&");
  sql = SetOrderBy(sql, "TOTAL DESC", kDialect);
  std::puts(sql.c_str());

  // The value has 22 digits, more than a double can hold, so it starts as text; the exact product
  // is 37037036703703703670.30.
  const Variant total = Variant(StrToBcd("12345678901234567890.10")) * 3;
  std::puts(total.AsString().c_str());

  const std::string_view text = "300";
  int8_t small = 0;
  TConvertInfo info;
  info.Source = text.data();
  info.SourceLen = static_cast<int32_t>(text.size());
  info.Dest = &small;
  info.IgnoreErrors = true;
  const TConverterManager manager;
  const TConvertStatus status =
      manager.GetOnDemandConverter(dtString, dtInt8)->GetDataConverter(info);
  std::printf("%s; stored %d\n", Format(ConvertStatusMessages[status], text).c_str(), small);
  // 300 does not fit int8_t; the exit code is 0 if its largest value, 127, was stored instead.
  return small == INT8_MAX ? 0 : 1;
}
