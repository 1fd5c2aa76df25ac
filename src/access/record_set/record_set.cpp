// A record set's properties and the life of its statement.

#include "access/record_set/record_set.h"

#include <utility>

#include "access/messages.h"
#include "runtime/format/format.h"
#include "runtime/scope_exit.h"
#include "runtime/threads/immortal.h"

namespace xelvantis {

// The rules and the tables are made from classes that the command names, so `command_` has to stay
// declared before both members.
TCRRecordSet::TCRRecordSet(std::unique_ptr<TCRCommand> command)
    : command_(std::move(command)),
      map_rules_(command_->GetMapRulesClass()()),
      tables_info_(std::make_shared<TCRTablesInfo>(command_->GetTableInfoClass())) {}

TCRRecordSet::~TCRRecordSet() = default;

const TRecordSetClass& TCRRecordSet::RecordSetClass() const {
  return Immortal<TCRRecordSetTraits>();
}

void TCRRecordSet::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prUniDirectional:
      uni_directional_ = value.AsBoolean();
      // Forward-only reading rules out fetching everything, even when the option is locked.
      // Turning it off again does not bring `fetch_all_` back.
      fetch_all_ = fetch_all_ && !uni_directional_;
      break;
    case prFetchAll:
      if (!fetch_all_locked_) fetch_all_ = value.AsBoolean() && !uni_directional_;
      break;
    case prFetchRows: SetFetchRows(value.AsInt64()); break;
    case prFetchAllLocked: fetch_all_locked_ = value.AsBoolean(); break;
    case prLongCharsAsStrings: LongCharsAsStrings = value.AsBoolean(); break;
    case prInlineStrings: InlineStrings = value.AsBoolean(); break;
    case prDetectComputedColumns: DetectComputedColumns = value.AsBoolean(); break;
    case prIndexFieldNames: SetIndexFieldNames(value.AsString()); break;
    case prKeyFields:
      key_fields_ = value.AsString();
      // The cached key fields were found from the old names.
      key_field_cache_ = {};
      break;
    case prUpdatingTable: SetUpdatingTable(value.AsString()); break;
    case prFieldStates: field_states_ = value.AsBoolean(); break;
    case prOption30: kept_.option30 = value.AsBoolean(); break;
    case prOption38: kept_.option38 = value.AsBoolean(); break;
    case prOption84: kept_.option84 = value.AsBoolean(); break;
    case prOption85: kept_.option85 = value.AsBoolean(); break;
    case prOption89: kept_.option89 = value.AsString(); break;
    case prOption90: kept_.option90 = value.AsBoolean(); break;
    case prFieldOrigins: kept_.field_origins = static_cast<TFieldOrigins>(value.AsInt64()); break;
    case prEncryptedFields: kept_.encrypted_fields = value.AsString(); break;
    // Accepted without effect, where an unknown code would raise.
    case prReserved41: break;
    default: RaiseInvalidProp("TCRRecordSet.SetProp", prop);
  }
}

// Answers fewer codes than SetProp takes: `prFetchRows`, for one, raises here.
Variant TCRRecordSet::GetProp(int prop) {
  switch (prop) {
    case prFetchAll: return fetch_all_;
    case prDetectComputedColumns: return DetectComputedColumns;
    case prKeyFields: return key_fields_;
    case prFieldStates: return field_states_;
    case prOption30: return kept_.option30;
    case prOption38: return kept_.option38;
    case prOption84: return kept_.option84;
    case prOption85: return kept_.option85;
    case prFieldOrigins: return kept_.field_origins;
    default: RaiseInvalidProp("TCRRecordSet.GetProp", prop);
  }
}

void TCRRecordSet::SetFetchRows(int64_t rows) {
  // Checked before the value is narrowed to 16 bits, where 65536 would turn into 0.
  if (rows < 1 || rows > UINT16_MAX) throw Exception(Format(kInvalidFetchRows, UINT16_MAX));
  if (rows == fetch_rows_) return;
  // The buffer was sized for the old number of rows; the next block allocates its own.
  FreeFetchBuffer();
  block_rows_ = fetch_rows_ = static_cast<uint16_t>(rows);
}

void TCRRecordSet::SetTrimFixedChar(bool value) {
  TMemData::SetTrimFixedChar(value);
  command_->TrimFixedChar = value;
}

bool TCRRecordSet::GetConvertEOL() {
  const TCRConnection* connection = command_->GetConnection();
  return connection && connection->ConvertEOL;
}

void TCRRecordSet::Prepare() {
  if (Prepared()) return;
  // Fields are built at this point only for a set that is closed and whose driver asks for it, by
  // default for cursor commands. Other sets get theirs when they are opened.
  TMemData::Prepare();
  // An open set's rows and filter depend on the fields that it has.
  if (Active() || !NeedInitFieldsOnPrepare()) return;
  try {
    InitFields();
  } catch (...) {
    // Without this the next Prepare would return at its first line, with no statement and no
    // fields behind it.
    prepared_ = false;
    InternalUnprepare();
    throw;
  }
}

void TCRRecordSet::Unprepare() {
  // Runs after the base has unprepared, and also when that throws, so no field keeps pointing at
  // the old statement's tables.
  const TScopeExit clear_tables([this] { ClearTablesInfo(); });
  TMemData::Unprepare();
}

void TCRRecordSet::ExecuteBase() {
  InternalUnprepare();
  prepared_ = false;
}

void TCRRecordSet::ExecCommand(int iters, int offset) {
  const TParamDescs& params = command_->Params;
  // Only the first parameter is asked whether it is an array. One iteration from offset 0 with a
  // scalar there is a plain execution.
  if (iters != 1 || offset != 0 || (params.Count() > 0 && params[0].IsArray())) {
    command_->ExecuteBatch(iters, offset);
  } else {
    // InternalExecute passes these two back in as its arguments, so values left from an earlier
    // batch would make the next opening a batch too.
    command_->BatchIters = 1;
    command_->BatchOffset = 0;
    command_->Execute();
  }
  // A break requested before or during the execution does not carry over to the fetches that
  // follow.
  fetch_canceled_ = false;
}

void TCRRecordSet::InternalOpen(bool disable_init_fields) {
  fetch_canceled_ = false;
  all_rows_fetched_ = false;
  TMemData::InternalOpen(disable_init_fields);
  eof_ = false;
  try {
    InternalExecute(disable_init_fields);
  } catch (...) {
    RevertFailedOpen();
    throw;
  }
}

void TCRRecordSet::RevertFailedOpen() {
  try {
    // A statement that was prepared beforehand is kept, so that the opening can be tried again.
    if (!Prepared()) InternalUnprepare();
  } catch (const std::exception&) {
    // Whatever broke the opening, such as a lost connection, is the error to report.
  }
  // Relies on the order of the cursor states: whatever lies beyond csExecuting goes back to where
  // it stood before the opening.
  if (command_->GetCursorState() > csExecuting) {
    command_->SetCursorState(Prepared() ? csPrepared : csInactive);
  }
}

void TCRRecordSet::InternalExecute(bool disable_init_fields) {
  ExecCommand(command_->BatchIters, command_->BatchOffset);
  // The fields must exist before the first row is fetched. A prepared set that has 5 fields keeps
  // them by default; an unprepared one builds them anew, unless the caller disabled it, as Reopen
  // does, and the driver does not force it.
  if ((!disable_init_fields || ForceInitFields()) && (!Prepared() || NeedInitFields())) {
    CheckFieldDescs();
  }
  if (fetch_all_) {
    FetchAll();
  } else {
    Fetch();
  }
}

void TCRRecordSet::InternalClose() {
  all_rows_fetched_ = false;
  FreeFetchBuffer();
}

void TCRRecordSet::Reopen() {
  if (IsCloned()) return;
  if (!Active()) {
    Open();
    return;
  }
  // The statement is executed again without being prepared again, and the fields stay; only the
  // rows are dropped and read anew.
  if (command_->GetCursorState() > csPrepared) command_->SetCursorState(csPrepared);
  FreeData();
  InitData();
  InternalOpen(/*disable_init_fields=*/true);
  if (IsFiltered()) FilterUpdated();
}

void TCRRecordSet::CloneFrom(TData* source) {
  TMemData::CloneFrom(source);
  // The cached fields are those from before the cloning.
  ForgetFieldReferences();
  if (const auto* record_set = dynamic_cast<TCRRecordSet*>(source)) {
    // Shared, not copied, which is why ClearTablesInfo leaves a clone's tables alone.
    tables_info_ = record_set->tables_info_;
    updating_table_ = record_set->updating_table_;
  }
}

void TCRRecordSet::CreateInternalObjects() {
  TMemData::CreateInternalObjects();
  ForgetFieldReferences();
  // Replaced rather than cleared, because the old object may be shared with other sets.
  tables_info_ = std::make_shared<TCRTablesInfo>(command_->GetTableInfoClass());
}

// The tables go with the fields: those of the last statement must not be updated for the next.
void TCRRecordSet::ClearFields() {
  // Comes before the base frees the fields, since it goes through them to reset their table
  // pointers.
  ClearTablesInfo();
  // Needed again, as ClearTablesInfo returns early for a clone or a set without tables.
  ForgetFieldReferences();
  FreeFetchBuffer();
  TMemData::ClearFields();
}

void TCRRecordSet::ClearTablesInfo() {
  if (IsCloned() || tables_info_->Count() == 0) return;
  ForgetFieldReferences();
  // Every pointer is reset before the tables are dropped, or the fields would point at freed ones.
  for (int index = 0; index < Fields().Count(); ++index) Field(index).TableInfo = nullptr;
  DropTables(*tables_info_);
}

void TCRRecordSet::ForgetFieldReferences() {
  identity_field_ = nullptr;
  // The flag speaks for the caches only, so the identity field is reset before it is asked. When
  // no cache was filled since the last call, the loops are skipped.
  if (!std::exchange(field_caches_filled_, false)) return;
  for (TFieldCache& cache : key_field_cache_) cache.reset();
  for (auto& caches : data_field_cache_) {
    for (TFieldCache& cache : caches) cache.reset();
  }
}

void TCRRecordSet::DoApplyRecord(TUpdateRecKind kind, TUpdateRecAction& action, bool last_item) {
  applying_updates_ = true;
  // Resets the flag even when applying the record throws.
  const TScopeExit done([this] { applying_updates_ = false; });
  TMemData::DoApplyRecord(kind, action, last_item);
}

}  // namespace xelvantis
