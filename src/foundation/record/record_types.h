#pragma once

#include <cstdint>

#include "runtime/enum_set.h"

// The small types that record sets exchange with their callers.
namespace xelvantis {

class TFieldDesc;
struct TItemHeader;

enum TItemStatus : uint8_t { isUnmodified, isUpdated, isAppended, isDeleted };
using TItemTypes = TEnumSet<TItemStatus>;

enum TUpdateRecAction : uint8_t {
  urFail,
  urAbort,
  urSkip,
  urRetry,
  urApplied,
  urNone,
  urSuspended
};

enum TUpdateRecKind : uint8_t { ukUpdate, ukInsert, ukDelete };
using TUpdateRecKinds = TEnumSet<TUpdateRecKind>;

enum TCompareOption : uint8_t {
  coCaseInsensitive,
  coPartialKey,      // The first value equals the second when it is a prefix of it,
  coPartialCompare,  // or when it occurs anywhere in it.
  coOrdinalCompare,  // Text is ordered by character codes.
  coInvertNullOrder,
};
using TCompareOptions = TEnumSet<TCompareOption>;

enum TSortType : uint8_t { stCaseSensitive, stCaseInsensitive, stBinary };

struct TSortColumn {
  TFieldDesc* FieldDesc = nullptr;
  bool DescendingOrder = false;
  TSortType SortType = stCaseSensitive;
};

// A position that follows its record through sorting, and falls back on the record number once
// that record is gone.
struct TRecBookmark {
  int RefreshIteration = 0;
  TItemHeader* Item = nullptr;
  int Order = -1;           // The record number; -1 for no record.
  uint64_t FreedCount = 0;  // See TBlockManager::FreedCount.
};

// A record buffer whose references are handed over: the references in its complex fields go to
// whoever takes it, and the buffer's owner releases them no more. The bytes stay the owner's, to
// read or to fill again. A taker consumes one as an rvalue: `AppendRecord(TRecordRefs(buffer))`.
class TRecordRefs {
 public:
  explicit TRecordRefs(uint8_t* record) : record_(record) {}
  TRecordRefs(const TRecordRefs&) = delete;
  TRecordRefs& operator=(const TRecordRefs&) = delete;
  TRecordRefs(TRecordRefs&&) = default;
  TRecordRefs& operator=(TRecordRefs&&) = default;

  uint8_t* Record() const { return record_; }

 private:
  uint8_t* record_;
};

}  // namespace xelvantis
