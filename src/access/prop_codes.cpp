#include "access/prop_codes.h"

#include "access/messages.h"
#include "runtime/exception.h"
#include "runtime/format.h"

namespace xelvantis {

void RaiseInvalidProp(std::string_view method, int prop) {
  throw Exception(Format(kInternalErrorInvalidValue, method, "Prop", prop));
}

}  // namespace xelvantis
