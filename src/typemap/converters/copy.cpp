#include "typemap/converters/copy.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/blob/blob.h"
#include "foundation/record/string_heap.h"
#include "runtime/scope_exit.h"
#include "runtime/text/unicode.h"
#include "typemap/converters/outcome.h"
#include "typemap/converters/slots.h"
#include "typemap/messages.h"

namespace xelvantis::TDataConverters {
namespace {

TByteView CutBytes(TByteView bytes, size_t limit) { return bytes.first(limit); }

// What a destination holds.
struct TContent {
  size_t UnitSize;
  TConvertStatus TooLong;
  TByteView (*Cut)(TByteView, size_t);
};

constexpr TContent kAnsiText = {1, csStringTruncated, CutAnsiText};
constexpr TContent kWideText = {sizeof(char16_t), csStringTruncated, CutWideText};
constexpr TContent kBinary = {1, csBinaryTruncated, CutBytes};

// What stands around the content in its buffer.
enum TFraming { frNone, frTerminator, frLengthWord };

// Measures `value` against `capacity` and sets both lengths of `info`. Gives the part to append, or
// no value when nothing may be written.
TChecked<std::optional<TByteView>> Fit(TByteView value, const TContent& content, int32_t capacity,
                                       TConvertInfo& info) {
  Require(info.DestOffset >= 0, kNegativeOffset);
  const auto units = static_cast<int64_t>(value.size() / content.UnitSize);
  const int64_t room = int64_t{capacity} - info.DestOffset;
  info.SourceLen = static_cast<int32_t>(std::min<int64_t>(units, INT32_MAX));
  TConvertStatus status = csSuccess;
  if (units > room) [[unlikely]] {
    status = content.TooLong;
    if (!info.IgnoreErrors) info.DestLen = static_cast<int32_t>(room);
    if (!info.IgnoreErrors || room < 0) return {std::nullopt, status};
    value = content.Cut(value, static_cast<size_t>(room));
  }
  info.DestLen = info.DestOffset + static_cast<int32_t>(value.size() / content.UnitSize);
  return {value, status};
}

// A destination's buffer: the content in its framing.
template <const TContent& kContent, TFraming kFraming>
struct TBuffer {
  static constexpr size_t kHeaderSize = kFraming == frLengthWord ? kLengthPrefixSize : 0;
  static constexpr size_t kTrailerSize = kFraming == frTerminator ? kContent.UnitSize : 0;

  static TConvertStatus Copy(TByteView value, TConvertInfo& info) {
    const auto [part, status] = Fit(value, kContent, Capacity(info), info);
    if (part) Append(*part, static_cast<uint8_t*>(info.Dest), info);
    return status;
  }

  // The old buffer goes last, because the value may lie in it.
  static TConvertStatus CopyToHeap(TByteView value, TConvertInfo& info) {
    Require(info.StringHeap != nullptr, kNoStringHeap);
    const auto [part, status] = Fit(value, kContent, Capacity(info), info);
    if (!part) return status;
    const size_t kept = KeptSize(info);
    auto* old_buffer = Load<uint8_t*>(info.Dest);
    const size_t size = kHeaderSize + kept + part->size() + kTrailerSize;
    uint8_t* buffer = info.StringHeap->NewBuf(static_cast<ptrdiff_t>(size));
    if (old_buffer) {
      std::copy_n(old_buffer + kHeaderSize, kept, buffer + kHeaderSize);
    } else {
      std::fill_n(buffer + kHeaderSize, kept, 0);
    }
    Append(*part, buffer, info);
    Store(info.Dest, buffer);
    info.StringHeap->DisposeBuf(old_buffer);
    return status;
  }

  static int32_t Capacity(const TConvertInfo& info) {
    return kFraming == frLengthWord ? std::min<int32_t>(info.DestLen, UINT16_MAX) : info.DestLen;
  }

  static size_t KeptSize(const TConvertInfo& info) {
    return static_cast<size_t>(info.DestOffset) * kContent.UnitSize;
  }

  // The framing follows the content, whose source it may overlap.
  static void Append(TByteView part, uint8_t* buffer, const TConvertInfo& info) {
    uint8_t* position = buffer + kHeaderSize + KeptSize(info);
    xelvantis::CopyBytes(part, position);
    std::fill_n(position + part.size(), kTrailerSize, 0);
    if constexpr (kFraming == frLengthWord) Store(buffer, static_cast<uint16_t>(info.DestLen));
  }
};

enum TBlobKind { bkAny, bkAnsi, bkUnicode };

TConvertStatus WriteBlob(TByteView value, const TContent& content, TBlobKind kind,
                         TConvertInfo& info) {
  const int32_t limit = info.DestLen > 0 ? std::max(info.DestLen, info.DestOffset) : INT32_MAX;
  const auto [part, status] = Fit(value, content, limit, info);
  if (!part) return status;
  auto& blob = ObjectIn<TBlob>(info.Dest);
  if (kind != bkAny) {
    if (blob.GetSize() == 0) blob.SetIsUnicode(kind == bkUnicode);
    Require(blob.IsUnicode() == (kind == bkUnicode), kWrongBlobKind);
  }
  blob.EnableCache();
  if (info.DestOffset == 0) blob.Clear();
  blob.Write(static_cast<size_t>(info.DestOffset) * content.UnitSize, *part);
  return status;
}

}  // namespace

TConvertStatus CopyAnsiChars(std::string_view text, TConvertInfo& info) {
  return TBuffer<kAnsiText, frTerminator>::Copy(AsBytes(text), info);
}

TConvertStatus CopyAnsiCharsToHeap(std::string_view text, TConvertInfo& info) {
  return TBuffer<kAnsiText, frTerminator>::CopyToHeap(AsBytes(text), info);
}

TConvertStatus CopyWideChars(TByteView units, TConvertInfo& info) {
  return TBuffer<kWideText, frTerminator>::Copy(units, info);
}

TConvertStatus CopyWideCharsToHeap(TByteView units, TConvertInfo& info) {
  return TBuffer<kWideText, frTerminator>::CopyToHeap(units, info);
}

TConvertStatus CopyBytes(TByteView bytes, TConvertInfo& info) {
  return TBuffer<kBinary, frNone>::Copy(bytes, info);
}

TConvertStatus CopyVarBytes(TByteView bytes, TConvertInfo& info) {
  return TBuffer<kBinary, frLengthWord>::Copy(bytes, info);
}

// The spare byte gives even an empty value a buffer.
TConvertStatus CopyBytesToHeap(TByteView bytes, TConvertInfo& info) {
  return TBuffer<kBinary, frTerminator>::CopyToHeap(bytes, info);
}

TConvertStatus CopyVarBytesToHeap(TByteView bytes, TConvertInfo& info) {
  return TBuffer<kBinary, frLengthWord>::CopyToHeap(bytes, info);
}

TConvertStatus WriteBlobBytes(TByteView bytes, TConvertInfo& info) {
  return WriteBlob(bytes, kBinary, bkAny, info);
}

TConvertStatus WriteBlobAnsiText(std::string_view text, TConvertInfo& info) {
  return WriteBlob(AsBytes(text), kAnsiText, bkAnsi, info);
}

TConvertStatus WriteBlobWideText(TByteView units, bool require_unicode, TConvertInfo& info) {
  return WriteBlob(units, kWideText, require_unicode ? bkUnicode : bkAny, info);
}

TConvertStatus WriteBytes(TByteView bytes, TDataType dest, TConvertInfo& info) {
  switch (dest) {
    case dtBytes: return CopyBytes(bytes, info);
    case dtVarBytes: return CopyVarBytes(bytes, info);
    case dtHeapBytes: return CopyBytesToHeap(bytes, info);
    case dtHeapVarBytes: return CopyVarBytesToHeap(bytes, info);
    default: return WriteBlobBytes(bytes, info);
  }
}

TConvertStatus WriteBytesAt(TByteView bytes, TDataType dest, TConvertInfo& info) {
  const int32_t offset = std::exchange(info.DestOffset, 0);
  const TScopeExit restore([&] { info.DestOffset = offset; });
  return WriteBytes(bytes, dest, info);
}

TByteView SkipUnits(TByteView bytes, int32_t offset, size_t unit_size) {
  Require(offset >= 0, kNegativeOffset);
  return bytes.subspan(std::min(static_cast<size_t>(offset) * unit_size, bytes.size()));
}

TByteView CutAnsiText(TByteView text, size_t limit) {
  return AsBytes(TruncateUtf8(AsText(text), limit));
}

TByteView CutWideText(TByteView units, size_t limit) {
  constexpr size_t kUnit = sizeof(char16_t);
  if (units.size() / kUnit <= limit) return units;
  const uint8_t* cut = units.data() + limit * kUnit;
  const bool splits_pair = limit > 0 && IsHighSurrogate(Load<char16_t>(cut - kUnit)) &&
                           IsLowSurrogate(Load<char16_t>(cut));
  return units.first((splits_pair ? limit - 1 : limit) * kUnit);
}

}  // namespace xelvantis::TDataConverters
