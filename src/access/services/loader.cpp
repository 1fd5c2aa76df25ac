/*
 * Keeps the part of a bulk load that does not depend on a driver: the options, the columns and the
 * order of rows. `Prepare` clears the row counters before the driver's `DoPrepare` runs, and
 * `PutColumnData` lets a value reach `DoPutColumnData` only after `CheckColumnData` accepts it.
 * Both counters belong to one load, so a new `Prepare` starts again at row 1.
 */
#include "access/services/loader.h"

#include <utility>

#include "access/messages.h"
#include "access/prop_codes.h"
#include "foundation/record/field_desc.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {

void TCRLoader::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prQuoteNames: QuoteNames = value.AsBoolean(); break;
    case prClearValuesAfterRow: ClearValuesAfterRow = value.AsBoolean(); break;
    default: RaiseInvalidProp("TCRLoader.SetProp", prop);
  }
}

Variant TCRLoader::GetProp(int prop) {
  switch (prop) {
    case prQuoteNames: return QuoteNames;
    case prClearValuesAfterRow: return ClearValuesAfterRow;
    default: RaiseInvalidProp("TCRLoader.GetProp", prop);
  }
}

TCRLoaderColumn& TCRLoader::AddColumn(std::string name) {
  TCRLoaderColumn& column = *Columns.emplace_back(GetColumnClass()());
  column.Name = std::move(name);
  return column;
}

void TCRLoader::FillColumn(TCRLoaderColumn& column, const TFieldDesc& field) {
  column.ActualFieldNo = field.ActualFieldNo;
  column.Name = field.Name;
  column.SetDataType(field.DataType());
  column.SubDataType = field.SubDataType();
  if (IsNumberType(field.DataType()) && field.DataType() != dtExtended) {
    column.Precision = field.Length;
    column.Scale = field.Scale;
  } else {
    column.Size = field.Length;
    column.DataSize = field.Size;
  }
}

void TCRLoader::Prepare() {
  has_shared_values_ = false;
  if (Trim(TableName).empty()) throw Exception(kTableNameNotDefined);
  Reset();
  DoPrepare();
}

void TCRLoader::PutColumnData(int column, int row, const Variant& value) {
  CheckColumnData(column, row);
  // Moves before the hook, so the driver already sees this row as the current one.
  last_row_ = row - 1;
  DoPutColumnData(column, row, value);
}

void TCRLoader::CheckColumnData(int column, int row) const {
  if (column < 0 || column >= std::ssize(Columns)) throw Exception(kInvalidColumnNumber);
  // With `last_row_` at 1, rows 2 and 3 pass and row 4 throws; at -1 only row 1 passes.
  if (row < 1 || (row - 1 != last_row_ && row - 2 != last_row_)) throw Exception(kInvalidRowNumber);
  if (!IsPutColumnDataAllowed(column, row)) throw Exception(kPutColumnDataNotAllowed);
}

void TCRLoader::Reset() {
  last_row_ = -1;
  loaded_rows_ = 0;
}

}  // namespace xelvantis
