#pragma once

#include <string>
#include <string_view>

#include "foundation/record/data_type.h"
#include "runtime/text/bytes.h"
#include "runtime/text/unicode.h"
#include "typemap/convert_info.h"

// Text as a source and as a destination. 8-bit text is UTF-8.
namespace xelvantis::TDataConverters {

// Borrowed text of either width, at any alignment.
struct TText {
  TByteView Bytes;
  bool Wide = false;
};

inline std::string MemToAnsiString(TText text) { return std::string(AsText(text.Bytes)); }
inline std::u16string MemToWideString(TText text) { return LoadUtf16(text.Bytes); }

constexpr size_t UnitSize(bool wide) { return wide ? sizeof(char16_t) : 1; }

inline bool IsUnlimited(TDataType dest, const TConvertInfo& info) {
  return IsBlobType(dest) && info.DestLen <= 0;
}

// The text of a string or GUID source. A negative `SourceLen` is measured only if `measure` is set.
TText SourceText(TDataType source, const TConvertInfo& info, bool measure = false);

// Brings `text` to the width of a string or BLOB type and writes all but its first `skip` units.
TConvertStatus WriteText(TText text, int32_t skip, TDataType dest, TConvertInfo& info);

// Writes the text form of some other value to a string, where too little room is csValueOverflow,
// or, from `SourceOffset` on, to a text BLOB.
TConvertStatus WriteValueText(std::string_view text, TDataType dest, TConvertInfo& info);

// A string into a string or a BLOB.
TConvertStatus TextToText(TDataType source, TDataType dest, TConvertInfo& info);
// A string's own bytes into a byte array; `SourceOffset` counts bytes.
TConvertStatus TextToBytes(TDataType source, TDataType dest, TConvertInfo& info);

using TTextParser = TConvertStatus (*)(std::string_view text, TConvertInfo& info);

// Hands `parse` the whole text of a string, or that of a text BLOB from `SourceOffset` on.
TConvertStatus ParseText(TDataType source, TTextParser parse, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
