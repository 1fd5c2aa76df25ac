#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/shared_object.h"
#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// A borrowed value in the form that it has in a record slot, after the length prefix. For a heap
// or shared-object type, Data points at the pointer.
struct TValueRef {
  // The bytes or characters of a prefixed type, followed through the heap pointer if there is one.
  const void* Content() const { return IsHeapType(DataType) ? Load<const void*>(Data) : Data; }

  const void* Data = nullptr;
  uint16_t Len = 0;  // The length prefix; 0 for a type without one.
  TDataType DataType = dtUnknown;
  bool Fixed = false;  // Chooses TrimFixedChar over TrimVarChar.
};

// A field's value, which either lies in the record or in a buffer that this object owns.
struct TFieldValue : TValueRef {
  // Points Data at a new zero-filled buffer, and returns it.
  uint8_t* Own(size_t size) {
    Buffer = std::make_unique<uint8_t[]>(size);
    Data = Buffer.get();
    return Buffer.get();
  }

  bool IsBlank = true;
  std::unique_ptr<uint8_t[]> Buffer;
  Ref<TSharedObject> Object{};  // Keeps alive an object that only Buffer refers to.
};

// The object whose handle a slot holds, or null. Neither function touches a reference count.
inline TSharedObject* GetSharedObject(const void* slot) { return Load<TSharedObject*>(slot); }
inline void PutSharedObject(void* slot, TSharedObject* object) { Store(slot, object); }

// What the engine needs of the shared object in a vector field. The vector class derives from both.
class TComparableVector {
 public:
  virtual std::string VectorText() = 0;
  // -1, 0 or 1. Throws when `other` is of another class.
  virtual int CompareVector(TSharedObject& other) = 0;

 protected:
  ~TComparableVector() = default;
};

}  // namespace xelvantis
