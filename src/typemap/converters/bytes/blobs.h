#pragma once

#include <string>

#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"
#include "typemap/convert_info.h"
#include "typemap/converters/outcome.h"

// BLOBs as a source. A slot without a BLOB, or text of the wrong width, throws EAssertionFailed.
namespace xelvantis::TDataConverters {

inline constexpr size_t kNoLimit = SIZE_MAX;

// The text from the character at `SourceOffset` on, which then becomes 0. Text of more than `limit`
// units is cut at a whole character and gives csStringTruncated.
TChecked<std::string> ReadBlobAnsiText(size_t limit, TConvertInfo& info);
TChecked<std::u16string> ReadBlobWideText(size_t limit, bool require_unicode, TConvertInfo& info);
// The same in the other width. They read what could make `limit` units, so may give more.
TChecked<std::u16string> ReadBlobAnsiTextAsWide(size_t limit, TConvertInfo& info);
TChecked<std::string> ReadBlobWideTextAsAnsi(size_t limit, bool require_unicode,
                                             TConvertInfo& info);

// The content from `SourceOffset` on into a string; a binary BLOB is taken for text of the string's
// width. No more is read than the string has room for, and text that the reading cut is written
// even without `IgnoreErrors`.
TConvertStatus ReadBlobText(TDataType source, TDataType dest, TConvertInfo& info);

// The bytes from `SourceOffset` on into a byte array, or into a variant as an array of bytes.
TConvertStatus BlobToBytes(TDataType dest, TConvertInfo& info);
TConvertStatus BlobToVariant(TConvertInfo& info);

inline TConvertStatus ReadBlobBytes(TConvertInfo& info) { return BlobToBytes(dtBytes, info); }
inline TConvertStatus ReadBlobVarBytes(TConvertInfo& info) { return BlobToBytes(dtVarBytes, info); }
inline TConvertStatus ReadBlobBytesToHeap(TConvertInfo& info) {
  return BlobToBytes(dtHeapBytes, info);
}
inline TConvertStatus ReadBlobVarBytesToHeap(TConvertInfo& info) {
  return BlobToBytes(dtHeapVarBytes, info);
}

// The content as the image of a fixed-size value; an empty BLOB stands for an image of zeros.
TConvertStatus ReadBlobExact(TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
