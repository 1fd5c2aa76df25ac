#include "typemap/converters/bytes/blobs.h"

#include <algorithm>

#include "foundation/blob/blob.h"
#include "runtime/text/unicode.h"
#include "typemap/converters/bytes/binary.h"
#include "typemap/converters/copy.h"
#include "typemap/converters/outcome.h"
#include "typemap/converters/slots.h"
#include "typemap/converters/text/texts.h"
#include "typemap/converters/value_forms.h"
#include "typemap/converters/variants/variants.h"
#include "typemap/messages.h"

namespace xelvantis::TDataConverters {
namespace {

size_t RoomOf(const TConvertInfo& info) {
  return static_cast<size_t>(std::max<int64_t>(int64_t{info.DestLen} - info.DestOffset, 0));
}

// The whole units that follow the first `offset` ones.
size_t UnitsAfter(TBlob& blob, int32_t offset, size_t unit_size) {
  Require(offset >= 0, kNegativeOffset);
  const size_t units = blob.GetSize() / unit_size;
  return units - std::min(units, static_cast<size_t>(offset));
}

TBytes ReadUnits(TBlob& blob, int32_t offset, size_t limit, size_t unit_size = 1) {
  TBytes bytes(std::min(UnitsAfter(blob, offset, unit_size), limit) * unit_size);
  if (!bytes.empty()) blob.Read(static_cast<size_t>(offset) * unit_size, bytes.size(), bytes);
  return bytes;
}

TChecked<TBytes> ReadText(TBlob& blob, bool wide, size_t limit, TConvertInfo& info) {
  // One unit more shows whether the text goes on, and whether the limit falls inside a character.
  TBytes text = ReadUnits(blob, info.SourceOffset, std::max(limit, limit + 1), UnitSize(wide));
  const size_t size = (wide ? CutWideText(text, limit) : CutAnsiText(text, limit)).size();
  const TConvertStatus status = size < text.size() ? csStringTruncated : csSuccess;
  text.resize(size);
  info.SourceOffset = 0;
  info.SourceLen = static_cast<int32_t>(size / UnitSize(wide));
  return {std::move(text), status};
}

}  // namespace

TChecked<std::string> ReadBlobAnsiText(size_t limit, TConvertInfo& info) {
  auto& blob = ObjectIn<TBlob>(info.Source);
  Require(!blob.IsUnicode(), kWrongBlobKind);
  const auto [text, status] = ReadText(blob, /*wide=*/false, limit, info);
  return {std::string(AsText(text)), status};
}

TChecked<std::u16string> ReadBlobWideText(size_t limit, bool require_unicode, TConvertInfo& info) {
  auto& blob = ObjectIn<TBlob>(info.Source);
  Require(blob.IsUnicode() || !require_unicode, kWrongBlobKind);
  const auto [text, status] = ReadText(blob, /*wide=*/true, limit, info);
  return {LoadUtf16(text), status};
}

TChecked<std::u16string> ReadBlobAnsiTextAsWide(size_t limit, TConvertInfo& info) {
  constexpr size_t kMaxBytesPerUnit = 3;
  const auto [text, status] =
      ReadBlobAnsiText(std::min(limit, kNoLimit / kMaxBytesPerUnit) * kMaxBytesPerUnit, info);
  return {ToUtf16(text), status};
}

TChecked<std::string> ReadBlobWideTextAsAnsi(size_t limit, bool require_unicode,
                                             TConvertInfo& info) {
  const auto [text, status] = ReadBlobWideText(limit, require_unicode, info);
  return {ToUtf8(text), status};
}

TConvertStatus ReadBlobText(TDataType source, TDataType dest, TConvertInfo& info) {
  const auto write = [&](const auto& text) {
    return FirstProblem(text.Status,
                        WriteText({AsBytes(text.Value), IsWideStringType(dest)}, 0, dest, info));
  };
  const size_t room = RoomOf(info);
  if (!IsWideStringType(dest)) {
    return write(source == dtWideTextBlob
                     ? ReadBlobWideTextAsAnsi(room, /*require_unicode=*/true, info)
                     : ReadBlobAnsiText(room, info));
  }
  return write(source == dtTextBlob ? ReadBlobAnsiTextAsWide(room, info)
                                    : ReadBlobWideText(room, source == dtWideTextBlob, info));
}

TConvertStatus BlobToBytes(TDataType dest, TConvertInfo& info) {
  auto& blob = ObjectIn<TBlob>(info.Source);
  const size_t available = UnitsAfter(blob, info.SourceOffset, 1);
  // One byte more than fits is enough for the copy to report the loss.
  const TConvertStatus status =
      WriteBytes(ReadUnits(blob, info.SourceOffset, RoomOf(info) + 1), dest, info);
  info.SourceLen = static_cast<int32_t>(std::min<size_t>(available, INT32_MAX));
  return status;
}

TConvertStatus BlobToVariant(TConvertInfo& info) {
  return StoreByteArray(ReadUnits(ObjectIn<TBlob>(info.Source), info.SourceOffset, kNoLimit), info);
}

TConvertStatus ReadBlobExact(TDataType dest, TConvertInfo& info) {
  TBytes image = ReadUnits(ObjectIn<TBlob>(info.Source), 0, ImageSize(dest) + 1);
  if (image.empty()) image.resize(ImageSize(dest));
  return StoreImage(image, csInvalidBlobValue, dest, info);
}

}  // namespace xelvantis::TDataConverters
