#pragma once

#include <optional>
#include <string_view>

#include "binding/client/exchange/charset_codec.h"
#include "binding/command/xvc_param_desc.h"
#include "foundation/timestamp/timestamp.h"

namespace xelvantis {

class TGDSConnection;

// Moves one value of a parameter into an entry of the input area, or out of one of the output area.
// An entry is always labelled as what its bytes are; the server converts from there.
class TParamTransfer {
 public:
  TParamTransfer(TGDSCommand& command, TXVCParamDesc& param, TParamItem& item,
                 TSQLVARAccessor& entry);
  // For the input at `position` among the parameters that the command sends, for a caller that
  // has checked the command's connection already. It may write one row after another.
  TParamTransfer(TGDSCommand& command, TGDSConnection& connection, TXVCParamDesc& param,
                 int position, TParamItem& item, TSQLVARAccessor& entry);

  TXVCParamDesc& Param() const { return param_; }

  // Aims the entry at the value of `row`, which must not change until it has been sent. A blob is
  // written to the server. Nothing is ever cut: a value that the entry cannot hold throws.
  void WriteParamValue(int row) {
    if (const TPackedValues* rows = param_.GetPackedValues()) return WritePackedValue(*rows, row);
    WriteVariantValue(row);
  }

  // Makes the entry receive the column `described` in the form of the parameter's data type.
  void PrepareOutput(const TSQLVARAccessor& described);
  // Takes what the entry has received as the value of `row`.
  void ReadOutputValue(int row, const TSQLVARAccessor& described);

 private:
  // Labels the entry and aims it at the item's buffer, which it returns.
  uint8_t* Label(int sql_type, size_t length, int scale = 0, int sub_type = 0);
  template <class T>
  void Put(int sql_type, const T& value, int scale = 0);
  [[noreturn]] void RaiseOutOfRange() const;
  void CheckExactNumber(double value);
  int BooleanSqlType() const;
  bool IsNullInput(int row) const;

  void WriteNull();
  // Apart, so that a row of a batch needs no frame for a variant.
  void WritePackedValue(const TPackedValues& rows, int row);
  void WriteVariantValue(int row);
  void WriteByDataType(const Variant& value);
  // Writes a value of a type in the table of fixed slots, in the slot's SQL type and scale.
  void WriteFixed(int sql_type, int scale, const Variant& value);
  template <class T>
  void WriteInteger(int sql_type, int64_t value);
  void WriteDouble(double value);
  void WriteBoolean(bool value);
  void WriteSingle(double value);
  void WriteBytes(TByteView bytes, int charset_id);
  void WriteText(const Variant& value);
  void WriteText(std::string_view text);
  void CheckBytesSendable(std::string_view bytes);
  // What the server describes of this input, asked once; null when it describes none.
  const TSQLVARAccessor* DescribedInput();
  // Whether the server describes this parameter as text: a text column or BLOB, not OCTETS.
  bool IsForText();
  // The codec of the set that the server takes the text of this parameter in, and that set's id,
  // which labels the value; null when the text goes as it is. `column_charset_id` is ColumnCharset.
  const TCharsetCodec* TextCodec(int column_charset_id, int& charset_id);
  // Whether text goes in the set of the column it is for, as on a connection that names none.
  bool IsInColumnCharset() const;
  // That column's set, as the server describes it; kCharsetNone when text goes in the
  // connection's set or the server describes none.
  int ColumnCharset();
  void WriteGuid(const Variant& value);
  void WriteDecimal(const TDecimalRecord& value);
  template <class TextOf>
  bool WriteDecimalAsText(TextOf to_text);
  void WriteDateTime(const ISC_TIMESTAMP& stamp);
  void WriteZoned(const Variant& value);
  void WriteMoment(const TSQLTimeStampOffset& moment);
  void WriteBlob(const Variant& value);
  void WriteArray(const Variant& value);

  void LabelAs(const TSQLVARAccessor& described);
  void PrepareDecimalOutput(const TSQLVARAccessor& described);
  Variant ReadPlainValue() const;
  Variant ReadText() const;
  Variant ReadInteger() const;
  void ReadObject(int row);
  void ReadArray(int row, const TColumnNames& names);

  TGDSCommand& command_;
  TGDSConnection& connection_;
  TXVCParamDesc& param_;
  TParamItem& item_;
  TSQLVARAccessor& entry_;
  int position_ = -1;  // None for an output.
  const TSQLVARAccessor* described_ = nullptr;
  bool described_asked_ = false;
};

}  // namespace xelvantis
