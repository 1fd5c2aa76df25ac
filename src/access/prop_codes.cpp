/*
 * Throws the shared error for an invalid property code, naming the method that refused it.
 */
#include "access/prop_codes.h"

#include "access/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

namespace xelvantis {

void RaiseInvalidProp(std::string_view method, int prop) {
  throw Exception(Format(kInternalErrorInvalidValue, method, "Prop", prop));
}

}  // namespace xelvantis
