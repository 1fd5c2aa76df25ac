#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/record/data_type.h"
#include "python/framework/api.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

PyRef PyDate(const TDateTimeFields& value);
PyRef PyTime(const TDateTimeFields& value);
PyRef PyDateTime(const TDateTimeFields& value);

// Makes the Python value of a record slot that is not null. `length` is the slot's length prefix.
// Unless it fails, a reader runs no Python code and cannot start the cycle collector. It answers
// a new reference and throws rather than answer null. A raw pointer, since a PyRef would come
// back through memory and be tested once more, for every cell of a fetch.
using TValueReader = PyObject* (*)(const void* slot, size_t length);

// The reader made of a function that answers a PyRef.
template <PyRef (*kRead)(const void* slot, size_t length)>
PyObject* AsReader(const void* slot, size_t length) {
  return kRead(slot, length).Detach();
}

// The reader of a type that Python has no form for throws.
TValueReader GetValueReader(TDataType type);

// The whole of a BLOB as bytes; GetValueReader's gives a `binary`.
PyRef BlobToBytes(const void* slot, size_t length);

// The value of a parameter of data type `type`.
PyRef VariantToPython(const Variant& value, TDataType type);

}  // namespace xelvantis
