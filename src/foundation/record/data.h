#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/record/field_desc.h"
#include "foundation/record/field_value.h"
#include "foundation/record/record_types.h"
#include "foundation/record/string_heap.h"
#include "runtime/text/bytes.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

class TBlob;
template <class T>
class TClosing;
class TConstraint;
class TFilter;
struct TExpressionNode;

using TOnModifyRecord = std::function<void()>;
using TOnApplyRecord =
    std::function<void(TUpdateRecKind kind, TUpdateRecAction& action, bool last_item)>;
using TOnFieldsChanged = std::function<void()>;
using TOnGetCachedFields = std::function<void()>;
// Fills `buffer`, calculated area included, from `source`; or completes it when `source` is null.
using TOnGetCachedBuffer = std::function<void(uint8_t* buffer, const uint8_t* source)>;
using TFilterFunc = std::function<bool(uint8_t* record)>;
using TConstraints = std::vector<std::unique_ptr<TConstraint>>;

// The units in which a BLOB function counts: UTF-16 text, or 8-bit data, whatever the BLOB holds.
enum class TBlobUnits : bool { kBytes, kUtf16 };

// How a BLOB function that reads sees the content, after LevelDB's ReadOptions: in which units,
// and whether as it was before the record's cached change.
struct TBlobOptions {
  TBlobUnits Units = TBlobUnits::kBytes;
  bool FromRollback = false;
};

// How PutField takes a value, after LevelDB's WriteOptions: in the caller's form when
// `NeedConvert`, else in the slot's; and a dtDouble as it comes when `ExactValue`, else rounded to
// the field's Scale.
struct TPutOptions {
  bool NeedConvert = false;
  bool ExactValue = false;
};

// What GetField found.
struct TFieldState {
  uint16_t Len = 0;
  bool IsBlank = true;
};

// The abstract record set: a field list, the layout of its records, and every operation on the
// fields of a record. It stores no records itself; see TMemData. One thread uses it at a time.
//
// A record is RecordSize() bytes: the slots, then a null indicator for each field. Calculated
// fields follow in CalcRecordSize() more. Records are copied bytewise, so whoever owns one decides
// what happens to the references in its complex fields.
//
// Every record set is made as a TClosing<T>, which closes it before any of its members is gone;
// without that, each class of the family is abstract.
class TData {
 public:
  TData();
  virtual ~TData() = default;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  virtual const TRecordSetClass& RecordSetClass() const { return TRecordSetClass::Default(); }

  bool Active() const { return active_; }
  bool Prepared() const { return prepared_; }
  virtual void Prepare();
  virtual void Unprepare();
  // A failed Open leaves the record set closed and without data; so does Close, even if it throws.
  void Open();
  void Close();
  virtual void Reopen();
  virtual bool GetFetchActive() { return true; }

  // A clone shares its source's fields, records, filter text and cached updates, and has a position
  // of its own. CloneFrom closes first, and a null `source` leaves it at that; it throws for the
  // record set itself. A source that goes first detaches its clones.
  virtual void CloneFrom(TData* source);
  virtual void DetachFromSource();
  // Makes `clone` the owner of the data, and starts again with nothing. REQUIRES: !IsCloned(),
  // since a clone owns no data; throws otherwise.
  void HandOverToClone(TData& clone);
  TData* Source() const { return source_; }
  bool IsCloned() const { return source_ != nullptr; }
  void SyncClones() {
    for (TData* clone : clones_) clone->SyncWithSource();
  }
  void NotifyClones();
  void CloseClones();
  // Keeps the clones as they are for as long as it lives, in the scope that took it: it can be
  // neither copied nor moved. Holds nothing while there are no clones.
  class TClonesLock {
   public:
    explicit TClonesLock(TData& data) {
      if (!data.clones_.empty()) lock_ = std::unique_lock(data.clones_lock_);
    }
    TClonesLock(const TClonesLock&) = delete;
    TClonesLock& operator=(const TClonesLock&) = delete;

   private:
    std::unique_lock<std::recursive_mutex> lock_;
  };
  [[nodiscard]] TClonesLock LockClones() { return TClonesLock(*this); }

  // Shared with clones. A descriptor is borrowed until the list is cleared: by ClearFields, and
  // under AutoInitFields by InitFields and by a Close or Unprepare that leaves the set neither open
  // nor prepared.
  TFieldDescs& Fields() const { return shared_->Fields; }
  TStringHeap& StringHeap() const { return shared_->StringHeap; }
  // Two lists that own constraints for the layers above. Clones share them.
  TConstraints& FieldConstraints() const { return shared_->FieldConstraints; }
  TConstraints& RecordConstraints() const { return shared_->RecordConstraints; }

  // Builds the field list, if AutoInitFields, and lays the record out.
  virtual void InitFields();
  virtual void DoInitFields() { InitFields(); }
  // Does nothing in a clone. REQUIRES: no records, as after Close, since only the fields can
  // release what records hold; InitFields clears too under AutoInitFields.
  virtual void ClearFields();
  std::unique_ptr<TFieldDesc> CreateFieldDesc() const { return RecordSetClass().CreateFieldDesc(); }
  // Appends a descriptor with its names, FieldNo and Size set: from CreateFieldDescs or
  // OnGetCachedFields, or with AutoInitFields clear. REQUIRES: InitFields, which gives the field
  // its slot, before the field is read or written.
  TFieldDesc& AddField(std::string_view name, TDataType type, uint16_t length = 0);
  // Appends the child fields of a structured field; at most 100 elements of an array.
  void InitObjectFields(const TObjectType& type, TFieldDesc* parent);
  TFieldDesc* FindField(std::string_view name) const { return Fields().FindField(name); }
  TFieldDesc& FieldByName(std::string_view name) const { return Fields().FieldByName(name); }
  bool HasFieldsOfType(std::initializer_list<TDataType> types) const;
  bool HasBlobFields() const { return shared_->HasBlobFields; }
  bool HasComplexFields() const { return shared_->HasComplexFields; }

  int DataSize() const { return shared_->DataSize; }
  int RecordSize() const { return shared_->RecordSize; }
  int CalcDataSize() const { return shared_->CalcDataSize; }
  int CalcRecordSize() const { return shared_->CalcRecordSize; }
  virtual int GetIndicatorItemSize() const { return 1; }
  virtual int GetIndicatorSize() const { return Fields().Count() * GetIndicatorItemSize(); }
  // Where the field's null indicator lies in a record.
  int IndicatorOffset(const TFieldDesc& field) const {
    if (field.IsCalculated()) return CalcIndicatorOffset(field);
    return DataSize() + (field.FieldNo - 1) * GetIndicatorItemSize();
  }

  // Where a function takes a field and a `record`, the record has RecordSize() bytes, and the
  // calculated area too when the field is calculated.
  //
  // A BLOB that holds bytes is never null: asking clears its indicator. Making a BLOB field null
  // empties its BLOB.
  virtual bool GetNull(const TFieldDesc& field, uint8_t* record);
  virtual void SetNull(const TFieldDesc& field, uint8_t* record, bool value);
  bool GetNullByBlob(const TFieldDesc& field, uint8_t* record);
  // For readers that visit many records: a test that tells from the field's indicator alone, at
  // IndicatorOffset, what GetNull would answer. Null where GetNull must be asked, which is always
  // here; a class that overrides GetNull may give a test for the fields that it handles plainly.
  using TIndicatorTest = bool (*)(const uint8_t* indicator);
  virtual TIndicatorTest GetIndicatorTest(const TFieldDesc& /*field*/) const { return nullptr; }
  // The test of a 16-bit indicator that holds -1 for null. A reader that is given it may call it
  // directly, where it is made inline.
  static bool IndicatorIsMinusOne(const uint8_t* indicator) {
    int16_t value = 0;
    std::memcpy(&value, indicator, sizeof value);
    return value == -1;
  }
  virtual bool GetFieldStateBit(const TFieldDesc& /*field*/, const uint8_t* /*record*/) {
    return false;
  }
  virtual void SetFieldStateBit(const TFieldDesc& /*field*/, uint8_t* /*record*/, bool /*value*/) {}

  // These four exchange values in the caller's form, which is the slot's form except that
  // - text, wherever it is stored, is the characters and a zero;
  // - dtVarBytes and dtHeapVarBytes are a 16-bit length and the bytes;
  // - dtUInt32 is read as 64 bits, dtSingle is a double, and dtVariant a Variant;
  // - dates and times have the form that DateFormatOf names.
  // `dest` needs GetFieldBufferSize bytes, or is null to ask only whether the field is blank. A
  // field that holds an object, save a Variant, gives its handle even when null, and no reference.
  virtual TFieldState GetField(const TFieldDesc& field, uint8_t* record, void* dest,
                               bool need_convert);
  // A null `value` makes the field null. Text and bytes are cut to the field's Length, and a
  // dtDouble is rounded to its Scale unless `ExactValue`. A heap value gets a buffer of its own and
  // releases the old one; a handle put into an object field touches neither object's count.
  virtual void PutField(const TFieldDesc& field, uint8_t* record, const void* value, uint16_t len,
                        TPutOptions options);
  // `source` points at the slot's value. Returns the length that the caller sees.
  virtual uint16_t GetDataFromRecord(const TFieldDesc& field, const void* source, uint16_t len,
                                     void* dest, bool need_convert);
  // `dest` points at the slot's value, and `len_ptr` at its prefix if it has one.
  virtual void PutDataToRecord(const TFieldDesc& field, uint8_t* dest, uint8_t* len_ptr,
                               const void* source, uint16_t source_len, TPutOptions options);
  size_t GetFieldBufferSize(TDataType type, uint16_t length) const;

  // Where a top-level field's value lies; `len_ptr` becomes its length prefix, or null.
  static uint8_t* GetFieldValuePtr(uint8_t* record, const TFieldDesc& field, uint8_t*& len_ptr) {
    len_ptr = field.LenPtr(record);
    return field.ValuePtr(record);
  }
  // The value in slot form, as stored, and after TransformFieldValue. Data is borrowed, valid
  // while the field keeps its value, unless the result owns it in Buffer.
  TFieldValue GetFieldBuf(uint8_t* record, const TFieldDesc& field);
  TFieldValue GetFieldValue(uint8_t* record, const TFieldDesc& field);
  // Lets a subclass put a converted or decrypted value, of any type, in the stored one's place. A
  // value that it makes goes in `value`'s own Buffer, with the object that it needs in Object.
  virtual void TransformFieldValue(const TFieldDesc& /*field*/, TFieldValue& /*value*/) {}
  static bool CanCopyFieldValue(const TFieldDesc& first, const TFieldDesc& second);

  // A child field's value is an attribute of the TDBObject in its top-level ancestor's slot.
  virtual TFieldValue GetChildField(const TFieldDesc& field, uint8_t* record);
  virtual bool GetChildFieldIsNull(const TFieldDesc& field, uint8_t* record);
  // Takes `value` in slot form, and does nothing while the ancestor's slot holds no object.
  void PutChildField(const TFieldDesc& field, uint8_t* record, const void* value, uint16_t len);

  // Whether reading trims trailing blanks off Fixed text fields, and off the others.
  bool TrimFixedChar() const { return trim_fixed_char_; }
  bool TrimVarChar() const { return trim_var_char_; }
  virtual void SetTrimFixedChar(bool value) { trim_fixed_char_ = value; }
  virtual void SetTrimVarChar(bool value) { trim_var_char_ = value; }
  bool Trims(bool fixed) const { return fixed ? trim_fixed_char_ : trim_var_char_; }
  // Whether GetField turns a lone LF into CR LF.
  virtual bool GetConvertEOL() { return false; }

  // With `use_rollback` a changed BLOB gives its old content. The second and third go through
  // TransformFieldValue; `inline_heap_value` says that it yields the text, not a heap pointer.
  virtual Variant GetFieldAsVariant(const TFieldDesc& field, uint8_t* record, bool use_rollback);
  virtual Variant GetFieldValueAsVariant(const TFieldDesc& field, uint8_t* record,
                                         bool use_rollback, bool inline_heap_value);
  virtual Variant GetValueAsVariant(const TFieldDesc& field, const void* data, uint16_t len,
                                    bool use_rollback, bool inline_heap_value);
  virtual Variant GetDataAsVariant(const TValueRef& value, uint16_t sub_data_type,
                                   bool use_rollback);
  // A value of the wrong kind or out of range throws, and leaves the record as it was.
  virtual void PutFieldAsVariant(const TFieldDesc& field, uint8_t* record, const Variant& value,
                                 bool exact_value);
  // `length` limits text and bytes; for dtInt8 and dtUInt8 it is the slot's size, 1 or 2. A type
  // that is held in an object needs that object in `dest`, and throws without it.
  virtual void PutDataAsVariant(uint8_t* dest, uint8_t* len_ptr, TDataType type, int length,
                                int scale, const Variant& value, bool exact_value);
  static Variant BlobToVariant(TBlob& blob);

  // A zero-filled buffer for one record and its calculated area.
  TBytes AllocRecBuf() const { return TBytes(RecordSize() + CalcRecordSize()); }
  // Makes every field null and every complex slot empty, releasing nothing. A field that holds
  // an object then needs CreateComplexFields before it takes a value.
  virtual void InitRecord(uint8_t* record);

  // The references held by the stored complex fields of a record. The first three do nothing in
  // a clone, whose source owns the references.
  void CreateComplexFields(uint8_t* record, bool with_blobs);
  void FreeComplexFields(TRecordRefs&& record, bool with_blobs);
  virtual void AddRefComplexFields(uint8_t* record, bool create_missing);
  // Gives `dest` its own copies of the heap and Variant values. BLOBs are never copied.
  void CopyComplexFields(uint8_t* source, uint8_t* dest, bool with_blobs);
  virtual void CreateComplexField(uint8_t* record, const TFieldDesc& field);
  virtual void FreeComplexField(uint8_t* record, const TFieldDesc& field);
  virtual void CopyComplexField(uint8_t* source, uint8_t* dest, const TFieldDesc& field);
  virtual void AddRefRecord(uint8_t* /*record*/) {}
  virtual void ReleaseRecord(TRecordRefs&& /*record*/, bool /*with_blobs*/) {}

  // The object in a field's slot, even when the field is null; null for an empty slot. Borrowed:
  // the record keeps its reference, as it does for GetBlob's.
  TSharedObject* GetFieldObject(const TFieldDesc& field, uint8_t* record);
  // Both throw for a field that is no BLOB. SetBlob touches no reference count.
  TBlob& GetBlob(const TFieldDesc& field, uint8_t* record);
  static void SetBlob(const TFieldDesc& field, uint8_t* record, TBlob& blob);

  // Here data, positions and sizes are those of UTF-16 text when `AsUnicode`, else of 8-bit data,
  // whatever the BLOB holds. A `count` of 0 reads to the end. Each throws for a field that is no
  // BLOB, and the record keeps its reference to the BLOB.
  size_t ReadBlob(const TFieldDesc& field, uint8_t* record, size_t position, size_t count,
                  TByteSpan dest, TBlobOptions options);
  void WriteBlob(const TFieldDesc& field, uint8_t* record, size_t position, TByteView source,
                 TBlobUnits units);
  // Returns the size in the BLOB's own units; at 0 the field becomes null.
  size_t TruncateBlob(const TFieldDesc& field, uint8_t* record, size_t size, TBlobUnits units);
  size_t GetBlobSize(const TFieldDesc& field, uint8_t* record, TBlobOptions options);
  void SetBlobSize(const TFieldDesc& field, uint8_t* record, size_t size, TBlobOptions options);
  static size_t ReadBlobData(TBlob& blob, size_t position, size_t count, TByteSpan dest,
                             TBlobOptions options);
  static void WriteBlobData(TBlob& blob, size_t position, TByteView source, TBlobUnits units);
  static size_t TruncateBlobData(TBlob& blob, size_t size, TBlobUnits units);
  static size_t GetBlobDataSize(TBlob& blob, TBlobOptions options);
  static void SetBlobDataSize(TBlob& blob, size_t size, TBlobOptions options);

  // Comparisons give -1, 0 or 1; the first value is the key of a partial match, and the second
  // chooses the trimming option. A null is smaller than any value, unless coInvertNullOrder.
  virtual int CompareValues(const TValueRef& first, const TValueRef& second,
                            TCompareOptions options);
  // Does not look at the field's null state. With `transform`, TransformFieldValue applies.
  int CompareFieldValue(const TValueRef& value, const TFieldDesc& field, uint8_t* record,
                        TCompareOptions options, bool transform);
  int CompareFieldValueWithNull(const TValueRef& value, bool value_is_null, const TFieldDesc& field,
                                uint8_t* record, TCompareOptions options, bool transform);
  int CompareFields(uint8_t* first, uint8_t* second, const TFieldDesc& field,
                    TCompareOptions options, bool transform);
  virtual TCompareOptions GetSortOptions(const TSortColumn& column);

  // Expressions are evaluated against GetEvalRecBuf(), a buffer that the record set borrows: it
  // keeps the pointer, not a copy. Reading a field throws while it is null. Eval sets
  // `uses_calc_field` when the expression reads a field computed here, and never clears it.
  uint8_t* GetEvalRecBuf() const { return eval_rec_buf_; }
  virtual void SetEvalRecBuf(uint8_t* /*record*/) {}
  Variant Eval(const TExpressionNode& node, bool& uses_calc_field);
  Variant EvalNode(const TExpressionNode& node);
  // Each throws the message of a constraint that does not hold. The first takes a value as PutField
  // does, and judges the record as it would be with that value.
  void CheckFieldConstraint(const TFieldDesc& field, uint8_t* record, const void* value,
                            uint16_t len, bool need_convert, const TConstraint& constraint);
  void CheckRecordConstraints(uint8_t* record, const TConstraints& constraints);

  // An open record set parses the text at once, and keeps its old filter if that fails. Records
  // are examined again only by FilterUpdated. A clone cannot change the text.
  virtual void SetFilterText(std::string_view text);
  std::string GetFilterText() const;
  // Null until the text is parsed. Borrowed: valid until the text changes, the fields are cleared
  // or the record set closes.
  const TExpressionNode* GetFilterExpressionRoot() const;
  virtual void FilterUpdated() {}
  bool IsFiltered() const;
  // Whether any filter of records is set, whatever it accepts.
  bool HasRecordFilters() const {
    return FilterFunc || FilterRecFunc || ExtraFilterFunc || shared_->FilterExpression;
  }
  // The statuses that are visible under cached updates.
  TItemTypes FilterItemTypes() const { return shared_->FilterItemTypes; }
  virtual void SetFilterItemTypes(TItemTypes value) { shared_->FilterItemTypes = value; }
  bool NoFilterCache() const { return no_filter_cache_; }
  void DisableFilterCache() { no_filter_cache_ = true; }
  void EnableFilterCache() { no_filter_cache_ = false; }

  virtual bool GetBof() const { return bof_; }
  virtual bool GetEof() const { return eof_; }
  virtual void SetToBegin();
  virtual void SetToEnd();
  int GetRecordCount() const { return shared_->RecordCount; }
  // The current record's number among the visible ones, from 1; 0 without one. Not const: a store
  // may give the numbers that it left for later first.
  virtual int GetRecordNo() { return -1; }
  // Moves to the record with that number; does nothing for one below 1.
  virtual void SetRecordNo(int /*record_no*/) {}
  virtual bool IsExtraPositionFlag() const { return false; }

  // A null pointer stands for an absent bookmark.
  virtual TRecBookmark GetBookmark();
  virtual void SetToBookmark(const TRecBookmark* bookmark);
  virtual bool BookmarkValid(const TRecBookmark* bookmark);
  virtual int CompareBookmarks(const TRecBookmark* first, const TRecBookmark* second);

  // Reading copies bytes and takes no reference. The two that move accept a null `record`.
  virtual void GetRecord(uint8_t* record) = 0;
  virtual void GetNextRecord(uint8_t* record) = 0;
  virtual void GetPriorRecord(uint8_t* record) = 0;
  // PutRecord and UpdateRecord do not release the references that they overwrite.
  virtual void PutRecord(TRecordRefs&& record) = 0;
  virtual void AppendRecord(TRecordRefs&& record) = 0;
  virtual void InsertRecord(TRecordRefs&& record) = 0;
  virtual void UpdateRecord(TRecordRefs&& record) = 0;
  virtual void DeleteRecord() = 0;
  void AppendBlankRecord();

  // To edit the current record: GetRecord, CopyComplexFieldsToRecord (after which the buffer owns
  // its heap and Variant values), change the buffer, and finish with PostRecord or CancelRecord.
  virtual void CopyComplexFieldsToRecord(uint8_t* record);
  virtual void PostRecord(TRecordRefs&& record);
  virtual void CancelRecord(TRecordRefs&& record);
  bool Updating() const { return updating_; }

  // Switching cached updates off cancels the pending ones.
  bool CachedUpdates() const { return shared_->CachedUpdates; }
  void SetCachedUpdates(bool value);
  virtual TItemStatus GetUpdateStatus() const { return isUnmodified; }
  virtual TUpdateRecAction GetUpdateResult() const { return urNone; }
  virtual bool GetUpdatesPending() const { return false; }
  virtual bool HasUpdatedOrDeletedRecords() const { return false; }
  // The buffers in which OnApplyRecord finds the new and the old record. It may change the new.
  virtual void SetCacheRecBuf(uint8_t* /*new_record*/, uint8_t* /*old_record*/) {}
  virtual void ApplyUpdates(TUpdateRecKinds /*kinds*/) {}
  virtual void CommitUpdates() {}
  virtual void CancelUpdates() {}
  virtual void RestoreUpdates() {}
  virtual void RevertRecord() {}
  virtual void GetOldRecord(uint8_t* /*record*/) {}

  // Whether the record set builds its field list, and drops it once closed and unprepared.
  bool AutoInitFields = true;

  // A record is visible when each of these that is set, and the filter text, accept it.
  TFilterFunc FilterFunc;
  TFilterFunc FilterRecFunc;
  TFilterFunc ExtraFilterFunc;

  // Without cached updates these three fire before the change, and may refuse it by throwing.
  TOnModifyRecord OnInsertRecord;
  TOnModifyRecord OnDeleteRecord;
  TOnModifyRecord OnUpdateRecord;
  TOnApplyRecord OnApplyRecord;
  std::function<void()> OnAfterRevertRecord;
  std::function<void()> OnAfterApplyUpdates;
  std::function<void()> OnBeforeCancelUpdates;
  std::function<void()> OnApplyUpdatesDone;
  // Called on a clone in place of Close when its source closes.
  std::function<void()> OnSourceClosing;
  TOnFieldsChanged OnFieldsChanged;
  // May add descriptors after the statement's own.
  TOnGetCachedFields OnGetCachedFields;
  TOnGetCachedBuffer OnGetCachedBuffer;

 protected:
  // Runs in TClosing's destructor, where every override of Close's steps still applies. A class
  // that must act before closing extends it and calls its base's.
  virtual void CloseOnDestruction() noexcept;
  bool AcceptsRecords() const { return active_ || opening_; }

  virtual void InternalPrepare() {}
  virtual void InternalUnprepare() {}
  virtual void InternalOpen(bool /*disable_init_fields*/) {}
  virtual void InternalClose() {}
  virtual void InitData();
  virtual void FreeData() { InitData(); }
  // Start anew with, and let go of, the objects that clones share. They are not called during
  // construction or destruction: each class makes and drops its own there.
  virtual void CreateInternalObjects();
  virtual void FreeInternalObjects() { shared_.reset(); }
  // REQUIRES: IsCloned().
  virtual void SyncWithSource();
  virtual void SourceChanged() { SyncWithSource(); }
  // Like GetRecord, but stays on a record that has become hidden.
  virtual void GetEditedRecord(uint8_t* record) { GetRecord(record); }
  // Lets a subclass complete a partly fetched record.
  virtual void CheckFetched(uint8_t* /*record*/, bool /*flag*/) {}

  virtual void CreateFieldDescs() {}
  // A subclass that can tell when a new description would equal the last one gives back the
  // fields that it kept, as they stood once their names were made unique, instead of describing
  // them again. True when it did.
  virtual bool RestoreFieldDescs() { return false; }
  // Called once fresh fields have their unique names: what a later RestoreFieldDescs gives back.
  virtual void KeepFieldDescs() {}
  virtual void InternalInitFieldDescs();
  virtual void InitRecordSize();
  void InitCalcDataSize();
  int CalcIndicatorOffset(const TFieldDesc& field) const;
  // For a subclass that keeps more in a record. The size is rounded up to an even number.
  void SetRecordSize(int size) { shared_->RecordSize = size + size % 2; }

  void SetRecordCount(int count) { shared_->RecordCount = count; }
  void AddToRecordCount(int count) { shared_->RecordCount += count; }
  // Added to an item's Order to give its record number.
  int RecordNoOffset() const { return shared_->RecordNoOffset; }
  void SetRecordNoOffset(int offset) { shared_->RecordNoOffset = offset; }

  // The ...ComplexFields operations for records of the shared store, which a clone may change too.
  void FreeStoredValues(uint8_t* record, bool with_blobs);
  void AddRefStoredValues(uint8_t* record, bool create_missing);
  // Calls `action` (TBlob::Commit or TBlob::Cancel) on each BLOB of the record.
  void ForEachBlob(uint8_t* record, void (TBlob::*action)());
  // Leaves `record` as the evaluation record.
  bool EvalCondition(const TExpressionNode& node, uint8_t* record);

  virtual void DoInsertRecord(uint8_t* record);
  virtual void DoUpdateRecord(uint8_t* record);
  virtual void DoDeleteRecord();
  virtual void DoApplyRecord(TUpdateRecKind kind, TUpdateRecAction& action, bool last_item);
  virtual void DoAfterRevertRecord();
  virtual void DoAfterApplyUpdates();
  virtual void DoBeforeCancelUpdates();
  void DoApplyUpdatesDone();

  bool active_ = false;
  bool prepared_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool updating_ = false;
  uint8_t* eval_rec_buf_ = nullptr;

 private:
  // What a source and its clones have in common.
  struct TShared {
    TShared();
    ~TShared();

    TFieldDescs Fields;
    TStringHeap StringHeap;
    TConstraints FieldConstraints;
    TConstraints RecordConstraints;
    std::unique_ptr<TFilter> FilterExpression;
    TItemTypes FilterItemTypes = {isUnmodified, isUpdated, isAppended};
    bool CachedUpdates = false;
    bool HasBlobFields = false;
    bool HasComplexFields = false;
    int DataSize = 0;
    int RecordSize = 0;
    int CalcDataSize = 0;
    int CalcRecordSize = 0;
    int RecordCount = 0;
    int RecordNoOffset = 0;
  };

  void OpenAndParseFilter();
  void DropData();
  void ForgetSource();
  void CreateStoredValues(uint8_t* record, bool with_blobs);
  TFieldValue ReadSlot(const TFieldDesc& field, uint8_t* record);
  void CheckConstraint(uint8_t* record, const TConstraint& constraint);
  void WriteField(const TFieldDesc& field, uint8_t* record, const void* value, uint16_t len,
                  TPutOptions options);
  void PutChildFieldFromCaller(const TFieldDesc& field, uint8_t* record, const void* value,
                               uint16_t len, bool exact_value);

  // Only TClosing can name the key, and so only TClosing<T> makes a class of the family concrete.
  struct TClosingKey {
    explicit TClosingKey() = default;
  };
  template <class T>
  friend class TClosing;
  virtual void MadeThroughClosing(TClosingKey) = 0;

  std::shared_ptr<TShared> shared_;
  TData* source_ = nullptr;
  std::vector<TData*> clones_;
  std::recursive_mutex clones_lock_;
  bool opening_ = false;
  bool trim_fixed_char_ = false;
  bool trim_var_char_ = false;
  bool no_filter_cache_ = false;
};

// The one form in which a record set of class T is made. Its destructor closes the record set
// while all of T is still there, so that the overrides of Close's steps run. T on its own is
// abstract: a class of the family cannot be made without this, and cannot forget to close.
template <class T>
class TClosing final : public T {
 public:
  using T::T;
  ~TClosing() override { this->CloseOnDestruction(); }

 private:
  void MadeThroughClosing(typename TData::TClosingKey /*key*/) final {}
};

}  // namespace xelvantis
