/*
 * Reads text from string slots and BLOBs and writes it to strings, BLOBs and byte arrays.
 * SourceText borrows the bytes and notes their width, WriteText converts them if the destination
 * has the other width, and WriteUnits picks the writer for the type. ParseText serves the opposite
 * need: it hands text of either width to a parser that takes 8-bit text.
 */
#include "typemap/converters/text/texts.h"

#include <algorithm>

#include "foundation/base/memory/buffers.h"
#include "runtime/text/unicode.h"
#include "typemap/converters/bytes/blobs.h"
#include "typemap/converters/copy.h"
#include "typemap/converters/value_forms.h"

namespace xelvantis::TDataConverters {
namespace {

// Counts units, not bytes. The text must have a terminator, as nothing else ends the search.
size_t UnitsBeforeTerminator(const uint8_t* text, bool wide) {
  return wide ? WideStrLen(text) : std::strlen(reinterpret_cast<const char*>(text));
}

// Writes text that already has the destination's width. A binary BLOB takes either as it is.
TConvertStatus WriteUnits(TText text, int32_t skip, TDataType dest, TConvertInfo& info) {
  const TByteView rest = SkipUnits(text.Bytes, skip, UnitSize(text.Wide));
  switch (dest) {
    case dtString: return CopyAnsiChars(AsText(rest), info);
    case dtHeapString: return CopyAnsiCharsToHeap(AsText(rest), info);
    case dtWideString: return CopyWideChars(rest, info);
    case dtHeapWideString: return CopyWideCharsToHeap(rest, info);
    default:
      return text.Wide ? WriteBlobWideText(rest, dest != dtBlob, info)
                       : WriteBlobAnsiText(AsText(rest), info);
  }
}

}  // namespace

TText SourceText(TDataType source, const TConvertInfo& info, bool measure) {
  const bool wide = IsWideStringType(source);
  // A heap type's slot holds a pointer to the text, while other types have the text in the slot
  // itself.
  const auto* start = IsHeapType(source) ? Load<const uint8_t*>(info.Source)
                                         : static_cast<const uint8_t*>(info.Source);
  // A heap slot with a null pointer reads as empty text that still has its width.
  if (!start) return {{}, wide};
  // `SourceLen` counts units, so 3 units of wide text span 6 bytes. A negative length that is not
  // measured counts as 0.
  const size_t units = info.SourceLen < 0 && measure
                           ? UnitsBeforeTerminator(start, wide)
                           : static_cast<size_t>(std::max(info.SourceLen, 0));
  return {{start, units * UnitSize(wide)}, wide};
}

// The conversion comes before the skip, so `skip` counts units of the destination's width. An "é"
// is two units in 8-bit text but one in wide text. A binary BLOB gets no conversion and skips
// units of the source's width.
TConvertStatus WriteText(TText text, int32_t skip, TDataType dest, TConvertInfo& info) {
  if (text.Wide == IsWideTextType(dest) || dest == dtBlob) {
    return WriteUnits(text, skip, dest, info);
  }
  // The converted string is a temporary that lives until WriteUnits returns, long enough for the
  // borrowed view of it.
  if (text.Wide) return WriteUnits({AsBytes(ToUtf8(MemToWideString(text)))}, skip, dest, info);
  return WriteUnits({AsBytes(ToUtf16(AsText(text.Bytes))), true}, skip, dest, info);
}

TConvertStatus WriteValueText(std::string_view text, TDataType dest, TConvertInfo& info) {
  if (IsBlobType(dest)) return WriteText({AsBytes(text)}, info.SourceOffset, dest, info);
  const TConvertStatus status = WriteText({AsBytes(text)}, 0, dest, info);
  // A shortened number would read as another one: 12345 cut to three characters is 123. Hence the
  // stronger status.
  return status == csStringTruncated ? csValueOverflow : status;
}

TConvertStatus TextToText(TDataType source, TDataType dest, TConvertInfo& info) {
  // Only a string of the source's own width has a negative length measured. For a BLOB or the
  // other width such a length means empty text.
  const bool same_width = IsStringType(dest) && IsWideStringType(source) == IsWideStringType(dest);
  return WriteText(SourceText(source, info, same_width), info.SourceOffset, dest, info);
}

TConvertStatus TextToBytes(TDataType source, TDataType dest, TConvertInfo& info) {
  return WriteBytes(SkipUnits(SourceText(source, info).Bytes, info.SourceOffset), dest, info);
}

TConvertStatus ParseText(TDataType source, TTextParser parse, TConvertInfo& info) {
  if (source == dtTextBlob) return parse(ReadBlobAnsiText(kNoLimit, info).Value, info);
  if (source == dtWideTextBlob)
    return parse(ReadBlobWideTextAsAnsi(kNoLimit, /*require_unicode=*/true, info).Value, info);
  const TText text = SourceText(source, info);
  // The parser gets a view, for wide text one of a temporary string, so it must not keep the view
  // after it returns.
  return text.Wide ? parse(ToUtf8(MemToWideString(text)), info) : parse(AsText(text.Bytes), info);
}

}  // namespace xelvantis::TDataConverters
