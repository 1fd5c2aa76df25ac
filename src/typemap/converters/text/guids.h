#pragma once

#include <string_view>

#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"
#include "typemap/convert_info.h"
#include "typemap/converters/outcome.h"

// GUIDs as 38 characters in braces, and as 16 bytes in the order of their digits.
namespace xelvantis::TDataConverters {

// Completes the braces, checks the text and stores it with a terminator: always 39 bytes. What is
// no GUID gives csInvalidGUIDValue and, under `IgnoreErrors`, the GUID of zeros.
TConvertStatus CopyGUIDText(std::string_view text, TConvertInfo& info);
TConvertStatus BytesToGUIDText(TByteView bytes, TConvertInfo& info);

// Takes text with or without braces and hyphens. What is no GUID gives zeros and
// csInvalidGUIDValue.
TChecked<TBytes> GUIDTextToBytes(std::string_view text);

// A GUID source into a string or a byte array.
TConvertStatus GUIDToText(TDataType dest, TConvertInfo& info);
TConvertStatus GUIDToBytes(TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
