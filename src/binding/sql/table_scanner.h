#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "access/sql/sql_info.h"

namespace xelvantis {

// A table of a FROM clause as it is written, and its alias or an empty text.
struct TFromTable {
  std::string Name;
  std::string Alias;
};

// The tables of a query's FROM clauses, one for each branch of a UNION. What it cannot read as a
// table, it passes over.
std::vector<TFromTable> ReadFromClauses(std::string_view sql);

// Adds `from` to the tables and aliases that `tables` has already.
void AddFromTables(const std::vector<TFromTable>& from, const TSQLInfo& info,
                   TCRTablesInfo& tables);

}  // namespace xelvantis
