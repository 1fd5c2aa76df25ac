/*
 * Converts GUIDs between their text form, their 16 bytes and the string, BLOB and byte array
 * destinations. Text that is to be stored as a GUID passes through CopyGUIDText, which checks it,
 * so BytesToGUIDText only has to build the digits and hyphens. The way to bytes runs through
 * GUIDTextToBytes, whose status then decides whether anything is written.
 */
#include "typemap/converters/text/guids.h"

#include <string>

#include "foundation/base/memory/marshal.h"
#include "runtime/text/guid.h"
#include "runtime/text/text.h"
#include "typemap/converters/copy.h"
#include "typemap/converters/outcome.h"
#include "typemap/converters/text/texts.h"

namespace xelvantis::TDataConverters {
namespace {

constexpr size_t kGuidSize = 16;
constexpr char kZeroGuidText[] = "{00000000-0000-0000-0000-000000000000}";

}  // namespace

// On failure the value still has 16 bytes, so a caller that tolerates the problem can write it
// like a real GUID.
TChecked<TBytes> GUIDTextToBytes(std::string_view text) {
  // Keeps the 36 characters after the opening brace, which drops the closing one as well.
  if (text.starts_with('{')) text = text.substr(1, kGuidTextLength - 2);
  std::optional<TBytes> bytes = TryFromHex(ReplaceAll(text, "-", ""));
  if (!bytes || bytes->size() != kGuidSize) return {TBytes(kGuidSize), csInvalidGUIDValue};
  return {*std::move(bytes)};
}

TConvertStatus CopyGUIDText(std::string_view text, TConvertInfo& info) {
  std::string braced(Trim(text));
  // Each brace is added on its own, so text with only one of them is completed too.
  if (!braced.starts_with('{')) braced.insert(0, 1, '{');
  if (!braced.ends_with('}')) braced += '}';
  const bool valid = TryStrToGUID(braced).has_value();
  return Proceed(valid ? csSuccess : csInvalidGUIDValue, info, [&] {
    CopyBuffer(valid ? braced.c_str() : kZeroGuidText, info.Dest, kGuidTextLength + 1);
    info.SourceLen = info.DestLen = kGuidTextLength;
    return csSuccess;
  });
}

TConvertStatus BytesToGUIDText(TByteView bytes, TConvertInfo& info) {
  // Empty text becomes "{}", which is no GUID, so a wrong size takes the same path as invalid
  // text.
  if (bytes.size() != kGuidSize) return CopyGUIDText({}, info);
  std::string text = ToHex(bytes);
  // Works from the back, so that an insertion does not shift the positions still to come: 32
  // digits become groups of 8, 4, 4, 4 and 12.
  for (const size_t digits_before : {20, 16, 12, 8}) text.insert(digits_before, 1, '-');
  return CopyGUIDText(text, info);
}

TConvertStatus GUIDToText(TDataType dest, TConvertInfo& info) {
  if (IsNarrowStringType(dest)) return TextToText(dtGuid, dest, info);
  return WriteText(SourceText(dtGuid, info), 0, dest, info);
}

TConvertStatus GUIDToBytes(TDataType dest, TConvertInfo& info) {
  TChecked<TBytes> guid = GUIDTextToBytes(AsText(SourceText(dtGuid, info, /*measure=*/true).Bytes));
  if (dest == dtHeapBytes || dest == dtHeapVarBytes) {
    return Proceed(guid.Status, info, [&] { return WriteBytes(guid.Value, dest, info); });
  }

  // Part of a GUID identifies nothing, so a field that is too short gets zeros.
  if (info.DestLen < static_cast<int32_t>(kGuidSize)) guid = {TBytes(kGuidSize), csBinaryTruncated};
  // A tolerated problem writes zeros below. Otherwise nothing is written, and the length in front
  // of the data must be set to 0 here.
  if (dest == dtVarBytes && !MayWrite(guid.Status, info)) Store<uint16_t>(info.Dest, 0);
  return Proceed(guid.Status, info, [&] { return WriteBytesAt(guid.Value, dest, info); });
}

}  // namespace xelvantis::TDataConverters
