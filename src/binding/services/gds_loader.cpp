#include "binding/services/gds_loader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "binding/messages.h"
#include "binding/values/timestamp_tz.h"
#include "foundation/blob/blob.h"
#include "runtime/format/format.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr int kFirstVersionWithBatches = 2;

void FillTimeStamp(TXVCTimeStampTZ& target, const Variant& value) {
  switch (value.VarType()) {
    case varObject: return target.Assign(TXVCTimeStampTZ::From(TSharedObject::FromVariant(value)));
    case varDate: return target.SetAsDateTime(value.AsDateTime());
    default: return target.SetAsString(value.AsString());
  }
}

void FillBlob(TBlob& target, const Variant& value) {
  if (value.VarType() == varByteArray) return target.SetAsBytes(value.Bytes());
  const auto copy_text = [&](auto& source) {
    if (target.IsUnicode()) return target.SetAsWideString(source.AsWideString());
    target.SetAsString(source.AsString());
  };
  if (value.VarType() != varObject) return copy_text(value);

  auto* source = dynamic_cast<TBlob*>(TSharedObject::FromVariant(value));
  if (source == nullptr) RaiseVariantCastError();
  if (source->IsUnicode() != target.IsUnicode()) return copy_text(*source);
  target.SetAsBytes(source->AsBytes());
}

// What `param` holds for `value`: an object of its own for a blob or a zoned value.
Variant ItemValue(const TXVCParamDesc& param, const Variant& value) {
  const bool zoned = param.GetTZKind() != dtUnknown;
  if (value.IsEmptyOrNull() || !(zoned || IsBlobType(param.GetDataType()))) return value;
  const Ref<TSharedObject> object = param.CreateItemObject();
  if (zoned) {
    FillTimeStamp(TXVCTimeStampTZ::From(object.Get()), value);
  } else {
    FillBlob(static_cast<TBlob&>(*object), value);
  }
  return object->ToVariant();
}

}  // namespace

TGDSLoader::TGDSLoader() {
  command_.DescribeParams = true;
  command_.QueryRowsAffected = false;
}

void TGDSLoader::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prInsertMode: InsertMode = static_cast<TXVCInsertMode>(value.AsInteger()); break;
    case prRowsPerBatch: RowsPerBatch = value.AsInteger(); break;
    default: TCRLoader::SetProp(prop, value);
  }
}

Variant TGDSLoader::GetProp(int prop) {
  switch (prop) {
    case prInsertMode: return InsertMode;
    case prRowsPerBatch: return RowsPerBatch;
    default: return TCRLoader::GetProp(prop);
  }
}

std::string TGDSLoader::InsertStatement() {
  Require(InsertMode == imInsert || InsertMode == imUpdateOrInsert, "Unknown insert mode");
  const TSQLInfo& sql_info = command_.GetSQLInfo();
  std::vector<std::string> names;
  std::vector<std::string> markers;
  for (const auto& column : Columns) {
    names.push_back(sql_info.NormalizeName(column->Name, QuoteNames));
    markers.push_back(":P" + std::to_string(markers.size()));
  }
  return (InsertMode == imInsert ? "INSERT INTO " : "UPDATE OR INSERT INTO ") +
         sql_info.NormalizeName(TableName) + "(" + Join(names, ",") + ") VALUES (" +
         Join(markers, ",") + ")";
}

void TGDSLoader::PrepareBatch(int rows) {
  TCRLoader::Prepare();
  command_.SetConnection(Connection());
  command_.SetTransaction(Transaction());
  const bool has_batches = command_.Connection().IsFirebirdServerAtLeast(kFirstVersionWithBatches);
  batch_capacity_ = has_batches ? std::max(1, std::min(rows, RowsPerBatch)) : 1;
  for (const auto& owned : Columns) {
    auto* column = dynamic_cast<TGDSLoaderColumn*>(owned.get());
    if (column == nullptr || column->DataType() == dtUnknown || batch_capacity_ == 1) continue;
    column->SQLTypeName =
        GetSQLTypeName(column->DataType(), column->Size, column->Precision, column->Scale, 0, 0);
  }

  try {
    command_.SetSQL(InsertStatement());
    command_.Prepare();
  } catch (...) {
    command_.ClearParams();
    throw;
  }
  for (const auto& param : command_.Params) param->SetArraySize(batch_capacity_);
}

void TGDSLoader::PutColumnData(int column, int row, const Variant& value) {
  CheckColumnData(column, row);
  TXVCParamDesc& param = command_.Param(column);
  Variant item = ItemValue(param, value);
  const bool begins_row = row - 1 > last_row_;
  if (begins_row && PendingRows() == batch_capacity_) LoadPendingRows();
  Require(row > loaded_rows_, "The row has been loaded already");
  TCRLoader::PutColumnData(column, row, value);
  param.SetItemValue(row - 1 - loaded_rows_, std::move(item));
}

void TGDSLoader::LoadPendingRows() {
  const int count = PendingRows();
  if (count == 0) return;
  command_.ForgetFailedInput();
  try {
    if (batch_capacity_ == 1) {
      command_.Execute();
    } else {
      command_.ExecuteBatch(count, 0);
    }
  } catch (Exception& error) {
    // A value that the server never saw is named by its column and row.
    const TGDSCommand::TFailedInput& input = command_.FailedInput();
    const int column = input.Param ? command_.Params.IndexOf(input.Param) : -1;
    if (column < 0 || column >= std::ssize(Columns)) throw;
    AddPosition(error, column, loaded_rows_ + input.Row + 1);
    throw;
  }
  loaded_rows_ += count;
  if (!ClearValuesAfterRow) return;
  for (const auto& param : command_.Params) {
    for (int row = 0; row < count; ++row) param->SetItemValue(row, Variant::Null());
  }
}

void TGDSLoader::AddPosition(Exception& error, int column, int row) const {
  error.SetMessage(Format(SLoaderValueFailed, error.Message(), Columns[column]->Name, row));
}

void TGDSLoader::Reset() {
  TCRLoader::Reset();
  command_.Unprepare();
  command_.ClearParams();
}

}  // namespace xelvantis
