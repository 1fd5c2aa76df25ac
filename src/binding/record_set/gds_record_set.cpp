// Executing, fetching and the values of records. Describing the fields has a file of its own.

#include "binding/record_set/gds_record_set.h"

#include <cmath>

#include "access/messages.h"
#include "binding/array/xvc_array.h"
#include "binding/messages.h"
#include "binding/values/timestamp_tz.h"
#include "binding/values/xvc_blob.h"
#include "foundation/record/text_slot.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"
#include "runtime/threads/immortal.h"

namespace xelvantis {
namespace {

// Runs a statement through TGDSCommand, has a TRowReader put its rows into records, and reads,
// compares, copies and nulls the values there. Rows arrive by one of two routes: InternalExecute
// and OpenCursor lead to FetchBlock, which fills blocks, while RunAgain executes the statement and
// reads every row into one reused buffer. Both call ReadyReader first, because reader_state_ tells
// whether the reader still suits the fields and their layout. The routes also share the command's
// cursor state, which failures set anew so that later calls do not read on from a broken place.
// Time zone values, arrays and blobs are shared objects that the record's slot points to.
class TGDSRecordSetTraits : public TCRRecordSetTraits {
 public:
  std::unique_ptr<TFieldDesc> CreateFieldDesc() const override {
    return std::make_unique<TXVCFieldDesc>(*this);
  }
  // A dtVarBytes value has its length in front and one byte over: a length of 10 takes
  // kLengthPrefixSize + 11 bytes.
  int GetFieldSize(TDataType type, uint16_t length) const override {
    return type == dtVarBytes ? kLengthPrefixSize + length + 1
                              : TCRRecordSetTraits::GetFieldSize(type, length);
  }
  // The index counts from 0 and is moved by the array's low bound: with a LowBound of 1, index 0
  // is named as 1. A type that is not a TXVCArrayType keeps the index as it is.
  std::string GetArrayItemName(const TObjectType& type, int index) const override {
    const auto* array_type = dynamic_cast<const TXVCArrayType*>(&type);
    return TCRRecordSetTraits::GetArrayItemName(type,
                                                index + (array_type ? array_type->LowBound() : 0));
  }
  bool IsObjectDataType(TDataType type) const override { return type == dtArray; }
  bool IsSharedObjectDataType(TDataType type) const override {
    return IsTimeZoneType(type) || TCRRecordSetTraits::IsSharedObjectDataType(type);
  }
};

TXVCTimeStampTZ* ZonedIn(const void* slot) {
  return static_cast<TXVCTimeStampTZ*>(GetSharedObject(slot));
}

TCustomXVCArray* ArrayIn(const void* slot) {
  return static_cast<TCustomXVCArray*>(GetSharedObject(slot));
}

// Moments within a millisecond of each other are told apart by their zones.
int CompareZoned(const TXVCTimeStampTZ& first, const TXVCTimeStampTZ& second) {
  // In days. A millisecond is 1/86,400,000 of a day, about 1.157e-08, so values a full millisecond
  // apart still compare as different.
  constexpr double kTolerance = 1.15e-08;
  // For example, -1.25 is 6:00 on day -1 and becomes 2 * -1 + 1.25 = -0.75, which is later than
  // -1, the midnight of that day. Without this, differences between times before day 0 would have
  // the wrong sign.
  const auto linear = [](TDateTime value) {  // Before day 0 the fraction runs the other way.
    return value < 0 ? 2 * std::trunc(value) - value : value;
  };
  double difference = linear(first.GetAsDateTime()) - linear(second.GetAsDateTime());
  if (std::abs(difference) <= kTolerance) {
    difference = first.GetTimeZoneID() - second.GetTimeZoneID();
  }
  return (difference > 0) - (difference < 0);
}

}  // namespace

TGDSRecordSet::TGDSRecordSet() : TCRRecordSet(std::make_unique<TGDSCommand>()) {
  Command().ReadsRelationAliases = true;
}

// The rows point into the string heap, so they are dropped while the fields that locate those
// pointers still exist.
TGDSRecordSet::~TGDSRecordSet() { DropRunAgainRows(); }

void TGDSRecordSet::CloseOnDestruction() noexcept {
  DropRunAgainRows();
  Command().DropStatement();
  TCRRecordSet::CloseOnDestruction();
}

const TRecordSetClass& TGDSRecordSet::RecordSetClass() const {
  return Immortal<TGDSRecordSetTraits>();
}

void TGDSRecordSet::SetSQL(std::string_view sql) {
  Active() ? ExecuteBase() : Unprepare();  // Open rows keep their fields.
  TCRRecordSet::SetSQL(sql);
}

// Fields().Changes() still being LentAt shows that no descriptor came or went since the kept ones
// were lent. The tests for a hook, filters, constraints, an index and sorting keep out sets where
// something else depends on the fields. PrepareSameFields itself also takes a different text; the
// equality with sql is a condition of this route alone.
bool TGDSRecordSet::CanPrepareAgain(std::string_view sql) {
  return Prepared() && !IsCloned() && kept_fields_ && kept_fields_->IsLent &&
         Fields().Count() != 0 && Fields().Changes() == kept_fields_->LentAt &&
         Command().GetPrepared() && Command().SQL() == sql && !OnFieldsChanged &&
         !HasRecordFilters() && FieldConstraints().empty() && RecordConstraints().empty() &&
         IndexFieldNames().empty() && GetSortColumnCount() == 0;
}

// The statement takes the client calls of Unprepare, SetSQL and Prepare, in their order; the
// fields, their tables, the layout of a record and the reader stay when they fit the new
// description, and are made again, as Prepare makes them, when they do not.
void TGDSRecordSet::PrepareAgain(std::string_view sql) { PrepareSameFields(sql); }

// Gives true when the fields, their tables and the layout stayed in place, and false when they
// were described anew or only cleared. Any failure leaves the set unprepared and passes on the
// first error.
bool TGDSRecordSet::PrepareSameFields(std::string_view sql) {
  TGDSCommand& command = Command();
  const auto unprepare = [this] {
    try {
      Unprepare();
    } catch (const std::exception&) {
      // What broke the preparing, such as a lost connection, is the error to report.
    }
  };
  try {
    // Prepared, the set keeps its fields. Rows of RunAgain close as the set's own would, and a
    // set that they leave closed holds no data to drop.
    if (again_open_) {
      CloseRunAgain();
    } else {
      Close();
    }
    if (sql == command.SQL()) {
      command.PrepareSameText();
    } else {
      command.Unprepare();
      command.SetSQL(sql);
      command.Prepare();
    }
    UpdateCommandType();
  } catch (...) {
    unprepare();
    throw;
  }
  const bool init_fields = NeedInitFieldsOnPrepare();
  // A reader whose reader_fields_ equals the kept Id was built for these very descriptors and only
  // needs its buffer aimed. With another Id, or no reader at all, the state becomes rsStale and
  // ReadyReader builds it.
  if (init_fields && KeptFieldsFit()) {
    // Aimed again, as after a restore.
    reader_state_ = reader_ && reader_fields_ == kept_fields_->Id ? rsUnaimed : rsStale;
    return true;
  }
  try {
    // Values given ahead are for a run on the same fields.
    if (command.InputsReady()) command.DescribeParamsAnew();
  } catch (...) {
    unprepare();
    throw;
  }
  // Nothing describes the fields at this point, so the former ones are cleared rather than left to
  // be read with the new statement.
  if (!init_fields) {
    ClearFields();
    return false;
  }
  try {
    InitFields();
  } catch (...) {
    unprepare();
    throw;
  }
  return false;
}

// Only for a run of the same fields again, which RunAgain can take.
void TGDSRecordSet::FillIntegersAhead(std::span<const int64_t> integers) {
  // Does nothing when the next run could not be RunAgain. ParamsFilledAhead then tells the caller
  // whether the command holds its values.
  if (again_open_ && CanRunAgain()) Command().FillIntegersAhead(integers);
}

bool TGDSRecordSet::ParamsFilledAhead() const { return Command().InputsReady(); }

// RunAgain skips the steps that some sets need, so those are refused here: it never calls
// AfterExecute, makes no objects for fields, and executes with BatchIters at 1, which rules out an
// array as the first parameter. The reader must belong to the descriptors that are lent now. It
// may still be rsUnaimed, since RunAgain calls ReadyReader before reading.
bool TGDSRecordSet::CanRunAgain() const {
  const TGDSCommand& command = Command();
  return fetch_all_ && !Active() && reader_ && reader_state_ != rsStale && kept_fields_ &&
         kept_fields_->IsLent && reader_fields_ == kept_fields_->Id && !reader_->FillsObjects() &&
         CalcRecordSize() == 0 && command.CommandType == ctCursor && !command.AfterExecute &&
         (command.Params.Count() == 0 || !command.Params[0].IsArray());
}

// What ExecCommand and Open do for a query that returns rows, each client call in its place, and
// FetchAll's reading of every row, into the records kept from the last run.
void TGDSRecordSet::RunAgain() {
  TGDSCommand& command = Command();
  UpdateCommandType();
  command.BatchIters = 1;
  command.BatchOffset = 0;
  command.Execute();
  command.Executing = true;
  // Clears the flag on every way out, including the throw for a statement that returns no rows.
  const TScopeExit done([&] { command.Executing = false; });
  if (!IsCursor()) throw Exception(SNotRows);
  // Fixed for the whole run, because RunAgainRecord finds a row by multiplying its index by this
  // size.
  again_size_ = static_cast<size_t>(RecordSize());
  again_count_ = 0;
  // Set before the first read: DropRunAgainRows returns at once while this is false, so the catch
  // below would otherwise leave the rows in place.
  again_open_ = true;
  try {
    ReadyReader();
    command.SetCursorState(csFetchingAll);
    for (;;) {
      // Room for the next row is made before it is read, so the Read that finds the end has a
      // place as well. With records of 40 bytes and 3 rows read, end is 160, and a buffer of 120
      // bytes grows to 240. Doubling keeps the moves few. As a move changes the addresses,
      // RunAgainRecord is asked anew for each row.
      const size_t end = (static_cast<size_t>(again_count_) + 1) * again_size_;
      if (end > again_records_.size())
        again_records_.resize(std::max(end, 2 * again_records_.size()));
      if (!reader_->Read(RunAgainRecord(again_count_))) break;
      ++again_count_;
    }
  } catch (...) {
    // As a failed Open leaves it: the rows read so far go, and the statement stays prepared.
    DropRunAgainRows();
    if (command.GetCursorState() > csExecuting) command.SetCursorState(csPrepared);
    throw;
  }
}

// The rows go and the cursor state is set back before the client's status is checked, so an error
// of closing is thrown from a set that is already closed.
void TGDSRecordSet::CloseRunAgain() {
  if (!again_open_) return;
  DropRunAgainRows();
  TGDSCommand& command = Command();
  if (command.GetCursorState() > csPrepared) command.SetCursorState(csPrepared);
  command.CheckStatus(Prepared() ? command.CloseCursor() : 0);
}

void TGDSRecordSet::DropRunAgainRows() noexcept {
  // Several callers may drop the same rows, such as InternalUnprepare and then the destructor.
  // Only the first call after a run finds anything to do.
  if (!again_open_) return;
  again_open_ = false;
  // The closed set holds no other values: unless some are large, the heap is cleared at once.
  if (!StringHeap().LargeBuffers()) {
    StringHeap().Clear();
    again_count_ = 0;
    return;
  }
  // With large buffers about, the strings are given back one at a time. A null field is skipped by
  // its indicator, and its slot is not read as a pointer.
  for (int row = 0; row < again_count_; ++row) {
    uint8_t* record = RunAgainRecord(row);
    for (const auto& field : Fields()) {
      if (IsHeapType(field->DataType()) &&
          Load<int16_t>(record + IndicatorOffset(*field)) != kIndicatorNull) {
        StringHeap().DisposeBuf(Load<void*>(field->ValuePtr(record)));
      }
    }
  }
  again_count_ = 0;
}

void TGDSRecordSet::ClearFields() {
  // The field list owns its descriptors, so the lent ones have to be taken back before the base
  // class clears the list and destroys what is in it.
  if (kept_fields_ && kept_fields_->IsLent && !IsCloned()) TakeBackKeptFields();
  TCRRecordSet::ClearFields();
}

// Gives the address of the flag, so that SetProp and GetProp share one mapping. Null sends the
// property on to the base class. One of the flags lives in the command, not here.
bool* TGDSRecordSet::FindFlagProp(int prop) {
  switch (prop) {
    case prFieldsAsString: return &FieldsAsString;
    case prAutoUnprepare: return &AutoUnprepare;
    case prQueryRowsAffected: return &Command().QueryRowsAffected;
    case prDeferredBlobRead: return &DeferredBlobRead;
    case prComplexArrayFields: return &ComplexArrayFields;
    case prDeferredArrayRead: return &DeferredArrayRead;
    case prBooleanDomainFields: return &BooleanDomainFields;
    case prQueryFieldSources: return &QueryFieldSources;
    default: return nullptr;
  }
}

void TGDSRecordSet::SetProp(int prop, const Variant& value) {
  if (bool* flag = FindFlagProp(prop)) {
    *flag = value.AsBoolean();
  } else {
    TCRRecordSet::SetProp(prop, value);
  }
}

Variant TGDSRecordSet::GetProp(int prop) {
  if (const bool* flag = FindFlagProp(prop)) return *flag;
  return prop == prCursorName ? Command().CursorName() : TCRRecordSet::GetProp(prop);
}

void TGDSRecordSet::UpdateCommandType() {
  TGDSCommand& command = Command();
  command.CommandType = command.StatementType() == stmtNone ? ctUnknown
                        : command.ReturnsRows()             ? ctCursor
                                                            : ctStatement;
}

// CommandType is ctUnknown until UpdateCommandType has seen a prepared statement, and
// InternalUnprepare sets it back. Until it is known, the command itself is asked.
bool TGDSRecordSet::IsCursor() {
  return Command().CommandType == ctUnknown ? Command().ReturnsRows() : TCRRecordSet::IsCursor();
}

void TGDSRecordSet::InternalPrepare() {
  Command().Prepare();
  UpdateCommandType();
}

void TGDSRecordSet::InternalUnprepare() {
  DropRunAgainRows();  // freeing the statement closes their cursor
  Command().CommandType = ctUnknown;
  TCRRecordSet::InternalUnprepare();
}

// A statement that was prepared beforehand stays prepared. One prepared for this run alone is
// dropped if the run fails and unprepared if it succeeds, except for a cursor, whose rows are
// still to be read.
void TGDSRecordSet::ExecCommand(int iters, int offset) {
  TGDSCommand& command = Command();
  if (command.GetPrepared()) {
    UpdateCommandType();
    return TCRRecordSet::ExecCommand(iters, offset);
  }
  InternalPrepare();
  try {
    TCRRecordSet::ExecCommand(iters, offset);
  } catch (...) {
    command.DropStatement();
    throw;
  }
  if (command.CommandType != ctCursor) command.Unprepare();
}

void TGDSRecordSet::OpenCursor(bool disable_init_fields) {
  TGDSCommand& command = Command();
  // csExecuted means that ExecCommand has already run the statement. Executing it here again would
  // repeat its effects, so its open cursor is used.
  if (command.GetCursorState() != csExecuted) {
    InternalPrepare();
    command.InternalExecute();
  }
  if (!IsCursor()) throw Exception(SNotRows);
  if (!disable_init_fields && (!Prepared() || NeedInitFields())) CheckFieldDescs();
  // Taken at each opening for GetSortOptions, which may be called for sorts long after it.
  nulls_sort_first_ = command.Connection().IsFirebirdServerAtLeast(2);
}

void TGDSRecordSet::InternalExecute(bool disable_init_fields) {
  TGDSCommand& command = Command();
  command.Executing = true;
  const TScopeExit done([&] { command.Executing = false; });
  try {
    OpenCursor(disable_init_fields);
  } catch (...) {
    // When the failure has cost the command its statement as well, the set must not go on counting
    // as prepared.
    if (!command.GetPrepared()) prepared_ = false;
    if (command.AfterExecute) command.AfterExecute(false);
    throw;
  }
  if (fetch_all_) FetchAll();
  if (command.AfterExecute) command.AfterExecute(true);

  // From Firebird 5 on, a statement with RETURNING is opened like a query.
  if (command.AutoCommit && command.SQLType == qtInsertReturning &&
      command.GetCursorState() <= csExecuted && command.Connection().IsFirebirdServerAtLeast(5)) {
    // A retaining commit keeps the transaction's context, so a cursor opened by RETURNING can
    // still be read afterwards.
    command.Transaction().CommitRetaining();
  }
}

void TGDSRecordSet::InternalClose() {
  TGDSCommand& command = Command();
  if (command.GetCursorState() > csPrepared) command.SetCursorState(csPrepared);
  // Freeing the statement closes its cursor too.
  const ISC_STATUS result = Prepared() ? command.CloseCursor() : 0;
  TCRRecordSet::InternalClose();
  if (!Prepared()) InternalUnprepare();
  // The status waits until the base class has closed and, if need be, the statement has been
  // freed. An error of closing thus cannot leave the set half open.
  command.CheckStatus(result);
}

void TGDSRecordSet::FetchAll() {
  TGDSCommand& command = Command();
  // Returns when there is no statement, or when reading every row has begun or ended. As the state
  // is set before the base class reads, a nested call returns here too.
  if (command.GetCursorState() == csInactive || command.GetCursorState() >= csFetchingAll) return;
  command.SetCursorState(csFetchingAll);
  try {
    TCRRecordSet::FetchAll();
  } catch (...) {
    // csFetched ends the reading, as rows after a failure would follow a gap. A command that
    // became inactive keeps that state, since a fetched state would claim a cursor it no longer
    // has.
    if (command.GetCursorState() != csInactive) command.SetCursorState(csFetched);
    throw;
  }
}

void TGDSRecordSet::SetToEnd() {
  FetchAll();
  TCRRecordSet::SetToEnd();
}

TQueryRows TGDSRecordSet::ReadRows() {
  TQueryRows rows;
  // Moves before it reads, so the current record is left out. With no record after it, the result
  // is empty.
  for (GetNextRecord(nullptr); !GetEof(); GetNextRecord(nullptr)) {
    std::vector<Variant>& row = rows.emplace_back();
    for (const auto& field : Fields()) {
      row.push_back(GetFieldValueAsVariant(*field, CurrentRecord(), /*use_rollback=*/false,
                                           /*inline_heap_value=*/true));
    }
  }
  return rows;
}

void TGDSRecordSet::InitRecordSize() {
  // A layout of the fields that came back is the one that the reader was built for.
  if (reader_state_ == rsCurrent) reader_state_ = rsStale;
  TCRRecordSet::InitRecordSize();
}

void TGDSRecordSet::ReadyReader() {
  if (reader_state_ == rsUnaimed) {
    reader_->AimBuffer();
  } else if (reader_state_ == rsStale) {
    // Zero while the reader is being built: if that throws, neither CanRunAgain nor
    // PrepareSameFields takes a half-built reader for one that fits. The state stays rsStale as
    // well, so the next call builds it again.
    reader_fields_ = 0;
    if (reader_) {
      reader_->Rebuild();
    } else {
      reader_.emplace(*this, columns_);
    }
    // Only lent descriptors can come back for a later run, so a reader for any others is marked
    // with 0.
    reader_fields_ = kept_fields_ && kept_fields_->IsLent ? kept_fields_->Id : 0;
  }
  reader_state_ = rsCurrent;
}

// Gives the number of rows read, which is below FetchRows() once the end is reached. With
// FetchRows() at 25 and 30 rows to come, the calls give 25 and then 5. Reading goes forward
// whatever fetch_back says.
int TGDSRecordSet::FetchBlock(TBlockHeader* block, bool /*fetch_back*/) {
  ReadyReader();
  int rows = 0;
  try {
    while (rows < FetchRows() && reader_->Read(RecordToFill(block, rows))) {
      ++rows;
    }
  } catch (...) {
    // The rows of this block are lost with it, so reading on would leave a gap.
    if (Command().GetPrepared()) Command().SetCursorState(csFetched);
    throw;
  }
  return rows;
}

// Where null is recorded depends on the field. Time zone values and objects answer for themselves,
// and a missing object counts as null. For other fields the indicator decides, except that a blob
// with a null indicator is null only if GetNullByBlob agrees. SetNull and GetIndicatorTest have to
// follow the same division.
bool TGDSRecordSet::GetNull(const TFieldDesc& field, uint8_t* record) {
  if (field.HasParent()) return TCRRecordSet::GetNull(field, record);
  if (IsTimeZoneType(field.DataType())) {
    const TXVCTimeStampTZ* value = ZonedIn(field.ValuePtr(record));
    return !value || value->IsNull();
  }
  if (field.IsObject()) {
    auto* object = static_cast<TDBObject*>(GetSharedObject(field.ValuePtr(record)));
    return !object || object->GetIsNull();
  }
  if (Load<int16_t>(record + IndicatorOffset(field)) != kIndicatorNull) return false;
  return !field.IsBlob() || GetNullByBlob(field, record);
}

// The fields for which GetNull reads no more than the indicator.
TData::TIndicatorTest TGDSRecordSet::GetIndicatorTest(const TFieldDesc& field) const {
  if (field.HasParent() || IsTimeZoneType(field.DataType()) || field.IsObject() || field.IsBlob()) {
    return nullptr;
  }
  // IndicatorIsMinusOne tests for a fixed -1, so a different kIndicatorNull has to stop the build
  // here.
  static_assert(kIndicatorNull == -1);
  return &IndicatorIsMinusOne;
}

// For a time zone value both the indicator and the object are set, because GetNull looks at the
// object and not at the indicator. A field with a parent is left to the base class entirely.
void TGDSRecordSet::SetNull(const TFieldDesc& field, uint8_t* record, bool value) {
  TCRRecordSet::SetNull(field, record, value);
  if (field.HasParent()) return;
  Store(record + IndicatorOffset(field), value ? kIndicatorNull : kIndicatorNotNull);
  if (!IsTimeZoneType(field.DataType())) return;
  if (TXVCTimeStampTZ* zoned = ZonedIn(field.ValuePtr(record))) zoned->SetNull(value);
}

Variant TGDSRecordSet::GetDataAsVariant(const TValueRef& value, uint16_t sub_data_type,
                                        bool use_rollback) {
  if (IsTimeZoneType(value.DataType)) {
    return TXVCTimeStampTZ::From(ZonedIn(value.Data)).GetAsString();
  }
  if (value.DataType == dtArray) {
    TCustomXVCArray* array = ArrayIn(value.Data);
    return array ? array->GetAsVariant() : Variant::Null();
  }
  if (!IsBlobType(value.DataType) || sub_data_type == dtString || sub_data_type == dtWideString) {
    return TCRRecordSet::GetDataAsVariant(value, sub_data_type, use_rollback);
  }
  auto* blob = static_cast<TBlob*>(GetSharedObject(value.Data));
  if (!blob) return Variant::Null();
  // Lives until the text has been taken, so that AsString reads the blob under the view that
  // use_rollback asks for.
  const TRollbackView view(*blob, use_rollback);
  return blob->AsString();
}

int TGDSRecordSet::CompareValues(const TValueRef& first, const TValueRef& second,
                                 TCompareOptions options) {
  if (!IsTimeZoneType(second.DataType)) return TCRRecordSet::CompareValues(first, second, options);
  const TXVCTimeStampTZ& stored = TXVCTimeStampTZ::From(ZonedIn(second.Data));
  if (IsTimeZoneType(first.DataType)) {
    return CompareZoned(TXVCTimeStampTZ::From(ZonedIn(first.Data)), stored);
  }

  // The key gets the stored value's type, and a string or date is converted into it, so that both
  // sides can go through CompareZoned. Wide text is first turned into UTF-8. Other types are
  // refused with an exception rather than compared wrongly.
  TXVCTimeStampTZ key(static_cast<TGDSConnection*>(Command().GetConnection()), second.DataType);
  if (first.DataType == dtString) {
    key.SetAsString(TextOf<char>(first));
  } else if (first.DataType == dtWideString) {
    key.SetAsString(ToUtf8(TextOf<char16_t>(first)));
  } else if (first.DataType == dtDateTime) {
    key.SetAsDateTime(Load<TDateTime>(first.Data));
  } else {
    throw Exception(Format(kInternalErrorInvalidValue, "TGDSRecordSet.InternalCompareFieldValue",
                           "FieldType", first.DataType));
  }
  return CompareZoned(key, stored);
}

TCompareOptions TGDSRecordSet::GetSortOptions(const TSortColumn& column) {
  TCompareOptions options = TCRRecordSet::GetSortOptions(column);
  // Only ascending order differs between servers: nulls come first from Firebird 2 on and last
  // before it. In descending order they come last on both, so nothing is inverted there.
  if (!nulls_sort_first_ && !column.DescendingOrder) options.Add(coInvertNullOrder);
  return options;
}

// Gives null for a field that needs none of these objects, and CreateComplexField then leaves it
// to the base class.
Ref<TSharedObject> TGDSRecordSet::CreateFieldObject(const TXVCFieldDesc& field) {
  auto* connection = static_cast<TGDSConnection*>(Command().GetConnection());
  if (IsTimeZoneType(field.DataType())) {
    return MakeRef<TXVCTimeStampTZ>(connection, field.DataType());
  }
  if (field.DataType() == dtArray) {
    auto array = MakeRef<TCustomXVCArray>(
        connection, static_cast<TGDSTransaction*>(Command().GetTransaction()));
    array->SetCached(Command().CacheArrays);
    array->SetArrayType(field.ObjectType());
    return array;
  }
  if (!field.IsBlob()) return nullptr;

  const bool is_unicode = field.DataType() == dtWideTextBlob;
  Ref<TBlob> blob;
  if (field.IsStringMemo()) {
    blob = MakeRef<TCompressedBlob>(is_unicode);
  } else {
    Ref<TXVCBlob> server_blob = MakeRef<TXVCBlob>(nullptr, nullptr, is_unicode);
    server_blob->SetCharsetID(field.CharsetID);
    server_blob->SetTextCodec(field.Codec);
    server_blob->SetSubType(field.SQLSubType);
    Command().BindBlob(*server_blob);
    blob = std::move(server_blob);
  }
  blob->EnableCache();
  return blob;
}

void TGDSRecordSet::CreateComplexField(uint8_t* record, const TFieldDesc& field) {
  if (Ref<TSharedObject> object = CreateFieldObject(static_cast<const TXVCFieldDesc&>(field))) {
    // Detach hands the reference over to the record's slot. If the Ref kept it, the object would
    // be released at the end of this block while the record still pointed to it.
    PutSharedObject(field.ValuePtr(record), object.Detach());
  } else {
    TCRRecordSet::CreateComplexField(record, field);
  }
}

// Copies the contents into the object that dest already has, so each record keeps an object of its
// own. If either side has none, nothing is copied. The accessor passed in, ZonedIn or ArrayIn,
// settles which type's Assign is called.
void TGDSRecordSet::CopyComplexField(uint8_t* source, uint8_t* dest, const TFieldDesc& field) {
  const auto assign = [&](auto value_in) {
    const auto* from = value_in(field.ValuePtr(source));
    auto* to = value_in(field.ValuePtr(dest));
    if (from && to) to->Assign(*from);
  };
  if (IsTimeZoneType(field.DataType())) return assign(ZonedIn);
  if (field.DataType() == dtArray) return assign(ArrayIn);
  TCRRecordSet::CopyComplexField(source, dest, field);
}

bool TGDSRecordSet::HasMapRules() const {
  // Enabled is read from this set's rules alone, so turning it off here also shuts out the
  // connection's rules.
  return MapRules().Enabled &&
         (MapRules().Count() != 0 || Command().GetConnection()->MapRules().Count() != 0);
}

TMapRulePtr TGDSRecordSet::FindMapRule(const TXVCFieldDesc& field) const {
  // Most record sets and connections have no rules: then each field is described without a look.
  if (!HasMapRules()) return nullptr;
  const TCRMapRules* const lists[] = {&MapRules(), &Command().GetConnection()->MapRules()};
  const auto db_type = static_cast<uint16_t>(field.DBType);
  // Only the types from xvcChar to xvcVarbinary are matched by character set; for the others 0 is
  // passed, whatever the field's CharsetID holds.
  const int charset_id =
      field.DBType >= xvcChar && field.DBType <= xvcVarbinary ? field.CharsetID : 0;
  // Both lists are searched by name before either is searched by type. A rule by name on the
  // connection therefore wins over a rule by type on this set.
  for (const TCRMapRules* rules : lists) {
    if (auto rule = rules->FindByFieldName(field.Name, db_type, field.DBLength, field.DBScale)) {
      return rule;
    }
  }
  for (const TCRMapRules* rules : lists) {
    if (auto rule = static_cast<const TXVCMapRules*>(rules)->FindByDBType(
            db_type, field.DBLength, field.DBScale, charset_id)) {
      return rule;
    }
  }
  return nullptr;
}

TCRRecordSet::TFieldMapping TGDSRecordSet::GetFieldConverter(const TCRFieldDesc& field) {
  TMapRulePtr rule = FindMapRule(static_cast<const TXVCFieldDesc&>(field));
  if (!rule) return {};
  // A rule that names a DBType and already fits the field's type needs no converter, but the rule
  // itself is still returned. With a DBType of 0, FindConverter is asked even if the types fit.
  // The converter is looked up before the rule is moved into the result, as the lookup reads the
  // rule.
  const bool changes_nothing = RuleFitsType(*rule, field.DataType()) && rule->DBType != 0;
  const TOnDemandConverter* converter =
      changes_nothing ? nullptr : FindConverter(*rule, field.DataType());
  return {std::move(rule), converter};
}

}  // namespace xelvantis
