#pragma once

#include <string_view>

#include "access/sql/sql_info.h"

namespace xelvantis {

// Adds the tables and aliases of a query's FROM clauses, one for each branch of a UNION, to those
// that `tables` has already. What it cannot read as a table, it passes over.
void ScanFromClauses(std::string_view sql, const TSQLInfo& info, TCRTablesInfo& tables);

}  // namespace xelvantis
