// The record engine: sorting against the standard library, and how its costs grow with size.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "foundation/blob/blob.h"
#include "foundation/record/mem_data.h"
#include "harness.h"

namespace xelvantis::bench {
namespace {

constexpr int kRecords = 1'000'000;
constexpr size_t kMiB = 1 << 20;

struct TRow {
  int32_t Key;
  double Amount;
  char Name[16];
};

void OpenWithRecords(TMemData& data, int count) {
  data.AutoInitFields = false;
  const TFieldDesc& key = data.AddField("key", dtInt32);
  data.AddField("amount", dtDouble);
  data.AddField("name", dtString, 15);
  data.InitFields();
  data.Open();

  std::mt19937 random(1);
  TBytes record = data.AllocRecBuf();
  for (int i = 0; i < count; ++i) {
    const auto value = static_cast<int32_t>(random());
    data.PutField(key, record.data(), &value, 0, false, false);
    data.AppendRecord(record.data());
  }
}

double SortRecords() {
  TMemData data;
  OpenWithRecords(data, kRecords);
  return Seconds([&] { data.SetIndexFieldNames("key"); });
}

double SortStructs() {
  std::mt19937 random(1);
  std::vector<TRow> rows(kRecords);
  std::vector<const TRow*> pointers;
  for (TRow& row : rows) {
    row.Key = static_cast<int32_t>(random());
    pointers.push_back(&row);
  }
  return Seconds([&] {
    std::stable_sort(pointers.begin(), pointers.end(),
                     [](const TRow* a, const TRow* b) { return a->Key < b->Key; });
    KeepAlive(pointers.front());
  });
}

// Scaled to the time for kRecords records.
double AppendScanFree(int count) {
  const double seconds = Seconds([&] {
    TMemData data;
    OpenWithRecords(data, count);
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
  using namespace xelvantis::bench;
  Compare("engine.sort", 3, SortRecords, SortStructs);
  Compare(
      "engine.append_scan_free", 1.5, [] { return AppendScanFree(kRecords); },
      [] { return AppendScanFree(kRecords / 10); });
  Compare(
      "engine.blob_write", 1.5, [] { return WriteBlobs(64 * kMiB); },
      [] { return WriteBlobs(4 * kMiB); });
}
