#pragma once

#include <functional>
#include <string>

namespace xelvantis::test {

// Prepares `sql` through Firebird's own declarations of its object interface, which this header
// keeps apart from the binding's, and lends the IStatement to `use`.
void WithRealStatement(void* master, const std::string& database, const char* sql,
                       const std::function<void(void* statement)>& use);

}  // namespace xelvantis::test
