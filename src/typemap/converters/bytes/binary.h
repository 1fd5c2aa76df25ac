#pragma once

#include <string>
#include <string_view>

#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"
#include "typemap/convert_info.h"

// Byte arrays as a source, and the raw images of fixed-size values in both directions.
namespace xelvantis::TDataConverters {

// All the bytes of a byte-array source.
TByteView SourceBytes(TDataType source, const TConvertInfo& info);

// A fixed-size value's own bytes into a byte array or BLOB, whatever the offsets say.
TConvertStatus WriteImage(TDataType source, TDataType dest, TConvertInfo& info);

// Takes `image` for a value of a fixed-size type and checks that it is one. A wrong size or a
// malformed decimal gives `invalid`; under `IgnoreErrors` a short image is filled up with zeros.
TConvertStatus StoreImage(TByteView image, TConvertStatus invalid, TDataType dest,
                          const TConvertInfo& info);
// The same with csInvalidBinaryValue, for bare bytes and for bytes behind a length word.
TConvertStatus CopyExactBytes(TByteView bytes, TDataType dest, const TConvertInfo& info);
TConvertStatus CopyExactVarBytes(const void* source, TDataType dest, const TConvertInfo& info);

// Bytes as characters; an odd last byte is a UTF-16 unit by itself. Those without a length word
// lose their zero padding.
std::string_view BytesToAnsiText(TByteView bytes);
std::u16string BytesToWideText(TByteView bytes);
std::string_view VarBytesToAnsiText(const void* source);
std::u16string VarBytesToWideText(const void* source);
// The same from a byte-array source into a string.
TConvertStatus BytesToText(TDataType source, TDataType dest, TConvertInfo& info);
// The bytes from `SourceOffset` on into a byte array or BLOB.
TConvertStatus BytesToBytes(TDataType source, TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
