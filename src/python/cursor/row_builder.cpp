/*
 * Turns records of a record set into Python tuples, lists or dicts. Open must come first: it
 * chooses for each visible field how to read it and how to test it for null, and keeps these
 * choices while the record set and its fields stay the same. NewRow then makes a container and
 * Fill puts the values of a record into it, taking a short path for plain columns and ReadCell for
 * the others.
 */
#include "python/cursor/row_builder.h"

#include "access/record_set/field_desc.h"
#include "access/record_set/record_set.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

void TRowBuilder::Open(TCRRecordSet& record_set) {
  const uint64_t changes = record_set.Fields().Changes();
  record_set_ = &record_set;
  // The same descriptors in the same record set: the same layout, readers and null tests.
  if (chosen_for_ == &record_set && chosen_at_ == changes) return;
  Forget();
  // Set again because Forget cleared it and ChooseReader asks the record set for null tests.
  record_set_ = &record_set;
  try {
    columns_.reserve(record_set.Fields().Count());
    for (const auto& field : record_set.Fields()) {
      if (!field->Hidden)
        columns_.push_back(ChooseReader(static_cast<const TCRFieldDesc&>(*field)));
    }
  } catch (...) {
    Forget();
    throw;
  }
  // Noted only once every column is chosen, so a failed Open is never taken for a finished one.
  chosen_for_ = &record_set;
  chosen_at_ = changes;
}

void TRowBuilder::Forget() noexcept {
  columns_.clear();
  record_set_ = nullptr;
  chosen_for_ = nullptr;
  chosen_at_ = 0;
}

TRowBuilder::TColumn TRowBuilder::ChooseReader(const TCRFieldDesc& field) const {
  const TDataType type = field.GetDataType();
  // The last value says whether the bytes can be read straight from the record, which a converter
  // or a parent field rules out.
  TColumn column{&field, GetValueReader(type), !field.Converter && !field.HasParent()};
  // A BLOB cast to str or bytes comes whole; a converter would cut it to a field's length.
  if (field.Converter && field.IsBlob() && field.MapRule->FieldLength == kAnySize) {
    if (type == dtString) column = {&field, GetValueReader(dtTextBlob), true};
    if (type == dtBytes) column = {&field, AsReader<BlobToBytes>, true};
  }
  column.IsNull = record_set_->GetIndicatorTest(field);
  if (column.IsNull) column.IndicatorOffset = record_set_->IndicatorOffset(field);
  // Lets Fill test for null and read the value without going through ReadCell.
  column.Plain = column.IsNull == &TData::IndicatorIsMinusOne && column.InPlace;
  column.DataOffset = field.DataOffset;
  if (field.HasValueLen()) column.LengthOffset = field.Offset;
  return column;
}

std::vector<TColumnFacts> TRowBuilder::Describe() const {
  std::vector<TColumnFacts> description;
  description.reserve(columns_.size());
  for (const TColumn& column : columns_) description.push_back(TColumnFacts::Of(*column.Field));
  return description;
}

PyRef TRowBuilder::NewRow(TRowType type, size_t width) {
  if (type == rtDict) return PyRef::Own(PyDict_New());
  // The slots of a new list or tuple are null until Fill, so the width must match the number of
  // visible columns.
  if (type == rtList) return PyRef::Own(PyList_New(width));
  PyRef row = PyRef::Own(PyTuple_New(width));
  // No value of ours refers to a container, so the collector need never look at this tuple.
  PyObject_GC_UnTrack(row.Get());
  return row;
}

void TRowBuilder::Fill(PyObject* row, TRowType type) {
  Fill(row, type, record_set_->CurrentRecord());
}

void TRowBuilder::Fill(PyObject* row, TRowType type, uint8_t* record) {
  if (type != rtDict) {
    // Writes the slots directly, without bounds checks or release of old values, so the row must
    // be fresh. Each slot takes over a reference, hence the Detach below.
    PyObject** item = PySequence_Fast_ITEMS(row);
    for (const TColumn& column : columns_) {
      if (column.Plain && !TData::IndicatorIsMinusOne(record + column.IndicatorOffset)) {
        const size_t length =
            column.LengthOffset < 0 ? 0 : Load<uint16_t>(record + column.LengthOffset);
        *item++ = column.Read(record + column.DataOffset, length);
      } else {
        *item++ = ReadCell(column, record).Detach();
      }
    }
    return;
  }
  for (TColumn& column : columns_) {
    // The key is made at the first dict row and reused for later ones. Of two columns with the
    // same name, the later one's value remains.
    if (!column.Key) column.Key = PyText(column.Field->Name);
    PyCheck(PyDict_SetItem(row, column.Key.Get(), ReadCell(column, record).Get()));
  }
}

PyRef TRowBuilder::ReadCell(const TColumn& column, uint8_t* record) const {
  const TCRFieldDesc& field = *column.Field;
  const bool is_null = column.IsNull ? column.IsNull(record + column.IndicatorOffset)
                                     : record_set_->GetNull(field, record);
  if (is_null) return PyNone();
  if (column.InPlace)
    return PyRef::Own(column.Read(field.ValuePtr(record), field.ValueLen(record)));
  const TFieldValue value = record_set_->GetFieldValue(record, field);
  // A value can still turn out blank after the null test, and then gives None too.
  return value.IsBlank ? PyNone() : PyRef::Own(column.Read(value.Data, value.Len));
}

}  // namespace xelvantis
