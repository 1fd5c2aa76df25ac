#pragma once

#include "foundation/base/shared_object.h"
#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"
#include "typemap/messages.h"

namespace xelvantis::TDataConverters {

// The BLOB or variant object whose handle a slot holds. Throws EAssertionFailed for an empty slot.
template <class TObject>
TObject& ObjectIn(const void* slot) {
  auto* object = static_cast<TSharedObject*>(Load<void*>(slot));
  Require(object != nullptr, kSlotHoldsNoObject);
  return static_cast<TObject&>(*object);
}

}  // namespace xelvantis::TDataConverters
