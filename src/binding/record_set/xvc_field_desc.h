#pragma once

#include <string>

#include "access/record_set/field_desc.h"
#include "binding/client/exchange/charset_codec.h"
#include "binding/data_types.h"

namespace xelvantis {

// A field of a TGDSRecordSet. For wide text, Length counts the UTF-16 units that a value may take,
// which can be more than CharCount: twice in UTF-8, and one for each byte in UNICODE_FSS.
class TXVCFieldDesc : public TCRFieldDesc {
 public:
  using TCRFieldDesc::TCRFieldDesc;

  void UpdateTableFlags(bool is_updating, const TCRTableInfo* table) override {
    if (!IsComputed) TCRFieldDesc::UpdateTableFlags(is_updating, table);
  }

  // Whether this is a long string that is presented as a text blob.
  bool IsStringMemo() const {
    return IsBlob() && (SubDataType() == dtString || SubDataType() == dtWideString ||
                        SubDataType() == dtFixedString || SubDataType() == dtFixedWideString);
  }
  // Whether the client library cannot write a value straight into the record.
  bool NeedsFetchBuffer() const {
    return IsComplex() || DataType() == dtWideString || Codec != nullptr;
  }

  int SQLVarIndex = -1;  // The column in the statement; -1 for a field that has none.
  int SQLSubType = 0;
  int CharsetID = 0;
  int BytesPerChar = 1;
  int CharCount = 0;  // The declared length of a text or bytes column.
  // Of text that comes in a character set other than UTF-8, which the field holds as UTF-8.
  const TCharsetCodec* Codec = nullptr;
  std::string FieldSource;  // The column's domain, when it was asked for.
  bool IsComputed = false;
};

}  // namespace xelvantis
