/*
 * Demangles a type's name and strips its namespaces, falling back to the raw name.
 */
#include "runtime/errors/class_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace xelvantis {

std::string ClassName(const std::type_info& type) {
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), std::free);
  const std::string name = demangled ? demangled.get() : type.name();
  // Searching back from the first '<' spares template arguments: a::B<c::D> gives B<c::D>.
  const size_t colon = name.rfind(':', name.find('<'));
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace xelvantis
