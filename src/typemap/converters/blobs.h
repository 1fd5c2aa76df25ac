#pragma once

#include "foundation/record/data_type.h"
#include "runtime/bytes.h"
#include "typemap/convert_info.h"

// BLOBs as a source. A slot without a BLOB, or text of the wrong width, throws EAssertionFailed.
namespace xelvantis::TDataConverters {

// The content of a text BLOB from the character at `SourceOffset` on.
TBytes ReadWholeBlobText(TDataType source, TConvertInfo& info);

// The content from `SourceOffset` on into a string; a binary BLOB is taken for text of the string's
// width. No more is read than the string has room for, and text that the reading cut is written
// even without `IgnoreErrors`.
TConvertStatus ReadBlobText(TDataType source, TDataType dest, TConvertInfo& info);

// The bytes from `SourceOffset` on into a byte array, or into a variant as an array of bytes.
TConvertStatus ReadBlobBytes(TDataType dest, TConvertInfo& info);
TConvertStatus BlobToVariant(TConvertInfo& info);

// The content as the image of a fixed-size value; an empty BLOB stands for an image of zeros.
TConvertStatus ReadBlobExact(TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
