#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"
#include "typemap/convert_info.h"

// The routines in which every conversion to text or bytes ends. Each appends its argument to the
// destination of `info` at `DestOffset`, sets `SourceLen` to the argument's length and `DestLen` to
// the destination's new one. What exceeds the capacity is cut under `IgnoreErrors`, text at a whole
// character; otherwise nothing is written and `DestLen` becomes the room that there was.
namespace xelvantis::TDataConverters {

// Text and a terminator, in place or in a new heap buffer: csSuccess or csStringTruncated.
TConvertStatus CopyAnsiChars(std::string_view text, TConvertInfo& info);
TConvertStatus CopyAnsiCharsToHeap(std::string_view text, TConvertInfo& info);
// `units` holds UTF-16 at any alignment; AsBytes gives it from a string.
TConvertStatus CopyWideChars(TByteView units, TConvertInfo& info);
TConvertStatus CopyWideCharsToHeap(TByteView units, TConvertInfo& info);

// Bytes, bare or behind a 16-bit length that limits them to 65535: csSuccess or csBinaryTruncated.
TConvertStatus CopyBytes(TByteView bytes, TConvertInfo& info);
TConvertStatus CopyVarBytes(TByteView bytes, TConvertInfo& info);
TConvertStatus CopyBytesToHeap(TByteView bytes, TConvertInfo& info);
TConvertStatus CopyVarBytesToHeap(TByteView bytes, TConvertInfo& info);

// The same for a BLOB, which is cleared first when `DestOffset` is 0 and keeps a rollback copy. The
// text forms give an empty BLOB their character width and throw EAssertionFailed when a filled one
// has the other, unless `require_unicode` is false.
TConvertStatus WriteBlobBytes(TByteView bytes, TConvertInfo& info);
TConvertStatus WriteBlobAnsiText(std::string_view text, TConvertInfo& info);
TConvertStatus WriteBlobWideText(TByteView units, bool require_unicode, TConvertInfo& info);

// The routine above that serves a byte-array or BLOB type.
TConvertStatus WriteBytes(TByteView bytes, TDataType dest, TConvertInfo& info);

// The same from the destination's start, whatever `DestOffset` says.
TConvertStatus WriteBytesAt(TByteView bytes, TDataType dest, TConvertInfo& info);
inline TConvertStatus CopyBytesAt(TByteView bytes, TConvertInfo& info) {
  return WriteBytesAt(bytes, dtBytes, info);
}
inline TConvertStatus CopyVarBytesAt(TByteView bytes, TConvertInfo& info) {
  return WriteBytesAt(bytes, dtVarBytes, info);
}
inline TConvertStatus CopyBytesToHeapAt(TByteView bytes, TConvertInfo& info) {
  return WriteBytesAt(bytes, dtHeapBytes, info);
}
inline TConvertStatus CopyVarBytesToHeapAt(TByteView bytes, TConvertInfo& info) {
  return WriteBytesAt(bytes, dtHeapVarBytes, info);
}
inline TConvertStatus WriteBlobBytesAt(TByteView bytes, TConvertInfo& info) {
  return WriteBytesAt(bytes, dtBlob, info);
}

// Copies a value unchanged. Between BLOB slots the result is a borrowed handle: no reference is
// counted, so the destination must not be a slot that owns its BLOB.
template <size_t kSize>
TConvertStatus CopyValue(TConvertInfo& info) {
  std::memmove(info.Dest, info.Source, kSize);
  return csSuccess;
}

// What remains after the first `offset` units; nothing when they reach past the end.
TByteView SkipUnits(TByteView bytes, int32_t offset, size_t unit_size = 1);

// The longest start of UTF-8 or UTF-16 text that has at most `limit` units and whole characters.
TByteView CutAnsiText(TByteView text, size_t limit);
TByteView CutWideText(TByteView units, size_t limit);

}  // namespace xelvantis::TDataConverters
