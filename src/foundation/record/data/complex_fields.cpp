// TData: the references that records hold, and the steps of an edit.

#include <algorithm>
#include <utility>

#include "foundation/blob/blob.h"
#include "foundation/record/data.h"
#include "runtime/scope_exit.h"

namespace xelvantis {
namespace {

// Creates, shares, copies and releases the heap values and shared objects that record slots point
// to, and carries out the posting and cancelling of an edit. One walk over the stored complex
// fields applies a step to each, with BLOBs included only on request. CreateComplexFields,
// FreeComplexFields and AddRefComplexFields do nothing in a cloned TData, while their StoredValues
// counterparts run regardless. Each reference put into a record has to be released once by a
// matching free.
template <class Action>
void ForEachComplexField(const TData& data, bool with_blobs, Action action) {
  if (!data.HasComplexFields()) return;
  for (const auto& field : data.Fields()) {
    if (field->IsComplex() && field->IsStored() && (with_blobs || !field->IsBlob())) action(*field);
  }
}

// The bytes of a heap value, its terminator included.
size_t HeapValueSize(TDataType type, size_t len) {
  if (type == dtHeapVarBytes) return len;
  // With a length of 3 this is 4 bytes for 8-bit text and 8 for wide text; byte values have no
  // terminator and take 3.
  return (len + 1) * (type == dtHeapWideString ? sizeof(char16_t) : sizeof(char));
}

}  // namespace

void TData::InitRecord(uint8_t* record) {
  // Leftover bytes in a complex slot would later be taken for a pointer. Use this only on a record
  // that owns nothing, since the zeros overwrite references without releasing them.
  if (HasComplexFields()) std::fill_n(record, RecordSize(), 0);
  for (const auto& field : Fields()) {
    if (field->IsStored()) SetNull(*field, record, /*value=*/true);
  }
}

void TData::CreateComplexFields(uint8_t* record, bool with_blobs) {
  if (!IsCloned()) CreateStoredValues(record, with_blobs);
}

void TData::FreeComplexFields(TRecordRefs&& record, bool with_blobs) {
  if (!IsCloned()) FreeStoredValues(record.Record(), with_blobs);
}

void TData::AddRefComplexFields(uint8_t* record, bool create_missing) {
  if (!IsCloned()) AddRefStoredValues(record, create_missing);
}

void TData::CopyComplexFields(uint8_t* source, uint8_t* dest, bool with_blobs) {
  ForEachComplexField(*this, with_blobs,
                      [&](const TFieldDesc& field) { CopyComplexField(source, dest, field); });
}

void TData::CreateStoredValues(uint8_t* record, bool with_blobs) {
  ForEachComplexField(*this, with_blobs,
                      [&](const TFieldDesc& field) { CreateComplexField(record, field); });
}

void TData::FreeStoredValues(uint8_t* record, bool with_blobs) {
  ForEachComplexField(*this, with_blobs,
                      [&](const TFieldDesc& field) { FreeComplexField(record, field); });
}

void TData::AddRefStoredValues(uint8_t* record, bool create_missing) {
  ForEachComplexField(*this, /*with_blobs=*/true, [&](const TFieldDesc& field) {
    if (IsHeapType(field.DataType())) {
      TStringHeap::AddRefStr(Load<void*>(field.ValuePtr(record)));
    } else if (TSharedObject* object = GetSharedObject(field.ValuePtr(record))) {
      object->AddRef();
    } else if (create_missing) {
      CreateComplexField(record, field);
    }
  });
}

// Overwrites the slot without releasing what it held, so the slot must not own a value. Complex
// types outside these branches are left untouched.
void TData::CreateComplexField(uint8_t* record, const TFieldDesc& field) {
  uint8_t* slot = field.ValuePtr(record);
  if (IsHeapType(field.DataType())) {
    Store<void*>(slot, nullptr);
  } else if (IsBlobType(field.DataType())) {
    auto blob = MakeRef<TCompressedBlob>(field.DataType() == dtWideTextBlob);
    blob->EnableCache();
    // Detach hands the only reference to the slot; otherwise the BLOB would be destroyed at the
    // end of this branch and the slot would dangle.
    PutSharedObject(slot, blob.Detach());
  } else if (field.DataType() == dtVariant) {
    PutSharedObject(slot, MakeRef<TVariantObject>().Detach());
  }
}

void TData::FreeComplexField(uint8_t* record, const TFieldDesc& field) {
  uint8_t* slot = field.ValuePtr(record);
  if (IsHeapType(field.DataType())) {
    void* buffer = Load<void*>(slot);
    if (buffer == nullptr || StringHeap().Empty()) return;
    // The count must be read before the buffer is given up. With other holders left, the slot
    // keeps its address although this record's reference is gone, so it must not be freed twice.
    if (TStringHeap::ReferenceCount(buffer) == 1) Store<void*>(slot, nullptr);
    StringHeap().DisposeBuf(buffer);
  } else if (TSharedObject* object = field.IsComplex() ? GetSharedObject(slot) : nullptr) {
    if (object->RefCount() == 1) PutSharedObject(slot, nullptr);
    object->Release();
  }
}

// Heap values get a buffer of their own and variants copy their content into the object already in
// `dest`, so CreateComplexField has to come first. BLOBs have no branch and are not copied.
void TData::CopyComplexField(uint8_t* source, uint8_t* dest, const TFieldDesc& field) {
  if (IsHeapType(field.DataType())) {
    const auto* value = Load<const uint8_t*>(field.ValuePtr(source));
    const uint16_t len = value != nullptr ? field.ValueLen(source) : 0;
    const size_t size = value != nullptr ? HeapValueSize(field.DataType(), len) : 0;
    uint8_t* copy = StringHeap().NewBuf(static_cast<ptrdiff_t>(size));
    CopyBytes({value, size}, copy);
    Store(field.ValuePtr(dest), copy);
    Store(field.LenPtr(dest), len);
  } else if (field.DataType() == dtVariant) {
    const auto* from = static_cast<TVariantObject*>(GetFieldObject(field, source));
    auto* to = static_cast<TVariantObject*>(GetFieldObject(field, dest));
    if (from != nullptr && to != nullptr) to->Value = from->Value;
  }
}

TSharedObject* TData::GetFieldObject(const TFieldDesc& field, uint8_t* record) {
  const TFieldValue value = ReadSlot(field, record);
  return value.Data != nullptr ? GetSharedObject(value.Data) : nullptr;
}

void TData::ForEachBlob(uint8_t* record, void (TBlob::*action)()) {
  if (!HasBlobFields()) return;
  for (const auto& field : Fields()) {
    if (!field->IsBlob() || !field->IsStored()) continue;
    if (auto* blob = static_cast<TBlob*>(GetFieldObject(*field, record))) (blob->*action)();
  }
}

void TData::AppendBlankRecord() {
  TBytes record = AllocRecBuf();
  InitRecord(record.data());
  AppendRecord(TRecordRefs(record.data()));
}

void TData::CopyComplexFieldsToRecord(uint8_t* record) {
  CheckFetched(record, false);
  TBytes copy = AllocRecBuf();
  GetEditedRecord(copy.data());
  // The copied slots still refer to the edited record's values. Fresh ones replace them, so that
  // copying does not write into variants that record still uses; BLOB slots stay shared.
  CreateStoredValues(copy.data(), /*with_blobs=*/false);
  try {
    CopyComplexFields(record, copy.data(), /*with_blobs=*/false);
    PutRecord(TRecordRefs(copy.data()));
  } catch (...) {
    FreeStoredValues(copy.data(), /*with_blobs=*/false);
    throw;
  }
}

void TData::PostRecord(TRecordRefs&& record) {
  // While this is set, expressions read their fields with use_rollback on.
  updating_ = true;
  const TScopeExit updated([this] { updating_ = false; });
  TBytes old_record = AllocRecBuf();
  // Fetched before the update replaces it, because its references can only be released once the
  // new record is in place.
  GetEditedRecord(old_record.data());
  uint8_t* buffer = record.Record();
  UpdateRecord(std::move(record));
  // Reached only if the update did not throw, so a failed post leaves the BLOBs uncommitted and
  // the old values unreleased.
  ForEachBlob(buffer, &TBlob::Commit);
  FreeStoredValues(old_record.data(), /*with_blobs=*/false);
}

void TData::CancelRecord(TRecordRefs&& record) {
  // BLOBs are taken back within their own objects; the edit's heap values and variants are simply
  // released, so the record must not be used afterwards.
  ForEachBlob(record.Record(), &TBlob::Cancel);
  FreeStoredValues(record.Record(), /*with_blobs=*/false);
}

}  // namespace xelvantis
