// TMemData: ordering by IndexFieldNames.

#include <algorithm>
#include <utility>

#include "foundation/filter/bool_parser.h"
#include "foundation/record/data/comparison.h"
#include "foundation/record/data/integer_slot.h"
#include "foundation/record/mem_data.h"
#include "foundation/record/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Stable, and safe with an order that is not transitive, as dates within their tolerance are; the
// standard sorts promise nothing for those.
template <class T, class Less>
void MergeSort(std::vector<T>& items, Less less) {
  const size_t size = items.size();
  std::vector<T> merged(size);
  for (size_t run = 1; run < size; run *= 2) {
    for (size_t start = 0; start < size; start += 2 * run) {
      const size_t middle = std::min(start + run, size);
      const size_t end = std::min(middle + run, size);
      size_t left = start;
      size_t right = middle;
      auto out = merged.begin() + start;
      // No branch on the comparison, which a processor cannot predict.
      while (left < middle && right < end) {
        const bool take_right = less(items[right], items[left]);
        *out++ = items[take_right ? right : left];
        right += take_right;
        left += !take_right;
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

// An unsigned number that sorts as the integer in the slot does.
uint64_t IntegerKey(const uint8_t* slot, TDataType type) {
  return VisitInteger(slot, type, [](auto n) {
    constexpr uint64_t kBias = std::is_signed_v<decltype(n)> ? uint64_t{1} << 63 : 0;
    return static_cast<uint64_t>(n) + kBias;
  });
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

  const auto exchange = [&] {
    store_->IndexFieldNames.swap(text);
    store_->SortColumns.swap(columns);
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

void TMemData::SortItems() {
  const bool has_columns = !store_->SortColumns.empty();
  if (GetFirstItem() == nullptr || (!has_columns && !NaturalOrderSaved())) return;

  std::vector<TItemHeader*> items;
  for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
    items.push_back(item);
    if (!NaturalOrderSaved()) item->NaturalOrder = static_cast<int32_t>(items.size());
  }
  if (has_columns) {
    SortByColumns(items);
  } else {
    MergeSort(items, NaturallyBefore);
  }

  TItemHeader* prev = nullptr;
  for (TItemHeader* item : items) Join(std::exchange(prev, item), item);
  Join(prev, nullptr);
  store_->NaturalOrderSaved = has_columns;

  // Numbered from the vector: walking the new list would wait on memory at every step.
  int count = 0;
  for (TItemHeader* item : items) item->Order = OmitItem(item) ? 0 : ++count;
  SetRecordCount(count);
  SetRecordNoOffset(0);
  SyncClones();
}

void TMemData::SortByColumns(std::vector<TItemHeader*>& items) {
  const TFieldDesc& leading = *store_->SortColumns.front().FieldDesc;
  if (leading.IsStored() && IsIntegerType(leading.DataType())) return SortByLeadingInteger(items);
  MergeSort(items, [this](TItemHeader* a, TItemHeader* b) {
    return CompareRecords(a->Record(), b->Record()) < 0;
  });
}

// Sorts copies of the keys, which lie together in memory, and visits records only to break ties.
void TMemData::SortByLeadingInteger(std::vector<TItemHeader*>& items) {
  struct TKeyed {
    uint64_t Key;
    TItemHeader* Item;
  };
  const TSortColumn& column = store_->SortColumns.front();
  const TFieldDesc& field = *column.FieldDesc;
  std::vector<TKeyed> values;
  std::vector<TKeyed> nulls;
  values.reserve(items.size());
  for (TItemHeader* item : items) {
    if (GetNull(field, item->Record())) {
      nulls.push_back({0, item});
    } else {
      const uint64_t key = IntegerKey(field.ValuePtr(item->Record()), field.DataType());
      values.push_back({column.DescendingOrder ? ~key : key, item});
    }
  }

  const bool has_more_columns = GetSortColumnCount() > 1;
  const auto less = [&](const TKeyed& a, const TKeyed& b) {
    if (a.Key != b.Key || !has_more_columns) return a.Key < b.Key;
    return CompareFromColumn(a.Item->Record(), b.Item->Record(), 1) < 0;
  };
  MergeSort(values, less);
  MergeSort(nulls, less);

  const bool nulls_first = GetSortOptions(column).Has(coInvertNullOrder) == column.DescendingOrder;
  items.clear();
  for (const TKeyed& keyed : nulls_first ? nulls : values) items.push_back(keyed.Item);
  for (const TKeyed& keyed : nulls_first ? values : nulls) items.push_back(keyed.Item);
}

// Moves a changed item past the neighbours that belong on its other side; true if there were any.
bool TMemData::MoveSortedItem(TItemHeader* item) {
  if (store_->SortColumns.empty()) return false;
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

}  // namespace xelvantis
