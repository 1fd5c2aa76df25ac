#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "access/command/command.h"
#include "access/record_set/field_desc.h"
#include "foundation/record/mem_data.h"
#include "typemap/map_rules.h"

namespace xelvantis {

enum TFieldOrigins : uint8_t { foNone, foField, foTableAndField, foTableAliasAndField };

// The key columns of a table, in SQL form and separated by semicolons.
using TGetDBKeyListProc =
    std::function<std::string(std::string_view table_name, std::string_view index_name)>;

// The result holds some of the columns of its table's key, but not all.
XELVANTIS_EXCEPTION(EPartialKey, Exception);

struct TKeyAndDataFields {
  TCRFieldDescArray KeyFieldDescs;
  TCRFieldDescArray DataFieldDescs;
};

// Room for a date or time in the form that converters use.
using TConvertedBuffer = std::array<uint8_t, sizeof(double)>;

// The result of one command, fetched block by block into the record engine as it is read. A driver
// supplies the command, `CreateFieldDescs` and `FetchBlock`, and makes it as a TClosing. Every
// field is a TCRFieldDesc.
class TCRRecordSet : public TMemData {
 public:
  static constexpr uint16_t kDefaultFetchRows = 25;

  explicit TCRRecordSet(std::unique_ptr<TCRCommand> command);
  ~TCRRecordSet() override;

  const TRecordSetClass& RecordSetClass() const override;

  TCRCommand& GetCommand() const { return *command_; }
  virtual void SetConnection(TCRConnection* connection) { command_->SetConnection(connection); }
  virtual void SetTransaction(TCRTransaction* transaction) {
    command_->SetTransaction(transaction);
  }
  virtual void SetSQL(std::string_view sql) { command_->SetSQL(sql); }

  virtual void SetProp(int prop, const Variant& value);
  virtual Variant GetProp(int prop);
  bool UniDirectional() const { return uni_directional_; }
  void SetTrimFixedChar(bool value) override;
  bool GetConvertEOL() override;

  void Prepare() override;
  void Unprepare() override;
  // Whether PrepareAgain can keep what the last preparing of `sql`, the current text, made.
  virtual bool CanPrepareAgain(std::string_view /*sql*/) { return false; }
  // Closes the result and prepares `sql` anew, as Unprepare, SetSQL and Prepare do. The fields stay
  // where the new description is the one that they were made from. REQUIRES: CanPrepareAgain(sql).
  virtual void PrepareAgain(std::string_view sql) {
    Close();
    Unprepare();
    SetSQL(sql);
    Prepare();
  }
  // PrepareAgain, answering whether the fields stayed those of the last description.
  virtual bool PrepareSameFields(std::string_view sql) {
    PrepareAgain(sql);
    return false;
  }
  // A repeated query whose caller reads the rows itself, past the blocks of records: once
  // PrepareSameFields has kept the fields, RunAgain makes the client calls of ExecCommand and Open
  // and fetches every row into records of the set's layout, which stay for the next run. The rows
  // stay until CloseRunAgain, the next prepare or Unprepare; the set itself stays closed.
  // CanRunAgain tells whether RunAgain can take the prepared query.
  virtual bool CanRunAgain() const { return false; }
  virtual void RunAgain() {}
  // For the next PrepareSameFields of the current text and a RunAgain of one row: gives the
  // parameters, each of which takes a 64-bit integer, the values of `integers` in their order
  // before the prepare's client calls, where the set can; otherwise does nothing. Where the
  // prepare finds the parameters described as before, ParamsFilledAhead then tells that RunAgain
  // sends the values as they are; otherwise the parameters are described anew, for their values
  // to be given as after any prepare. REQUIRES: CanPrepareAgain of the text.
  virtual void FillIntegersAhead(std::span<const int64_t> /*integers*/) {}
  virtual bool ParamsFilledAhead() const { return false; }
  // Closes the server's cursor as Close does, and lets the rows go.
  virtual void CloseRunAgain() {}
  virtual bool RunAgainOpen() const { return false; }
  virtual int RunAgainCount() const { return 0; }
  virtual uint8_t* RunAgainRecord(int /*index*/) { return nullptr; }
  void Reopen() override;
  void CloneFrom(TData* source) override;
  bool GetFetchActive() override { return false; }
  // Frees the server's statement but keeps the rows.
  virtual void ExecuteBase();
  // Executes without opening: as a batch when several rows are asked for or held.
  virtual void ExecCommand(int iters = 1, int offset = 0);
  virtual bool IsCursor() { return command_->CommandType == ctCursor; }

  // Reads one more block. True when rows arrived. A failure also sets EOF, or BOF going back.
  bool Fetch(bool fetch_back = false);
  virtual void FetchAll();
  // Makes the next fetch throw. Any thread may call it.
  virtual void BreakFetch() { fetch_canceled_ = true; }
  virtual bool IsFetchComplete() const;
  // Whether a block has come back short.
  bool AllRowsFetched() const { return all_rows_fetched_; }

  // With a null `record` this only moves, and `CurrentRecord` gives the row where it lies.
  void GetNextRecord(uint8_t* record) override;
  void GetPriorRecord(uint8_t* record) override;
  void DeleteRecord() override;
  void FilterUpdated() override;
  void SortItems() override;

  TCRFieldDesc& Field(int index) const { return static_cast<TCRFieldDesc&>(Fields()[index]); }
  void ClearFields() override;
  void InitRecord(uint8_t* record) override;
  void AddRefRecord(uint8_t* record) override {
    AddRefComplexFields(record, /*create_missing=*/true);
  }
  void ReleaseRecord(TRecordRefs&& record, bool with_blobs) override {
    FreeComplexFields(std::move(record), with_blobs);
  }
  // With `prFieldStates`: whether the field was assigned since the record was fetched or begun.
  bool GetFieldStateBit(const TFieldDesc& field, const uint8_t* record) override;
  void SetFieldStateBit(const TFieldDesc& field, uint8_t* record, bool value) override;

  // What the layers above may assume of the driver's fields.
  virtual bool IsColumnsInfoSupported() const { return true; }
  virtual bool IsCaseSensitiveFieldNames() const { return true; }
  // Lets a driver ask its server for more than the statement's description tells.
  virtual void RequestFieldsInfo() {}

  // These rules come before the connection's; both apply when the fields are built.
  TCRMapRules& MapRules() const { return *map_rules_; }
  // Values of mapped fields pass through their converter. They throw EDataMappingError.
  uint16_t GetDataFromRecord(const TFieldDesc& field, const void* source, uint16_t len, void* dest,
                             bool need_convert) override;
  void PutDataToRecord(const TFieldDesc& field, uint8_t* dest, uint8_t* len_ptr, const void* source,
                       uint16_t source_len, TPutOptions options) override;
  void TransformFieldValue(const TFieldDesc& field, TFieldValue& value) override;

  // A record's date, time or date-time in the converters' form, placed in `storage`. For any other
  // type, `buffer` itself.
  static const void* GetConvertedBuffer(const void* buffer, TDataType data_type,
                                        TConvertedBuffer& storage);
  // The way back. Does nothing for any other type.
  static void PutConvertedBuffer(const void* converted, void* buffer, TDataType data_type);

  // The statement's tables; the driver adds them while it builds the fields.
  TCRTablesInfo& TablesInfo() const { return *tables_info_; }
  // The table that `prUpdatingTable` names, or else the first; -1 or null when there is none.
  int UpdatingTableIndex();
  TCRTableInfo* GetUpdatingTableInfo();

  TCRFieldDesc* IdentityField() const { return identity_field_; }
  // The fields that identify a row: those of `prKeyFields`, else the identity field, else those
  // that `OnGetDBKeyList` names.
  TCRFieldDescArray GetKeyFieldDescs(bool force_use_all_key_fields = false);
  // The fields that an update may write.
  TCRFieldDescArray GetDataFieldDescs(bool force_use_all_fields = false,
                                      bool all_fields_editable = false);
  TKeyAndDataFields GetKeyAndDataFields(bool force_use_all_fields = false,
                                        bool all_fields_editable = false);

  // Whether a cached change is being handed to `OnApplyRecord`.
  bool ApplyingUpdates() const { return applying_updates_; }

  TGetDBKeyListProc OnGetDBKeyList;

  // Read by the driver when it builds the fields.
  bool LongCharsAsStrings = true;
  bool InlineStrings = true;
  bool DetectComputedColumns = false;

 protected:
  // The mapping that the rules give to a field. A rule may come without a converter.
  struct TFieldMapping {
    TMapRulePtr Rule;
    const TOnDemandConverter* Converter = nullptr;
  };

  void InternalPrepare() override { command_->Prepare(); }
  void InternalUnprepare() override { command_->Unprepare(); }
  void InternalOpen(bool disable_init_fields) override;
  void InternalClose() override;
  void CreateInternalObjects() override;
  void InternalInitFieldDescs() override;
  void InitRecordSize() override;
  bool FetchNext(bool fetch_back) override { return Fetch(fetch_back); }
  void DoApplyRecord(TUpdateRecKind kind, TUpdateRecAction& action, bool last_item) override;
  void CheckIndexFieldNames() override;
  void InitSortColumn(TSortColumn& column) override;

  // Executes, builds the fields and reads the first block, or all of them.
  virtual void InternalExecute(bool disable_init_fields);
  virtual bool NeedInitFieldsOnPrepare() { return command_->CommandType == ctCursor; }
  virtual bool NeedInitFields() { return Fields().Count() == 0; }
  virtual bool ForceInitFields() { return false; }
  void CheckFieldDescs() { InitFields(); }
  // Empties the tables once no field points at them; a driver may keep the items.
  virtual void DropTables(TCRTablesInfo& tables) { tables.Clear(); }

  // The rows of the block being filled.
  uint16_t FetchRows() const { return block_rows_; }
  // Sizes `fetch_buffer_` for a block; asked before every block while the buffer is empty.
  virtual void AllocFetchBuffer() {}
  virtual void FreeFetchBuffer() { fetch_buffer_ = TBytes(); }
  // Prepares the block's records, whose references are all empty by now, unless
  // LeavesUnfilledRecordsEmpty.
  virtual void InitFetchBlock(TBlockHeader* /*block*/) {}
  // Fills the block from its first record on and returns how many; 0 means no more. Moves the
  // cursor state to csFetched at the end of the result.
  virtual int FetchBlock(TBlockHeader* /*block*/, bool /*fetch_back*/) { return 0; }
  // Whether FetchBlock writes only the records that it takes through RecordToFill, and
  // InitFetchBlock none: then only those are emptied first, and only those need releasing.
  virtual bool LeavesUnfilledRecordsEmpty() const { return false; }
  // The record of the block's row, with its references empty. REQUIRES: rows taken in order, from
  // the first, during FetchBlock.
  uint8_t* RecordToFill(TBlockHeader* block, int row);
  virtual bool InternalFetch(bool fetch_back);
  virtual bool CanFetch(bool /*fetch_back*/) { return true; }
  // False cancels the fetch quietly.
  virtual bool DoBeforeFetch();
  virtual void DoAfterFetch() { SyncClones(); }
  virtual void ProcessFetchedBlock(TBlockHeader* /*block*/, bool /*fetch_back*/) {}
  virtual void ProcessNoResult(bool /*fetch_back*/) {}
  // True swallows the error.
  virtual bool ProcessFetchedException(const std::exception& /*error*/) { return false; }
  virtual void CountFetchedRows(TBlockHeader* block, int rows, bool fetch_back);
  // True: like a forward-only set, only the last block is kept.
  virtual bool IsServerCursor() { return false; }
  // True: the statement is freed as soon as the last row has come.
  virtual bool GetAutoUnprepare() { return false; }

  virtual TFieldMapping GetFieldConverter(const TCRFieldDesc& field);
  virtual TFieldMapping GetConverter(std::string_view name, TDataType data_type, int db_type,
                                     int db_length, int db_scale);
  // Whether a field of `data_type` already is what `rule` asks for, sizes aside.
  static bool RuleFitsType(const TCRMapRule& rule, TDataType data_type);
  // The converter from a stored field of `data_type` to what `rule` asks for, or null.
  const TOnDemandConverter* FindConverter(const TCRMapRule& rule, TDataType data_type) const;

  virtual int FindTableInfoIndex(std::string_view /*name*/) { return -1; }
  virtual void DetectIdentityField() {}
  virtual bool IsIdentityFieldUpdatable() { return false; }
  virtual bool CanUseAllKeyFields() { return false; }
  // Throws EPartialKey rather than give a key that could match several rows.
  virtual TCRFieldDescArray DetectKeyFieldDescs(bool use_all);
  virtual TCRFieldDescArray DetectDataFieldDescs(bool force_use_all_fields,
                                                 bool all_fields_editable);

  bool fetch_all_ = false;
  bool in_fetch_block_ = false;
  // Of the block being filled, those whose references are empty: all of them unless
  // LeavesUnfilledRecordsEmpty, so that a row's fill need not ask again.
  int emptied_rows_ = 0;
  TBytes fetch_buffer_;
  TCRFieldDesc* identity_field_ = nullptr;

 private:
  // Stored for the layers above.
  struct TKeptProps {
    bool option30 = false;
    bool option38 = false;
    bool option84 = false;
    bool option85 = false;
    bool option90 = true;
    TFieldOrigins field_origins = foNone;
    std::string encrypted_fields;
    std::string option89;
  };
  using TFieldCache = std::optional<TCRFieldDescArray>;

  void SetFetchRows(int64_t rows);
  void SetUpdatingTable(std::string name);
  void RevertFailedOpen();
  void ForgetFieldReferences();
  void ClearTablesInfo();
  std::vector<std::string> ParseFieldNames(std::string_view names);

  bool FetchOneBlock(bool fetch_back);
  bool FillBlock(bool fetch_back);
  void AcceptBlock(TBlockHeader* block, int rows, bool fetch_back, bool reused);
  void DiscardBlock(TBlockHeader* block, bool reused);
  void ResetRecords(TBlockHeader* block);
  void ResetRecord(uint8_t* record);
  // Where a record holds the reference of each stored complex field, for the present fields and
  // layout.
  const std::vector<int>& ComplexSlots();
  void ReleaseRecords(TBlockHeader* block, int from, int to);
  void ReleaseListedRecords();
  void AutoUnprepare();
  TItemHeader* FetchNextItem();
  TCRRecordSet& Fetcher();

  int FieldStatesOffset() const { return DataSize() + GetIndicatorSize(); }
  int FieldStatesSize() const;
  bool HasFieldStates() const;

  void MapField(TCRFieldDesc& field);
  uint16_t ReadMapped(const TCRFieldDesc& field, const void* source, uint16_t len, void* dest);
  void WriteMapped(const TCRFieldDesc& field, uint8_t* dest, uint8_t* len_ptr, const void* source,
                   uint16_t source_len);
  void RunConverter(const TCRFieldDesc& field, TConvertProcedure convert, TDataType source_type,
                    TConvertInfo& info);
  std::string ValueText(TDataType type, const void* value, int len, std::string_view format);

  const std::unique_ptr<TCRCommand> command_;
  const std::unique_ptr<TCRMapRules> map_rules_;
  std::shared_ptr<TCRTablesInfo> tables_info_;  // Shared with clones.

  bool uni_directional_ = false;
  bool fetch_all_locked_ = false;
  bool field_states_ = false;
  bool applying_updates_ = false;
  TKeptProps kept_;

  uint16_t fetch_rows_ = kDefaultFetchRows;
  uint16_t block_rows_ = kDefaultFetchRows;  // A reused block keeps the size that it began with.
  bool reuses_block_ = false;                // Decided with the first block; an edit may end it.
  bool all_rows_fetched_ = false;
  std::atomic<bool> fetch_canceled_ = false;

  // The last value that was mapped to a BLOB or a variant, which `GetField`'s caller borrows.
  Ref<TSharedObject> mapped_object_;

  std::string key_fields_;
  std::string updating_table_;
  std::array<TFieldCache, 2> key_field_cache_;                  // By the use-all flag.
  std::array<std::array<TFieldCache, 2>, 2> data_field_cache_;  // By both flags.
  bool field_caches_filled_ = false;  // Whether any of the caches above may hold fields.
  std::vector<int> complex_slots_;
  uint64_t complex_slots_at_ = 0;  // The field list's Changes when they were read; 0 for none.
};

}  // namespace xelvantis
