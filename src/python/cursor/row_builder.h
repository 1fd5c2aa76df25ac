#pragma once

#include <cstdint>
#include <vector>

#include "foundation/record/data.h"
#include "python/cursor/description.h"
#include "python/values/to_python.h"

namespace xelvantis {

class TCRFieldDesc;
class TCRRecordSet;

enum TRowType : uint8_t { rtTuple, rtList, rtDict };

// Turns the records of an open result into rows. Each column's reader is chosen when the result
// opens, unless the last result of the same record set had the very same fields, whose readers it
// keeps. It borrows the record set's fields, so it must be closed when the result closes, and
// forget them before the record set goes.
class TRowBuilder {
 public:
  void Open(TCRRecordSet& record_set);
  void Close() noexcept { record_set_ = nullptr; }
  void Forget() noexcept;
  bool IsOpen() const { return record_set_ != nullptr; }

  // What the `description` of each column tells.
  std::vector<TColumnFacts> Describe() const;

  // An empty row for Fill. Making one can start the cycle collector, and with it any Python code,
  // which is why this is apart from Fill and needs nothing of the reader.
  static PyRef NewRow(TRowType type, size_t width);
  size_t Width() const { return columns_.size(); }

  // Fills `row` from the current record, or from `record` of the record set's layout. Unless it
  // fails, it runs no Python code.
  void Fill(PyObject* row, TRowType type);
  void Fill(PyObject* row, TRowType type, uint8_t* record);

 private:
  struct TColumn {
    const TCRFieldDesc* Field;
    TValueReader Read;
    bool InPlace;                            // the slot holds the value as it is handed out
    TData::TIndicatorTest IsNull = nullptr;  // null: ask the record set
    int IndicatorOffset = 0;
    PyRef Key = {};  // made for the first dict row
    // The common case, a value in its slot whose 16-bit indicator alone tells null, needs only
    // these.
    bool Plain = false;
    int DataOffset = 0;
    int LengthOffset = -1;  // none: the value has a fixed size
  };

  TColumn ChooseReader(const TCRFieldDesc& field) const;
  PyRef ReadCell(const TColumn& column, uint8_t* record) const;

  TCRRecordSet* record_set_ = nullptr;  // while open
  std::vector<TColumn> columns_;
  // The record set and the Changes of its field list that columns_ were chosen for.
  const TCRRecordSet* chosen_for_ = nullptr;
  uint64_t chosen_at_ = 0;
};

}  // namespace xelvantis
