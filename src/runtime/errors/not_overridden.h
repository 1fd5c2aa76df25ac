#pragma once

#include <string_view>

#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

// The bodies of operations that a base class leaves to its descendants. `name` is "Class.Method".
namespace xelvantis {

[[noreturn]] inline void RaiseProcedureNotOverridden(std::string_view name) {
  throw Exception(Format("The %s procedure must be overriden", name));
}

[[noreturn]] inline void RaiseFunctionNotOverridden(std::string_view name) {
  throw Exception(Format("The %s function must be overriden", name));
}

}  // namespace xelvantis
