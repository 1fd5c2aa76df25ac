#pragma once

#include <cstdint>

#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// Calls `visit` with the value in a slot of an integer type, as the C++ type of that width and
// sign.
template <class Visitor>
auto VisitInteger(const void* slot, TDataType type, Visitor visit) {
  switch (type) {
    case dtInt8: return visit(Load<int8_t>(slot));
    case dtInt16: return visit(Load<int16_t>(slot));
    case dtInt32: return visit(Load<int32_t>(slot));
    case dtInt64: return visit(Load<int64_t>(slot));
    case dtUInt8: return visit(Load<uint8_t>(slot));
    case dtUInt16: return visit(Load<uint16_t>(slot));
    case dtUInt32: return visit(Load<uint32_t>(slot));
    default: return visit(Load<uint64_t>(slot));
  }
}

}  // namespace xelvantis
