// TData: BLOB fields, read and written in either text width.

#include <algorithm>

#include "foundation/blob/blob.h"
#include "foundation/record/data.h"
#include "foundation/record/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Reads, writes, resizes and truncates BLOB fields for callers who count in 8-bit or UTF-16 units,
// whichever width the BLOB itself holds. The methods that take a field find its BLOB through
// GetBlob, hand over to the matching method on the BLOB data, and keep the field's null mark in
// step. When both widths agree the call goes straight to the BLOB; otherwise positions, sizes and
// text are converted first.
void RequireBlobField(const TFieldDesc& field) {
  if (!field.IsBlob()) RaiseMemDataError(kNeedBlobType);
}

// Turns a position in the caller's units into the BLOB's own.
size_t OwnPosition(TBlob& blob, size_t position, TBlobUnits units) {
  const bool as_unicode = units == TBlobUnits::kUtf16;
  if (blob.IsUnicode() == as_unicode) return position;
  // The widths differ here, so the caller's units alone give the direction: a UTF-16 caller is
  // facing an 8-bit BLOB, and the other way round.
  return as_unicode ? blob.GetAnsiPosition(position) : blob.GetUniPosition(position);
}

// The same, with a position past the end taken as the end.
size_t OwnPositionOrEnd(TBlob& blob, size_t position, TBlobUnits units) {
  const size_t size = TData::GetBlobDataSize(blob, {.Units = units});
  return OwnPosition(blob, std::min(position, size), units);
}

// `is_unicode` describes the text coming in, not the result. ToBytes makes the copy that is
// returned, since the converted string dies with the expression.
TBytes InOtherWidth(TByteView text, bool is_unicode) {
  return is_unicode ? ToBytes(ToUtf8(LoadUtf16(text))) : ToBytes(AsBytes(ToUtf16(AsText(text))));
}

}  // namespace

TBlob& TData::GetBlob(const TFieldDesc& field, uint8_t* record) {
  RequireBlobField(field);
  TSharedObject* object = GetFieldObject(field, record);
  if (object == nullptr)
    RaiseAssertionFailed(Format(kNoFieldObject, field.Name, field.FieldNo - 1));
  auto* blob = dynamic_cast<TBlob*>(object);
  if (blob == nullptr) RaiseMemDataError(kNeedBlobType);
  return *blob;
}

void TData::SetBlob(const TFieldDesc& field, uint8_t* record, TBlob& blob) {
  RequireBlobField(field);
  PutSharedObject(field.ValuePtr(record), blob.GetHandle());
}

size_t TData::ReadBlob(const TFieldDesc& field, uint8_t* record, size_t position, size_t count,
                       TByteSpan dest, TBlobOptions options) {
  return ReadBlobData(GetBlob(field, record), position, count, dest, options);
}

void TData::WriteBlob(const TFieldDesc& field, uint8_t* record, size_t position, TByteView source,
                      TBlobUnits units) {
  WriteBlobData(GetBlob(field, record), position, source, units);
  // Runs only after the write has succeeded, so a failed write leaves the null mark as it was.
  // Writing an empty source still makes the field non-null.
  SetNull(field, record, /*value=*/false);
}

size_t TData::TruncateBlob(const TFieldDesc& field, uint8_t* record, size_t size,
                           TBlobUnits units) {
  const size_t stored = TruncateBlobData(GetBlob(field, record), size, units);
  // Cutting to nothing makes the field null, whereas SetBlobSize with 0 leaves an empty value that
  // is not null.
  if (stored == 0) SetNull(field, record, /*value=*/true);
  return stored;
}

size_t TData::GetBlobSize(const TFieldDesc& field, uint8_t* record, TBlobOptions options) {
  RequireBlobField(field);
  // Has to come before GetBlob, which raises when the slot holds no object; a null field simply
  // has size 0.
  if (GetNull(field, record)) return 0;
  return GetBlobDataSize(GetBlob(field, record), options);
}

void TData::SetBlobSize(const TFieldDesc& field, uint8_t* record, size_t size,
                        TBlobOptions options) {
  SetBlobDataSize(GetBlob(field, record), size, options);
  SetNull(field, record, /*value=*/false);
}

size_t TData::ReadBlobData(TBlob& blob, size_t position, size_t count, TByteSpan dest,
                           TBlobOptions options) {
  const TRollbackView view(blob, options.FromRollback);
  if (blob.IsUnicode() == (options.Units == TBlobUnits::kUtf16)) {
    return blob.Read(position, count, dest);
  }

  // The range is cut from the converted text, so only its start has to lie between characters.
  const size_t start = OwnPosition(blob, position, options.Units);
  const TBytes content = blob.AsBytes();
  const TBytes text = InOtherWidth(TByteView(content).subspan(start), blob.IsUnicode());
  // A count of 0 asks for all the rest, and `dest` limits every request: with 12 converted bytes,
  // count 0 and room for 8, 8 are copied.
  count = std::min({count == 0 ? text.size() : count, text.size(), dest.size()});
  CopyBytes({text.data(), count}, dest.data());
  return count;
}

void TData::WriteBlobData(TBlob& blob, size_t position, TByteView source, TBlobUnits units) {
  blob.EnableCache();
  const bool as_unicode = units == TBlobUnits::kUtf16;
  if (blob.IsUnicode() == as_unicode) return blob.Write(position, source);
  // The source is converted on its own, so each piece must begin and end between characters.
  blob.Write(OwnPositionOrEnd(blob, position, units), InOtherWidth(source, as_unicode));
}

size_t TData::TruncateBlobData(TBlob& blob, size_t size, TBlobUnits units) {
  blob.EnableCache();
  size = OwnPosition(blob, size, units);
  blob.Truncate(size);
  return size;
}

size_t TData::GetBlobDataSize(TBlob& blob, TBlobOptions options) {
  const TRollbackView view(blob, options.FromRollback);
  const bool as_unicode = options.Units == TBlobUnits::kUtf16;
  if (blob.IsUnicode() == as_unicode) return blob.GetSize();
  return as_unicode ? blob.GetSizeUni() : blob.GetSizeAnsi();
}

void TData::SetBlobDataSize(TBlob& blob, size_t size, TBlobOptions options) {
  const TRollbackView view(blob, options.FromRollback);
  const bool as_unicode = options.Units == TBlobUnits::kUtf16;
  if (blob.IsUnicode() == as_unicode) return blob.SetSize(size);
  const size_t current = GetBlobDataSize(blob, options);
  if (size <= current) return blob.SetSize(OwnPosition(blob, size, options.Units));
  // New space has no text to convert, so it is scaled by unit size: from 10 to 16 in UTF-16 bytes
  // is a growth of 6, which adds 3 bytes to an 8-bit BLOB.
  const size_t growth = size - current;
  blob.SetSize(blob.GetSize() +
               (as_unicode ? growth / sizeof(char16_t) : growth * sizeof(char16_t)));
}

}  // namespace xelvantis
