#pragma once

#include "foundation/base/shared_object.h"
#include "runtime/bytes.h"
#include "runtime/exception.h"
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
