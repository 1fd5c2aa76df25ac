#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "access/sql/sql_info.h"

namespace xelvantis {

// A table of a FROM clause and its alias or an empty text, each normalized as names are.
struct TFromTable {
  std::string Name;
  std::string Alias;
};

// The tables of a query's FROM clauses, one for each branch of a UNION, with the names normalized
// by `info`. What it cannot read as a table, it passes over.
std::vector<TFromTable> ReadFromClauses(std::string_view sql, const TSQLInfo& info);

// Adds `from` to the tables and aliases that `tables` has already.
void AddFromTables(const std::vector<TFromTable>& from, const TSQLInfo& info,
                   TCRTablesInfo& tables);

}  // namespace xelvantis
