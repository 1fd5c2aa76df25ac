// TMemData: ordering by IndexFieldNames.

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <utility>

#include "foundation/filter/bool_parser.h"
#include "foundation/record/data/comparison.h"
#include "foundation/record/data/integer_slot.h"
#include "foundation/record/mem_data.h"
#include "foundation/record/messages.h"
#include "foundation/record/text_slot.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// No memory outside the elements that comparing them reads.
struct TInPlace {
  const void* operator()(const auto& /*element*/) const { return nullptr; }
};

// Whether `items` were in order already, or else strictly in the reverse of it and are now
// reversed, which keeps them stable. Random input shows that it is neither within a few steps.
template <class T, class Less>
bool SortedAsOneRun(std::vector<T>& items, Less less) {
  const size_t size = items.size();
  size_t i = 1;
  while (i < size && !less(items[i], items[i - 1])) ++i;
  if (i == size) return true;
  if (i > 1) return false;
  while (i < size && less(items[i], items[i - 1])) ++i;
  if (i < size) return false;
  std::reverse(items.begin(), items.end());
  return true;
}

// Stable, and safe with an order that is not transitive, as dates within their tolerance are; the
// standard sorts promise nothing for those. `outside` gives the memory outside an element that
// comparing it reads: it is fetched a few elements ahead, so that comparisons do not wait for it
// one at a time.
template <class T, class Less, class Outside = TInPlace>
void MergeSort(std::vector<T>& items, Less less, Outside outside = {}) {
  if (SortedAsOneRun(items, less)) return;
  constexpr bool kInPlace = std::is_same_v<Outside, TInPlace>;
  constexpr size_t kAhead = 4;
  const size_t size = items.size();
  std::vector<T> merged(size);
  for (size_t run = 1; run < size; run *= 2) {
    for (size_t start = 0; start < size; start += 2 * run) {
      const size_t middle = std::min(start + run, size);
      const size_t end = std::min(middle + run, size);
      size_t left = start;
      size_t right = middle;
      auto out = merged.begin() + start;
      while (left < middle && right < end) {
        if constexpr (kInPlace) {
          // No branch on the comparison, which a processor cannot predict.
          const bool take_right = less(items[right], items[left]);
          *out++ = items[take_right ? right : left];
          right += take_right;
          left += !take_right;
        } else {
          // A branch, past which the processor goes on loading what comes next.
          if (left + kAhead < middle) __builtin_prefetch(outside(items[left + kAhead]));
          if (right + kAhead < end) __builtin_prefetch(outside(items[right + kAhead]));
          if (less(items[right], items[left])) {
            *out++ = items[right++];
          } else {
            *out++ = items[left++];
          }
        }
      }
      out = std::copy(items.begin() + left, items.begin() + middle, out);
      std::copy(items.begin() + right, items.begin() + end, out);
    }
    items.swap(merged);
  }
}

// Items that came after the first sort have no natural order, and follow all that have one.
bool NaturallyBefore(const TItemHeader* a, const TItemHeader* b) {
  return a->NaturalOrder > 0 && (b->NaturalOrder <= 0 || a->NaturalOrder < b->NaturalOrder);
}

// The types that NumberKey takes.
bool HasNumberKey(TDataType type) {
  return IsIntegerType(type) || type == dtSingle || type == dtDouble || type == dtMoney ||
         type == dtCurrency;
}

// An unsigned number that sorts as the number in the slot does.
uint64_t NumberKey(const uint8_t* slot, TDataType type) {
  constexpr uint64_t kSignBit = uint64_t{1} << 63;
  if (type == dtCurrency) return static_cast<uint64_t>(Load<int64_t>(slot)) + kSignBit;
  if (IsIntegerType(type)) {
    return VisitInteger(slot, type, [](auto n) {
      constexpr uint64_t kBias = std::is_signed_v<decltype(n)> ? kSignBit : 0;
      return static_cast<uint64_t>(n) + kBias;
    });
  }
  const double value = type == dtSingle ? Load<float>(slot) : Load<double>(slot);
  // Every NaN is equal to every other and follows all numbers; the two zeros are equal.
  if (std::isnan(value)) return ~uint64_t{0};
  const auto bits = std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
  return (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
}

// Whether the field's values compare in a total order, so that records kept in that order can be
// searched by halving. Dates are equal within a tolerance, which is no order; BLOBs change in
// place; and a calculated field is what its handler makes it.
bool HasTotalOrder(const TFieldDesc& field) {
  const TDataType type = field.DataType();
  return field.IsStored() &&
         (IsNumberType(type) || IsNarrowStringType(type) || IsWideStringType(type) ||
          type == dtBoolean || type == dtSQLTimeStamp || type == dtSQLTimeStampOffset);
}

bool IsSeparator(const TParser& parser) {
  return parser.Code() == lcSymbol && (parser.Lexeme() == ";" || parser.Lexeme() == ",");
}

TFieldDesc& ReadIndexField(TBoolParser& parser, const TFieldDescs& fields) {
  std::string name(parser.Lexeme());
  if (parser.Code() == bxLeftSquareBracket) {
    name = parser.ReadBracketedName();
  } else if (parser.Code() != lcIdent && parser.Code() != lcNumber && parser.Code() != lcString) {
    RaiseMemDataError(kInvalidIndexFieldNames);
  }
  if (TFieldDesc* field = fields.FindField(name)) return *field;
  const bool is_quoted =
      name.size() > 2 && name.front() == name.back() && (name[0] == '\'' || name[0] == '"');
  return fields.FieldByName(is_quoted ? name.substr(1, name.size() - 2) : name);
}

// Reads up to the separator or the end.
void ReadModifiers(TBoolParser& parser, TSortColumn& column) {
  bool has_direction = false;
  bool has_sort_type = false;
  for (std::string word; parser.GetNextOmitKeywords(word) != lcEnd && !IsSeparator(parser);) {
    word = parser.Code() == lcIdent ? UpperCase(word) : "";
    if ((word == "ASC" || word == "DESC") && !std::exchange(has_direction, true)) {
      column.DescendingOrder = word == "DESC";
    } else if ((word == "CS" || word == "CIS" || word == "BIN") &&
               !std::exchange(has_sort_type, true)) {
      column.SortType = word == "CS"    ? stCaseSensitive
                        : word == "CIS" ? stCaseInsensitive
                                        : stBinary;
    } else {
      RaiseMemDataError(kInvalidIndexFieldNames);
    }
  }
}

}  // namespace

std::vector<TSortColumn> TMemData::ParseIndexFieldNames(std::string_view text) {
  std::vector<TSortColumn> columns;
  if (Trim(text).empty()) return columns;
  CheckIndexFieldNames();
  TBoolParser parser(text);
  parser.QuotedString = true;
  for (std::string lexeme; parser.GetNextOmitKeywords(lexeme) != lcEnd;) {
    if (IsSeparator(parser)) continue;
    TSortColumn& column = columns.emplace_back();
    column.FieldDesc = &ReadIndexField(parser, Fields());
    InitSortColumn(column);
    ReadModifiers(parser, column);
  }
  return columns;
}

void TMemData::SetIndexFieldNames(std::string_view value) {
  if (value == IndexFieldNames()) return;
  std::string text(value);
  // With neither statement nor fields, the text waits for InitFields.
  std::vector<TSortColumn> columns;
  if (active_ || prepared_ || Fields().Count() > 0) columns = ParseIndexFieldNames(text);

  // An empty list is in every order; one with records waits for SortItems. A refusal puts back
  // what was known of the old order.
  bool in_order = GetFirstItem() == nullptr;
  const auto exchange = [&] {
    store_->IndexFieldNames.swap(text);
    store_->SortColumns.swap(columns);
    in_order = std::exchange(store_->InOrder, in_order);
    SetInOrder(store_->InOrder);
  };
  exchange();
  try {
    if (active_) SortItems();
  } catch (...) {
    exchange();
    throw;
  }
}

const TSortColumn& TMemData::GetSortColumn(int index) const {
  CheckListIndex(index, store_->SortColumns.size());
  return store_->SortColumns[index];
}

int TMemData::CompareRecords(uint8_t* first, uint8_t* second) {
  return CompareFromColumn(first, second, 0);
}

int TMemData::CompareFromColumn(uint8_t* first, uint8_t* second, size_t start) {
  bool expanded = false;
  for (size_t i = start; i < store_->SortColumns.size(); ++i) {
    const TSortColumn& column = store_->SortColumns[i];
    if (column.FieldDesc->IsCalculated() && !std::exchange(expanded, true)) {
      first = Expand(first, scratch_[0]);
      second = Expand(second, scratch_[1]);
    }
    const int order = CompareFields(first, second, *column.FieldDesc, GetSortOptions(column),
                                    /*transform=*/false);
    if (order != 0) return column.DescendingOrder ? -order : order;
  }
  return 0;
}

// Trimming is part of how texts compare, so a change of it sorts the records again: ties under
// the new comparison keep the order they had.
void TMemData::SetTrimFixedChar(bool value) {
  if (value == TrimFixedChar()) return;
  TData::SetTrimFixedChar(value);
  ResortAfterComparisonChange();
}

void TMemData::SetTrimVarChar(bool value) {
  if (value == TrimVarChar()) return;
  TData::SetTrimVarChar(value);
  ResortAfterComparisonChange();
}

void TMemData::ResortAfterComparisonChange() {
  SetInOrder(false);
  if (active_ && !store_->SortColumns.empty()) SortItems();
}

void TMemData::SortItems() {
  const bool has_columns = !store_->SortColumns.empty();
  if (GetFirstItem() == nullptr || (!has_columns && !NaturalOrderSaved())) return;

  std::vector<TItemHeader*> items;
  items.reserve(static_cast<size_t>(GetRecordCount()));
  // Items that were appended follow one another in their block, so the memory after an item is
  // loaded ahead; for others this costs a load that is not used.
  const size_t ahead = 4 * BlockManager().ItemStride();
  for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(item) + ahead));
    items.push_back(item);
    if (!NaturalOrderSaved()) item->NaturalOrder = static_cast<int32_t>(items.size());
  }
  if (has_columns) {
    SortByColumns(items);
  } else {
    MergeSort(items, NaturallyBefore);
  }

  // Linked and numbered in one pass over the vector, with the headers loaded ahead: walking the
  // new list would wait on memory at every step.
  constexpr size_t kAhead = 16;
  TItemHeader* prev = nullptr;
  int count = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size()) __builtin_prefetch(items[i + kAhead]);
    // What stays as it was is not written, so that a list in order already stays clean in memory.
    TItemHeader* item = items[i];
    if (item->Prev != prev) Join(prev, item);
    prev = item;
    const int32_t order = OmitItem(item) ? 0 : ++count;
    if (item->Order != order) item->Order = order;
  }
  Join(prev, nullptr);
  store_->NaturalOrderSaved = has_columns;
  SetInOrder(has_columns);
  SetRecordCount(count);
  SetRecordNoOffset(0);
  store_->NumbersStale = false;
  if (store_->InOrder) {
    store_->Ordered.assign(items);
    store_->OrderedStale = false;
  }
  SyncClones();
}

void TMemData::SortByColumns(std::vector<TItemHeader*>& items) {
  const TSortColumn& column = store_->SortColumns.front();
  const TFieldDesc& field = *column.FieldDesc;
  const TDataType type = field.DataType();
  const int sign = column.DescendingOrder ? -1 : 1;
  const TCompareOptions options = GetSortOptions(column);
  const bool trim = Trims(field.Fixed);
  if (field.IsStored() && HasNumberKey(type)) {
    return SortByLeadingKey(
        items,
        [&](uint8_t* record) {
          const uint64_t key = NumberKey(field.ValuePtr(record), type);
          return column.DescendingOrder ? ~key : key;
        },
        [](uint64_t a, uint64_t b) { return Order(a, b); });
  }
  if (field.IsStored() && IsNarrowStringType(type)) {
    return SortByLeadingKey(
        items,
        [&](uint8_t* record) {
          return TrimmedIf(trim, KeyTextOf<char>(GetFieldBuf(record, field)));
        },
        [&](std::string_view a, std::string_view b) { return sign * CompareTexts(a, b, options); });
  }
  if (field.IsStored() && IsWideStringType(type)) {
    return SortByLeadingKey(
        items,
        [&](uint8_t* record) {
          return TrimmedIf(trim, KeyTextOf<char16_t>(GetFieldBuf(record, field)));
        },
        [&](std::u16string_view a, std::u16string_view b) {
          return sign * CompareTexts(a, b, options);
        });
  }
  MergeSort(
      items,
      [this](TItemHeader* a, TItemHeader* b) {
        return CompareRecords(a->Record(), b->Record()) < 0;
      },
      [](TItemHeader* item) { return item->Record(); });
}

// Sorts copies of the leading column's keys, read once, and visits records only to break ties.
// `compare` orders two keys as CompareRecords orders their records by that column.
template <class ReadKey, class CompareKeys>
void TMemData::SortByLeadingKey(std::vector<TItemHeader*>& items, ReadKey read_key,
                                CompareKeys compare) {
  using TKey = decltype(read_key(nullptr));
  struct TKeyed {
    TKey Key;
    TItemHeader* Item;
  };
  const TSortColumn& column = store_->SortColumns.front();
  const TFieldDesc& field = *column.FieldDesc;
  std::vector<TKeyed> values;
  std::vector<TKeyed> nulls;
  values.reserve(items.size());
  // The records are loaded a few ahead of their turn, so that reading does not wait for each.
  constexpr size_t kAhead = 8;
  const int indicator = IndicatorOffset(field);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size()) {
      uint8_t* ahead = items[i + kAhead]->Record();
      __builtin_prefetch(field.ValuePtr(ahead));
      __builtin_prefetch(ahead + indicator);
    }
    TItemHeader* item = items[i];
    if (GetNull(field, item->Record())) {
      nulls.push_back({TKey{}, item});
    } else {
      values.push_back({read_key(item->Record()), item});
    }
  }

  const bool has_more_columns = GetSortColumnCount() > 1;
  const auto less = [&](const TKeyed& a, const TKeyed& b) {
    const int order = compare(a.Key, b.Key);
    if (order != 0 || !has_more_columns) return order < 0;
    return CompareFromColumn(a.Item->Record(), b.Item->Record(), 1) < 0;
  };
  if constexpr (std::is_integral_v<TKey>) {
    MergeSort(values, less);
  } else {
    MergeSort(values, less, [](const TKeyed& keyed) { return keyed.Key.data(); });
  }
  MergeSort(nulls, less, [](const TKeyed& keyed) { return keyed.Item->Record(); });

  const bool nulls_first = GetSortOptions(column).Has(coInvertNullOrder) == column.DescendingOrder;
  items.clear();
  for (const TKeyed& keyed : nulls_first ? nulls : values) items.push_back(keyed.Item);
  for (const TKeyed& keyed : nulls_first ? values : nulls) items.push_back(keyed.Item);
}

// Moves a changed item past the neighbours that belong on its other side; true if there were any.
// In a list that is in order this is where halving finds it; the comparisons are the same.
bool TMemData::MoveSortedItem(TItemHeader* item) {
  if (store_->SortColumns.empty()) return false;
  if (!store_->InOrder) return StepSortedItem(item);
  TItemSequence& ordered = OrderedItems();
  const size_t at = OrderedIndex(item);
  const size_t size = ordered.size();
  if (at == size) {
    // Not in the array after all: the list is trusted no further.
    SetInOrder(false);
    return StepSortedItem(item);
  }
  // Under a leading number column the changed record's key is read once, and of each other
  // record only its slot, as sorting does; ties go on to the other columns.
  const TSortColumn& lead = store_->SortColumns.front();
  const TFieldDesc& field = *lead.FieldDesc;
  const bool by_key = field.IsStored() && HasNumberKey(field.DataType());
  const bool nulls_first =
      by_key && GetSortOptions(lead).Has(coInvertNullOrder) == lead.DescendingOrder;
  const auto key_of = [&](uint8_t* record) {
    const uint64_t key = NumberKey(field.ValuePtr(record), field.DataType());
    return lead.DescendingOrder ? ~key : key;
  };
  const bool is_null = by_key && GetNull(field, item->Record());
  const uint64_t key = by_key && !is_null ? key_of(item->Record()) : 0;
  const bool has_more_columns = store_->SortColumns.size() > 1;
  const auto compare = [&](TItemHeader* other) {
    if (!by_key) return CompareRecords(item->Record(), other->Record());
    const bool other_is_null = GetNull(field, other->Record());
    int order = 0;
    if (is_null || other_is_null) {
      order = is_null == other_is_null ? 0 : (is_null == nulls_first ? -1 : 1);
    } else {
      order = Order(key, key_of(other->Record()));
    }
    if (order != 0 || !has_more_columns) return order;
    return CompareFromColumn(item->Record(), other->Record(), 1);
  };
  TItemHeader* next = nullptr;
  size_t to = at;
  if (at > 0 && compare(ordered[at - 1]) < 0) {
    to =
        ordered.partition_point(0, at - 1, [&](TItemHeader* other) { return compare(other) >= 0; });
    next = ordered[to];
  } else if (at + 1 < size && compare(ordered[at + 1]) > 0) {
    const size_t end = ordered.partition_point(
        at + 2, size, [&](TItemHeader* other) { return compare(other) > 0; });
    next = end < size ? ordered[end] : nullptr;
    to = end - 1;
  } else {
    return false;
  }
  ordered.erase(at);
  ordered.insert(to, item);
  store_->OrderedHint = to;
  Join(item->Prev, item->Next);
  LinkBefore(item, next);
  return true;
}

// The same, one neighbour at a time, for a list that may be out of order.
bool TMemData::StepSortedItem(TItemHeader* item) {
  const auto compare = [&](TItemHeader* other) {
    return other != nullptr ? CompareRecords(item->Record(), other->Record()) : 0;
  };
  TItemHeader* next = item->Next;
  for (TItemHeader* prev = item->Prev; compare(prev) < 0; prev = prev->Prev) next = prev;
  if (next == item->Next) {
    while (compare(next) > 0) next = next->Next;
  }
  if (next == item->Next) return false;
  Join(item->Prev, item->Next);
  LinkBefore(item, next);
  return true;
}

void TMemData::SetOrderState(bool in_order) {
  const std::vector<TSortColumn>& columns = store_->SortColumns;
  store_->InOrder = in_order && !columns.empty() &&
                    std::all_of(columns.begin(), columns.end(), [](const TSortColumn& column) {
                      return HasTotalOrder(*column.FieldDesc);
                    });
  // A query's records are linked several times on their way in, each time with the array empty.
  if (!store_->Ordered.empty()) store_->Ordered.clear();
  store_->OrderedStale = true;
}

TItemSequence& TMemData::OrderedItems() {
  TItemSequence& ordered = store_->Ordered;
  if (std::exchange(store_->OrderedStale, false)) {
    std::vector<TItemHeader*> items;
    for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
      items.push_back(item);
    }
    ordered.assign(items);
  }
  return ordered;
}

// The item's place in the array: where the last one was placed, at the end or at its record
// number, unless filtering has moved it from there.
size_t TMemData::OrderedIndex(TItemHeader* item) const {
  const size_t at = GuessOrderedIndex(item);
  return at < store_->Ordered.size() ? at : store_->Ordered.find(item);
}

// The same without a search: size() when the item is not at one of those places.
size_t TMemData::GuessOrderedIndex(TItemHeader* item) const {
  const TItemSequence& ordered = store_->Ordered;
  const size_t by_number = static_cast<size_t>(item->Order + RecordNoOffset()) - 1;
  for (const size_t guess : {store_->OrderedHint, ordered.size() - 1, by_number}) {
    if (guess < ordered.size() && ordered[guess] == item) return guess;
  }
  return ordered.size();
}

}  // namespace xelvantis
