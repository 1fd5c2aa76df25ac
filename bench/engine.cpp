// The record engine: sorting against the standard library, and how its costs grow with size.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/blob/blob.h"
#include "foundation/record/mem_data.h"
#include "harness.h"
#include "runtime/text/collation.h"

namespace xelvantis::bench {
namespace {

constexpr int kRecords = 1'000'000;
constexpr int kIndexedAppends = 100'000;
constexpr size_t kMiB = 1 << 20;

struct TRow {
  int32_t Key;
  double Amount;
  char Name[16];
  uint8_t NameLength;

  std::string_view NameText() const { return {Name, NameLength}; }
};

// The same rows for both sides: a random key and amount, and a name of 4 to 15 letters.
std::vector<TRow> MakeRows(int count) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> amounts(-1e6, 1e6);
  std::vector<TRow> rows(count);
  for (TRow& row : rows) {
    row.Key = static_cast<int32_t>(random());
    row.Amount = amounts(random);
    const size_t length = 4 + random() % 12;
    for (size_t i = 0; i < length; ++i) row.Name[i] = static_cast<char>('a' + random() % 26);
    row.Name[length] = 0;
    row.NameLength = static_cast<uint8_t>(length);
  }
  return rows;
}

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = MakeRows(kRecords);
  return rows;
}

void OpenEmpty(TMemData& data, std::string_view index = {}) {
  data.AutoInitFields = false;
  data.AddField("key", dtInt32);
  data.AddField("amount", dtDouble);
  data.AddField("name", dtString, 15);
  data.InitFields();
  data.SetIndexFieldNames(index);
  data.Open();
}

// With `numbered`, each append is followed by a read of the new record's number.
void AppendRows(TMemData& data, std::span<const TRow> rows, bool numbered = false) {
  const TFieldDesc& key = data.Fields()[0];
  const TFieldDesc& amount = data.Fields()[1];
  const TFieldDesc& name = data.Fields()[2];
  TBytes record = data.AllocRecBuf();
  for (const TRow& row : rows) {
    data.PutField(key, record.data(), &row.Key, 0, {});
    data.PutField(amount, record.data(), &row.Amount, 0, {.ExactValue = true});
    data.PutField(name, record.data(), row.Name, row.NameLength, {});
    data.AppendRecord(TRecordRefs(record.data()));
    if (numbered) KeepAlive(data.GetRecordNo());
  }
}

void AppendRows(TMemData& data, int count) { AppendRows(data, std::span(Rows()).first(count)); }

// The rows in the order of their amounts, in the reverse of that, or all with one amount.
enum class TArrangement { kOrdered, kReversed, kEqual };

std::vector<TRow> Arranged(TArrangement arrangement) {
  std::vector<TRow> rows = Rows();
  const auto by_amount = [](const TRow& a, const TRow& b) { return a.Amount < b.Amount; };
  if (arrangement == TArrangement::kOrdered) std::sort(rows.begin(), rows.end(), by_amount);
  if (arrangement == TArrangement::kReversed) {
    std::sort(rows.begin(), rows.end(),
              [&](const TRow& a, const TRow& b) { return by_amount(b, a); });
  }
  if (arrangement == TArrangement::kEqual) {
    for (TRow& row : rows) row.Amount = 1;
  }
  return rows;
}

TRound SortArrangedRecords(const std::vector<TRow>& rows) {
  return [&rows] {
    TClosing<TMemData> data;
    OpenEmpty(data);
    AppendRows(data, rows);
    return Seconds([&] { data.SetIndexFieldNames("amount"); });
  };
}

// The same rows, as pointers in the same order, under the same comparison.
TRound StableSortArranged(const std::vector<TRow>& rows) {
  return [&rows] {
    std::vector<const TRow*> pointers;
    pointers.reserve(rows.size());
    for (const TRow& row : rows) pointers.push_back(&row);
    return Seconds([&] {
      std::stable_sort(pointers.begin(), pointers.end(),
                       [](const TRow* a, const TRow* b) { return a->Amount < b->Amount; });
      KeepAlive(pointers.front());
    });
  };
}

TRound SortRecords(std::string_view index) {
  return [index] {
    TClosing<TMemData> data;
    OpenEmpty(data);
    AppendRows(data, kRecords);
    return Seconds([&] { data.SetIndexFieldNames(index); });
  };
}

// The least program: the rows in an array, and a stable sort of pointers to them.
template <class Less>
TRound SortStructs(Less less) {
  return [less] {
    std::vector<const TRow*> pointers;
    for (const TRow& row : Rows()) pointers.push_back(&row);
    return Seconds([&] {
      std::stable_sort(pointers.begin(), pointers.end(), less);
      KeepAlive(pointers.front());
    });
  };
}

double AppendIndexed() {
  return Seconds([] {
    TClosing<TMemData> data;
    OpenEmpty(data, "amount");
    AppendRows(data, kIndexedAppends);
  });
}

TRound AppendUnderIndex(std::string_view index, int count, bool numbered = false) {
  return [index, count, numbered] {
    return Seconds([&] {
      TClosing<TMemData> data;
      OpenEmpty(data, index);
      AppendRows(data, std::span(Rows()).first(count), numbered);
    });
  };
}

// The same keys kept in a tree as they come.
TRound InsertKeys(bool text, int count) {
  return [text, count] {
    return Seconds([&] {
      const std::span<const TRow> rows = std::span(Rows()).first(count);
      if (text) {
        const auto less = [](const std::string& a, const std::string& b) {
          return CompareStr(a, b) < 0;
        };
        std::multiset<std::string, decltype(less)> keys(less);
        for (const TRow& row : rows) keys.emplace(row.NameText());
        KeepAlive(*keys.begin());
      } else {
        std::multiset<double> keys;
        for (const TRow& row : rows) keys.insert(row.Amount);
        KeepAlive(*keys.begin());
      }
    });
  };
}

// The least program that keeps the rows in order as they come: each stored, and a pointer to it
// put in its place in an array, which numbers them too.
double InsertInOrder() {
  return Seconds([] {
    std::vector<TRow> stored;
    stored.reserve(kIndexedAppends);
    std::vector<const TRow*> ordered;
    for (const TRow& row : std::span(Rows()).first(kIndexedAppends)) {
      const TRow* copy = &stored.emplace_back(row);
      const auto place =
          std::upper_bound(ordered.begin(), ordered.end(), copy,
                           [](const TRow* a, const TRow* b) { return a->Amount < b->Amount; });
      ordered.insert(place, copy);
    }
    KeepAlive(ordered.front());
  });
}

// Scaled to the time for kRecords records.
double AppendScanFree(int count) {
  const double seconds = Seconds([&] {
    TClosing<TMemData> data;
    OpenEmpty(data);
    AppendRows(data, count);
    TBytes record = data.AllocRecBuf();
    for (data.SetToBegin(); !data.GetEof(); data.GetNextRecord(record.data())) KeepAlive(record[0]);
  });
  return seconds * kRecords / count;
}

// The time for 64 MiB in BLOBs of `size` bytes. They are all kept to the end, so that small ones do
// not get by on memory that is already mapped and cached.
double WriteBlobs(size_t size) {
  const TBytes chunk(4096, 'x');
  std::vector<TBlob> blobs(64 * kMiB / size);
  return Seconds([&] {
    for (TBlob& blob : blobs) {
      for (size_t position = 0; position < size; position += chunk.size())
        blob.Write(position, chunk);
    }
  });
}

}  // namespace
}  // namespace xelvantis::bench

int main() {
  using namespace xelvantis;
  using namespace xelvantis::bench;
  RunInPasses([] {
    Compare("engine.sort_integer", 3, SortRecords("key"),
            SortStructs([](const TRow* a, const TRow* b) { return a->Key < b->Key; }));
    Compare("engine.sort_double", 2, SortRecords("amount"),
            SortStructs([](const TRow* a, const TRow* b) { return a->Amount < b->Amount; }));
    Compare("engine.sort_text", 2, SortRecords("name"),
            SortStructs([](const TRow* a, const TRow* b) {
              return CompareStr(a->NameText(), b->NameText()) < 0;
            }));
    for (const auto& [name, arrangement] : {std::pair{"ordered", TArrangement::kOrdered},
                                            {"reversed", TArrangement::kReversed},
                                            {"equal", TArrangement::kEqual}}) {
      const std::vector<TRow> rows = Arranged(arrangement);
      Compare(std::string("engine.sort_double_") + name, 1.5, SortArrangedRecords(rows),
              StableSortArranged(rows));
    }
    Compare("engine.indexed_append", 30, AppendIndexed, InsertInOrder, 3);
    // What reading each new record's number adds to appends in random order.
    Compare("engine.numbered_append", 1.5,
            AppendUnderIndex("amount", kIndexedAppends, /*numbered=*/true),
            AppendUnderIndex("amount", kIndexedAppends), 3);
    for (const int count : {kRecords / 10, kRecords}) {
      const std::string size = count == kRecords ? "1m" : "100k";
      Compare("engine.indexed_append_double_" + size, 3, AppendUnderIndex("amount", count),
              InsertKeys(/*text=*/false, count), 3);
      Compare("engine.indexed_append_text_" + size, 3, AppendUnderIndex("name", count),
              InsertKeys(/*text=*/true, count), 3);
    }
    Compare(
        "engine.append_scan_free", 1.5, [] { return AppendScanFree(kRecords); },
        [] { return AppendScanFree(kRecords / 10); });
    Compare(
        "engine.blob_write", 1.5, [] { return WriteBlobs(64 * kMiB); },
        [] { return WriteBlobs(4 * kMiB); });
  });
}
