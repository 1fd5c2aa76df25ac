/*
 * Reads BLOB content and hands it to the writers for text, bytes, variants and fixed-size images.
 * The readers share ReadUnits, which skips the source offset and stops at a limit. Where the
 * destination is bounded, they ask for one unit more than fits, so that a loss shows without
 * loading the whole BLOB.
 */
#include "typemap/converters/blobs.h"

#include <algorithm>

#include "foundation/blob/blob.h"
#include "typemap/converters/binary.h"
#include "typemap/converters/copy.h"
#include "typemap/converters/outcome.h"
#include "typemap/converters/slots.h"
#include "typemap/converters/texts.h"
#include "typemap/converters/value_forms.h"
#include "typemap/converters/variants.h"
#include "typemap/messages.h"

namespace xelvantis::TDataConverters {
namespace {

// ReadUnits takes the minimum with the real size before it multiplies, so this value can't
// overflow there.
constexpr size_t kNoLimit = SIZE_MAX;

// Ask before writing, since a write replaces the capacity in `DestLen` with the new length. A
// capacity of 10 with 4 units present leaves 6; a full destination leaves 0.
size_t RoomOf(const TConvertInfo& info) {
  return static_cast<size_t>(std::max<int64_t>(int64_t{info.DestLen} - info.DestOffset, 0));
}

// The whole units that follow the first `offset` ones.
size_t UnitsAfter(TBlob& blob, int32_t offset, size_t unit_size) {
  Require(offset >= 0, kNegativeOffset);
  // An odd last byte of wide text isn't counted: 7 bytes are 3 units, and 2 remain after an offset
  // of 1.
  const size_t units = blob.GetSize() / unit_size;
  return units - std::min(units, static_cast<size_t>(offset));
}

TBytes ReadUnits(TBlob& blob, int32_t offset, size_t limit, size_t unit_size = 1) {
  TBytes bytes(std::min(UnitsAfter(blob, offset, unit_size), limit) * unit_size);
  if (!bytes.empty()) blob.Read(static_cast<size_t>(offset) * unit_size, bytes.size(), bytes);
  return bytes;
}

TBytes ReadText(TDataType source, bool wide, size_t limit, TConvertInfo& info) {
  auto& blob = ObjectIn<TBlob>(info.Source);
  Require(blob.IsUnicode() == wide || (source == dtBlob && wide), kWrongBlobKind);
  TBytes text = ReadUnits(blob, info.SourceOffset, limit, UnitSize(wide));
  // The returned text already starts behind the offset, so the record now describes that text; a
  // second skip would lose characters.
  info.SourceOffset = 0;
  info.SourceLen = static_cast<int32_t>(text.size() / UnitSize(wide));
  return text;
}

}  // namespace

TBytes ReadWholeBlobText(TDataType source, TConvertInfo& info) {
  return ReadText(source, source == dtWideTextBlob, kNoLimit, info);
}

TConvertStatus ReadBlobText(TDataType source, TDataType dest, TConvertInfo& info) {
  constexpr size_t kMaxBytesPerWideUnit = 3;
  const bool wide = IsWideTextType(source == dtBlob ? dest : source);
  // Narrow text may need 3 bytes for one wide unit, so room for 10 units allows 30 bytes, and 31
  // are read.
  const size_t limit = RoomOf(info) * (!wide && IsWideTextType(dest) ? kMaxBytesPerWideUnit : 1);
  // One unit more shows whether the text goes on, and whether the limit falls inside a character.
  const TBytes text = ReadText(source, wide, limit + 1, info);
  const TByteView part = wide ? CutWideText(text, limit) : CutAnsiText(text, limit);
  // WriteText sees just the part that was kept, so the cut made here needs a status of its own.
  const TConvertStatus read = part.size() < text.size() ? csStringTruncated : csSuccess;
  return FirstProblem(read, WriteText({part, wide}, 0, dest, info));
}

TConvertStatus ReadBlobBytes(TDataType dest, TConvertInfo& info) {
  auto& blob = ObjectIn<TBlob>(info.Source);
  const size_t available = UnitsAfter(blob, info.SourceOffset, 1);
  // One byte more than fits is enough for the copy to report the loss.
  const TConvertStatus status =
      WriteBytes(ReadUnits(blob, info.SourceOffset, RoomOf(info) + 1), dest, info);
  // Reports what the BLOB had to offer, not what was read: with 1000 bytes, offset 200 and room
  // for 100, 101 are read and this is 800.
  info.SourceLen = static_cast<int32_t>(std::min<size_t>(available, INT32_MAX));
  return status;
}

TConvertStatus BlobToVariant(TConvertInfo& info) {
  return StoreByteArray(ReadUnits(ObjectIn<TBlob>(info.Source), info.SourceOffset, kNoLimit), info);
}

TConvertStatus ReadBlobExact(TDataType dest, TConvertInfo& info) {
  // The extra byte gives a BLOB that is too long a wrong size, which StoreImage then refuses.
  TBytes image = ReadUnits(ObjectIn<TBlob>(info.Source), 0, ImageSize(dest) + 1);
  if (image.empty()) image.resize(ImageSize(dest));
  return StoreImage(image, csInvalidBlobValue, dest, info);
}

}  // namespace xelvantis::TDataConverters
