#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/base/shared_object.h"
#include "foundation/blob/blob.h"
#include "foundation/record/data_type.h"
#include "foundation/record/string_heap.h"
#include "typemap/converter_manager.h"

namespace xelvantis::test {

// A value of any data type in a buffer that is misaligned and not a byte too large, so that the
// sanitizers see every stray access.
//
// Values are written as text: numbers in decimal (a currency as its scaled integer, a date as its
// day number, a time and a date-time as milliseconds), timestamps as "2024-1-31 12:30:45.500000
// -5:30", strings in UTF-8 whatever their width, and bytes as they are.
class TSlot {
 public:
  // A destination of `capacity` characters or bytes, filled with a pattern.
  TSlot(TDataType type, int capacity);
  TSlot(TDataType type, std::string_view value);
  explicit TSlot(Variant value);
  ~TSlot();

  std::string Show() const;
  // The buffer itself and the content of the BLOB that it refers to.
  TBytes Snapshot() const;

  uint8_t* Address() { return buffer_.data() + 1; }
  const uint8_t* Address() const { return buffer_.data() + 1; }
  TBlob& Blob() const { return *blob_; }
  Variant& Value() const { return variant_->Value; }

  TDataType Type;
  int Length = 0;
  TStringHeap Heap;

 private:
  void Allocate(int capacity);
  void SetContent(TByteView bytes);
  TByteView Content() const;

  TBytes buffer_;
  Ref<TBlob> blob_;
  Ref<TVariantObject> variant_;
};

const TConverterManager& Manager();

// The routine from one type to another, whichever registration holds it; null when there is none.
TConvertProcedure RoutineOf(TDataType source, TDataType dest);

// Converts with the options in `info`; on a write, `dest` takes the new length.
TConvertStatus Convert(const TSlot& source, TSlot& dest, TConvertInfo info);

struct TCase {
  TDataType Source;
  std::string_view Value;
  TDataType Dest;
  // What the destination holds after a success, or after a problem under IgnoreErrors.
  std::string_view Result;
  TConvertStatus Status = csSuccess;
  TConvertInfo Options = {};
  // The status without IgnoreErrors, where it differs.
  std::optional<TConvertStatus> StrictStatus = std::nullopt;
};

TConvertInfo Sized(int length, int scale = 0);
TConvertInfo Formatted(std::string_view format, int length = 0, int source_scale = 0);

// Runs each case with and without IgnoreErrors. Without it, a problem must leave the destination
// as it was, unless `may_write` is set. Text and bytes with no length given get ample room.
void ExpectConversions(std::initializer_list<TCase> cases, bool may_write = false);

}  // namespace xelvantis::test
