#pragma once

#include <string>
#include <typeinfo>

namespace xelvantis {

// The name of a class without its namespaces, for messages.
std::string ClassName(const std::type_info& type);

}  // namespace xelvantis
