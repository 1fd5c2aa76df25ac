#pragma once

#include <memory>
#include <string>
#include <vector>

#include "access/class_ref.h"
#include "access/services/service.h"
#include "foundation/record/data_type.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

class TFieldDesc;

// One column that a loader fills.
class TCRLoaderColumn {
 public:
  virtual ~TCRLoaderColumn() = default;

  TDataType DataType() const { return data_type_; }
  virtual void SetDataType(TDataType value) { data_type_ = value; }

  int ActualFieldNo = -1;
  std::string Name;
  TDataType SubDataType = 0;
  int Size = 0;
  int DataSize = 0;
  int Precision = 0;
  int Scale = 0;

 private:
  TDataType data_type_ = 0;
};

using TCRLoaderColumnClass = TClassRef<TCRLoaderColumn>;
using TCRLoaderColumns = std::vector<std::unique_ptr<TCRLoaderColumn>>;

// Loads rows into a table in bulk: name the table and its columns, `Prepare`, put the values row
// by row, `LoadPendingRows`, `Finish`. A driver turns the rows into statements.
class TCRLoader : public TCRService {
 public:
  virtual void SetProp(int prop, const Variant& value);
  virtual Variant GetProp(int prop);

  virtual TCRLoaderColumnClass GetColumnClass() const { return ClassOf<TCRLoaderColumn>; }
  // Appends a column of the driver's class.
  TCRLoaderColumn& AddColumn(std::string name = {});
  // Describes `column` after `field`.
  virtual void FillColumn(TCRLoaderColumn& column, const TFieldDesc& field);

  virtual void Prepare();
  virtual void PrepareBatch(int /*rows*/) { Prepare(); }
  // Columns count from 0 and rows from 1; `row` is the current row or the next.
  virtual void PutColumnData(int column, int row, const Variant& value);
  virtual void LoadPendingRows() {}
  virtual void Finish() {}
  virtual void Reset();

  // The 0-based index of the last row that received a value; -1 before the first.
  int LastRow() const { return last_row_; }
  int LoadedRows() const { return loaded_rows_; }

  std::string TableName;
  TCRLoaderColumns Columns;
  bool SkipReadOnlyColumns = true;
  bool QuoteNames = false;
  bool ClearValuesAfterRow = true;

 protected:
  // Throws unless `PutColumnData` may be called so; changes nothing.
  void CheckColumnData(int column, int row) const;
  virtual void DoPrepare() {}
  virtual void DoPutColumnData(int /*column*/, int /*row*/, const Variant& /*value*/) {}
  virtual bool IsPutColumnDataAllowed(int /*column*/, int /*row*/) const { return true; }

  int last_row_ = -1;
  int loaded_rows_ = 0;
  bool has_shared_values_ = false;
};

}  // namespace xelvantis
