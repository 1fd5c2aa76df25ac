#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/record/data_type.h"
#include "foundation/record/string_heap.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// Writes text or bytes, and their length, into a prefixed slot. A heap type gets a new buffer and
// releases its old one.
struct TSlotWriter {
  // Text is cut to `limit` characters.
  void PutText(std::string_view text, size_t limit) const;
  void PutText(std::u16string_view text, size_t limit) const;
  void PutBytes(TByteView bytes) const;

  TStringHeap& Heap;
  TDataType DataType;
  uint8_t* Value;
  uint8_t* Prefix;  // May be null.
};

// Rounds half away from zero. At scale 0 the value stays as it is.
double RoundToScale(double value, int scale);

}  // namespace xelvantis
