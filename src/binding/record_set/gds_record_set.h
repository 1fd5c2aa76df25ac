#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "access/record_set/record_set.h"
#include "binding/command/gds_command.h"
#include "binding/record_set/row_reader.h"
#include "binding/record_set/xvc_field_desc.h"
#include "binding/sql/table_scanner.h"
#include "runtime/last_call.h"

namespace xelvantis {

// The result of a TGDSCommand. Every field is a TXVCFieldDesc, and null indicators are the client
// library's, 16 bits each and -1 for null, so that it can write rows straight into the records.
class TGDSRecordSet : public TCRRecordSet {
 public:
  TGDSRecordSet();
  ~TGDSRecordSet() override;

  const TRecordSetClass& RecordSetClass() const override;
  TGDSCommand& Command() const { return static_cast<TGDSCommand&>(GetCommand()); }
  TXVCFieldDesc& Field(int index) const { return static_cast<TXVCFieldDesc&>(Fields()[index]); }

  // The record set is no longer prepared afterwards.
  void SetSQL(std::string_view sql) override;
  // A query whose fields are still those of its last description, and that nothing else watches.
  bool CanPrepareAgain(std::string_view sql) override;
  void PrepareAgain(std::string_view sql) override;
  bool PrepareSameFields(std::string_view sql) override;
  // Rows of values that no object holds, through a reader built for these fields.
  bool CanRunAgain() const override;
  void RunAgain() override;
  void FillIntegersAhead(std::span<const int64_t> integers) override;
  bool ParamsFilledAhead() const override;
  void CloseRunAgain() override;
  bool RunAgainOpen() const override { return again_open_; }
  int RunAgainCount() const override { return again_count_; }
  uint8_t* RunAgainRecord(int index) override {
    return again_records_.data() + static_cast<size_t>(index) * again_size_;
  }
  // A repeated query's fields take back the descriptors that these leave.
  void ClearFields() override;
  void SetProp(int prop, const Variant& value) override;
  Variant GetProp(int prop) override;

  // A statement that returns rows stays prepared, with its cursor open for Open to read.
  void ExecCommand(int iters = 1, int offset = 0) override;
  bool IsCursor() override;
  void FetchAll() override;
  void SetToEnd() override;
  // The values of the records after the current one; moves to the end.
  TQueryRows ReadRows();

  int GetIndicatorItemSize() const override { return sizeof(int16_t); }
  bool GetNull(const TFieldDesc& field, uint8_t* record) override;
  TIndicatorTest GetIndicatorTest(const TFieldDesc& field) const override;
  void SetNull(const TFieldDesc& field, uint8_t* record, bool value) override;
  // A blob and a value with a time zone give their text.
  Variant GetDataAsVariant(const TValueRef& value, uint16_t sub_data_type,
                           bool use_rollback) override;
  int CompareValues(const TValueRef& first, const TValueRef& second,
                    TCompareOptions options) override;
  TCompareOptions GetSortOptions(const TSortColumn& column) override;

  void CreateComplexField(uint8_t* record, const TFieldDesc& field) override;
  void CopyComplexField(uint8_t* source, uint8_t* dest, const TFieldDesc& field) override;

  // The rule for a column: by its name before its type, and this record set's before the
  // connection's. Null when there is none.
  TMapRulePtr FindMapRule(const TXVCFieldDesc& field) const;
  // Whether FindMapRule can find a rule for any field.
  bool HasMapRules() const;

  bool FieldsAsString = false;       // prFieldsAsString: all but blobs and arrays come as text.
  bool AutoUnprepare = false;        // prAutoUnprepare: free the statement after the last row.
  bool DeferredBlobRead = false;     // prDeferredBlobRead: read a blob only when it is asked for.
  bool DeferredArrayRead = false;    // prDeferredArrayRead
  bool ComplexArrayFields = false;   // prComplexArrayFields: elements become child fields.
  bool BooleanDomainFields = false;  // prBooleanDomainFields: for domains named like "BOOLEAN".
  bool QueryFieldSources = false;    // prQueryFieldSources: fill in each field's domain.

 protected:
  // Drops the statement first, so that no error of closing reaches the connection's handler.
  void CloseOnDestruction() noexcept override;
  void InternalPrepare() override;
  void InternalUnprepare() override;
  void InternalExecute(bool disable_init_fields) override;
  void InternalClose() override;
  void CreateFieldDescs() override;
  bool RestoreFieldDescs() override;
  // Keeps the items for the next restore while they are those of the lent fields.
  void DropTables(TCRTablesInfo& tables) override;
  void KeepFieldDescs() override;
  void InitRecordSize() override;
  int FetchBlock(TBlockHeader* block, bool fetch_back) override;
  // A row's strings and objects are made only once the row has arrived.
  bool LeavesUnfilledRecordsEmpty() const override { return true; }
  bool GetAutoUnprepare() override { return AutoUnprepare; }
  void DetectIdentityField() override { identity_field_ = nullptr; }
  TFieldMapping GetFieldConverter(const TCRFieldDesc& field) override;

 private:
  bool* FindFlagProp(int prop);
  void UpdateCommandType();
  void OpenCursor(bool disable_init_fields);
  // Aims or builds the reader for the present fields and layout.
  void ReadyReader();
  // The strings of the rows of RunAgain go back to the heap, and the rows with them.
  void DropRunAgainRows() noexcept;
  Ref<TSharedObject> CreateFieldObject(const TXVCFieldDesc& field);

  // The names of each column, as describing the fields takes them.
  std::vector<TColumnNames> ColumnNames();
  void DescribeFields(const std::vector<TColumnNames>& names);
  // The table columns among the fields, and the rows of `query` about their tables.
  std::vector<TXVCFieldDesc*> TableFields() const;
  TQueryRows QueryDictionary(std::string_view query, const std::vector<TXVCFieldDesc*>& fields);
  void ReadFieldSources(const std::vector<TXVCFieldDesc*>& fields);
  void DetectBooleanDomains();
  void DetectComputedFields();

  // Everything besides the statement's description that describing the fields reads, and that
  // describing them again would read. Equal settings and an equal description give equal fields.
  struct TDescribeSettings {
    const TGDSConnection* Connection = nullptr;
    const TGDS* GDS = nullptr;
    const TSQLInfo* SQLInfo = nullptr;
    int64_t ClientVersion = 0;
    uint64_t ServerGeneration = 0;  // The server's version, kind and character sets.
    int SQLDialect = 0;
    int CharsetId = 0;
    int DBCharsetId = 0;
    bool UseUnicode = false;
    bool EnableBCD = false;
    bool EnableFMTBCD = false;
    bool ExactNumerics = false;
    bool EnableMemos = false;
    bool TimeZoneObjects = false;
    bool CommandEnableBCD = false;
    bool CommandEnableFMTBCD = false;
    bool HasRelationAliases = false;
    bool FieldsAsString = false;
    bool LongCharsAsStrings = false;
    bool InlineStrings = false;
    bool ComplexArrayFields = false;
    // Would be padding: zeroed, so that equal settings are equal bytes, compared at once.
    std::array<uint8_t, 7> Unused{};

    bool operator==(const TDescribeSettings& other) const {
      const auto* mine = reinterpret_cast<const unsigned char*>(this);
      const auto* theirs = reinterpret_cast<const unsigned char*>(&other);
      uint64_t differ = 0;
      for (size_t at = 0; at < sizeof(TDescribeSettings); at += sizeof(uint64_t)) {
        uint64_t word = 0;
        uint64_t other_word = 0;
        std::memcpy(&word, mine + at, sizeof word);
        std::memcpy(&other_word, theirs + at, sizeof other_word);
        differ |= word ^ other_word;
      }
      return differ == 0;
    }
  };
  static_assert(std::has_unique_object_representations_v<TDescribeSettings> &&
                sizeof(TDescribeSettings) % sizeof(uint64_t) == 0);
  // One column as the prepare described it, and its entry as describing the fields rewrote it.
  struct TDescribedColumn {
    struct TEntry {
      int SqlType = 0;
      bool Nullable = false;
      int SqlLen = 0;
      int SqlScale = 0;
      int SqlSubType = 0;
      int SqlPrecision = 0;
      std::string RelAlias;

      // Whether `entry` would give this, read without copying its alias.
      bool Matches(const TSQLVARAccessor& entry) const;
    };
    TEntry Described;
    std::string NameBytes;  // The entry's, which name the field unless metadata do.
    TColumnNames Names;
    TEntry Rewritten;
  };
  // The fields of the last description, with all that it was made from. Its descriptors are lent
  // to the fields and come back when these are cleared: once described, nothing changes them but
  // their tables and their places in the record, which a restore and the layout set again.
  struct TKeptFields {
    TDescribeSettings Settings;
    std::string SQL;
    bool SecondLayout = false;
    bool Utf8Names = false;
    bool ByMetadata = false;  // The names came from the statement's metadata.
    std::vector<TDescribedColumn> Columns;
    std::vector<uint64_t> DescribedBytes;  // Of the area that Columns were read from.
    std::vector<std::pair<std::string, std::string>> Tables;  // Name and alias, in order.
    std::vector<std::unique_ptr<TFieldDesc>> Fields;          // Empty while lent.
    uint64_t Id = 0;  // Tells these descriptors from those kept before.
    bool IsLent = false;
    uint64_t LentAt = 0;           // The field list's Changes once it had them.
    std::vector<int> FieldTables;  // The index in Tables of each field's table; -1 for none.
    // The items of Tables, from when the tables were dropped until the next restore takes them;
    // otherwise empty.
    std::vector<std::unique_ptr<TCRTableInfo>> TableItems;
    uint64_t TablesAt = 0;  // The tables' Changes once they were those of Tables.
  };

  static TDescribedColumn::TEntry EntryOf(const TSQLVARAccessor& entry);
  // Whether describing the prepared statement again would give the kept fields: the same settings,
  // text and description of every column, byte for byte, with its names and table alias.
  // REQUIRES: kept_fields_.
  bool KeptFieldsFit();
  // Null when the fields could depend on more than the settings and the description: a dictionary
  // query, a hook, a map rule or a statement not yet prepared.
  std::optional<TDescribeSettings> ReusableSettings();
  void LendKeptFields();
  // Forgets the kept fields if descriptors came or went since they were lent.
  void TakeBackKeptFields();

  TSQLDA columns_;
  std::optional<TKeptFields> kept_fields_;
  bool described_by_client_ = false;  // The last description asked the client library for more.
  std::vector<TColumnNames> described_names_;  // Those of the last description, until kept.
  TLastCall<std::tuple<std::string, const TSQLInfo*>, std::vector<TFromTable>> from_tables_;
  // What the reader needs before the next row: nothing; its buffer aimed again, when a repeated
  // query got back the very fields that it was built for; or to be built for changed fields.
  enum TReaderState : uint8_t { rsCurrent, rsUnaimed, rsStale };
  std::optional<TRowReader> reader_;
  TReaderState reader_state_ = rsStale;
  uint64_t reader_fields_ = 0;  // The Id of the kept fields that it was built for; 0 for others.
  uint64_t kept_count_ = 0;
  bool nulls_sort_first_ = false;
  // The rows of RunAgain, each RecordSize() bytes, and the room kept for them.
  std::vector<uint8_t> again_records_;
  size_t again_size_ = 0;
  int again_count_ = 0;
  bool again_open_ = false;
};

}  // namespace xelvantis
