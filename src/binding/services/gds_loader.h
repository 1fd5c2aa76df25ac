#pragma once

#include <cstdint>
#include <string>

#include "access/services/loader.h"
#include "binding/command/gds_command.h"

namespace xelvantis {

enum TXVCInsertMode : uint8_t { imInsert, imUpdateOrInsert };

// A column of a TGDSLoader.
class TGDSLoaderColumn : public TCRLoaderColumn {
 public:
  // Filled in by Prepare when the column has a data type and a batch holds several rows.
  std::string SQLTypeName;
};

// Loads rows through one INSERT statement, in batches where the server is Firebird 2 or later and
// otherwise one by one. A batch is sent when the row after it begins. One that fails is undone and
// stays pending; those before it remain in the transaction.
class TGDSLoader : public TCRLoader {
 public:
  TGDSLoader();

  void SetProp(int prop, const Variant& value) override;
  Variant GetProp(int prop) override;
  TCRLoaderColumnClass GetColumnClass() const override { return ClassOf<TGDSLoaderColumn>; }

  void Prepare() override { PrepareBatch(RowsPerBatch); }
  // Batches hold `rows` rows, but no more than RowsPerBatch.
  void PrepareBatch(int rows) override;
  void PutColumnData(int column, int row, const Variant& value) override;
  void LoadPendingRows() override;
  void Finish() override { Reset(); }
  // Drops the pending rows and frees the statement.
  void Reset() override;

  TXVCInsertMode InsertMode = imInsert;  // prInsertMode
  int RowsPerBatch = 50;                 // prRowsPerBatch

 protected:
  bool IsPutColumnDataAllowed(int column, int /*row*/) const override {
    return column < command_.Params.Count();
  }

 private:
  std::string InsertStatement();
  // Names the column and the row of the value that `error` is about.
  void AddPosition(Exception& error, int column, int row) const;
  int PendingRows() const { return last_row_ + 1 - loaded_rows_; }

  TGDSCommand command_;
  int batch_capacity_ = 1;
};

}  // namespace xelvantis
