#pragma once

#include "foundation/record/data_type.h"
#include "runtime/bytes.h"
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
TConvertStatus CopyExactBytes(TDataType source, TDataType dest, TConvertInfo& info);

// The bytes as the characters of a string. Arrays without a length word lose their zero padding.
TConvertStatus BytesToText(TDataType source, TDataType dest, TConvertInfo& info);
// The bytes from `SourceOffset` on into a byte array or BLOB.
TConvertStatus BytesToBytes(TDataType source, TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
