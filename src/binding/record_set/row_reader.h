#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "binding/client/exchange/sqlda.h"
#include "binding/record_set/xvc_field_desc.h"

namespace xelvantis {

class TGDSRecordSet;

// Fetches rows into records. A value lands straight in its slot wherever the slot has room for the
// client's form of it; the others pass through a buffer for one row. How each column is finished is
// chosen once, and nothing is allocated for a value of fixed size.
class TRowReader {
 public:
  // For the record set's present fields and layout, whose columns `area` describes.
  TRowReader(TGDSRecordSet& record_set, TSQLDA& area);
  // It aims the area at its own buffer and points at its own columns.
  TRowReader(const TRowReader&) = delete;
  TRowReader& operator=(const TRowReader&) = delete;

  // For the fields and layout that the record set has now, in the room that the lists already
  // have: a repeated query's reader allocates nothing.
  void Rebuild();
  // Aims the area's buffered entries at the buffer again, after a copy over the area left the
  // fields, the layout and the entries' places as they were.
  void AimBuffer();

  // Whether some field gets an object in every record.
  bool FillsObjects() const { return !object_fields_.empty(); }

  // The references in `record` must be empty. False at the end of the result.
  bool Read(uint8_t* record);

 private:
  struct TColumn;
  // Turns the client's value, at the entry's data address, into the field's.
  using TFinisher = void (TRowReader::*)(const TColumn& column, uint8_t* record);

  struct TColumn {
    const TXVCFieldDesc* Field;
    TSQLVARAccessor* Entry;
    TFinisher Finish;  // Null when the value lands in its final form.
    bool Buffered;
    int Offset;  // In the buffer or in the record.
    int IndicatorOffset;
    uint8_t** Data;  // the entry's SqlDataPlace and SqlIndPlace
    void** Indicator;
  };

  // Where the library writes a column's value or indicator: the entry's place for its address,
  // and the offset in the record.
  template <class TPlace>
  struct TAim {
    TPlace* Place;
    int Offset;
  };

  void Build();
  static TFinisher ChooseFinisher(const TXVCFieldDesc& field, const TSQLVARAccessor& entry);
  std::string_view TextOf(const TColumn& column) const;
  size_t DecodeWide(const TColumn& column, TByteSpan dest) const;
  // The column's text as UTF-8, from the character set that it comes in.
  std::string_view Decoded(const TColumn& column);

  void FinishString(const TColumn& column, uint8_t* record);
  void FinishBytes(const TColumn& column, uint8_t* record);
  void FinishHeapString(const TColumn& column, uint8_t* record);
  void FinishCodedString(const TColumn& column, uint8_t* record);
  void FinishCodedHeapString(const TColumn& column, uint8_t* record);
  void FinishWideString(const TColumn& column, uint8_t* record);
  void FinishHeapWideString(const TColumn& column, uint8_t* record);
  void FinishFloat(const TColumn& column, uint8_t* record);
  void FinishBoolean(const TColumn& column, uint8_t* record);
  void FinishDecimal(const TColumn& column, uint8_t* record);
  void FinishDateTime(const TColumn& column, uint8_t* record);
  void FinishZoned(const TColumn& column, uint8_t* record);
  void FinishMemo(const TColumn& column, uint8_t* record);
  void FinishBlob(const TColumn& column, uint8_t* record);
  void FinishArray(const TColumn& column, uint8_t* record);

  TGDSRecordSet& record_set_;
  TSQLDA& area_;
  std::vector<TColumn> columns_;
  // What each row needs, apart, so that the loop between the library's calls stays short: the
  // values that land in the record, every indicator, the indicators of the values that are final
  // as they land, and the columns that are finished or get a length.
  std::vector<TAim<uint8_t*>> data_aims_;
  std::vector<TAim<void*>> indicator_aims_;
  std::vector<int> plain_indicators_;
  std::vector<const TColumn*> finished_;
  std::vector<const TColumn*> buffered_;  // aimed at the buffer rather than at each record
  // The fields that get an object in every record, and those that no column fills.
  std::vector<const TFieldDesc*> object_fields_;
  std::vector<const TFieldDesc*> unfilled_fields_;
  TBytes buffer_;
  std::u16string wide_text_;
  std::string decoded_;
};

}  // namespace xelvantis
