// Keeps typed records in memory, sorts and filters them, and takes a change back.

#include <iostream>

#include "foundation/record/mem_data.h"

using namespace xelvantis;

int main() {
  TClosing<TMemData> staff;
  staff.AutoInitFields = false;
  const TFieldDesc& name = staff.AddField("Name", dtHeapString, 100);
  const TFieldDesc& hired = staff.AddField("Hired", dtDate);
  // Comes after the last AddField and before AllocRecBuf, because the size of a record depends on
  // its fields.
  staff.InitFields();
  staff.Open();

  TBytes buffer = staff.AllocRecBuf();
  uint8_t* record = buffer.data();
  const auto add = [&](const char* who, const char* when) {
    // The calls share one buffer, so what the last row left in it is cleared first.
    staff.InitRecord(record);
    staff.PutFieldAsVariant(name, record, who, /*exact_value=*/false);
    staff.PutFieldAsVariant(hired, record, when, /*exact_value=*/false);
    staff.AppendRecord(TRecordRefs(record));
  };
  add("Sato", "2021-04-01");
  add("Okafor", "2023-09-15");
  add("Silva", "2018-01-08");
  add("Singh", "2024-02-29");

  staff.SetIndexFieldNames("Hired DESC");
  // Okafor fails on the name and Silva on the year 2018.
  staff.SetFilterText("Name LIKE 'S%' AND Year(Hired) >= 2020");
  staff.FilterUpdated();

  staff.SetCachedUpdates(true);
  // With the newest first, record 1 is Singh. The deletion is cached, so CancelUpdates can bring
  // the record back.
  staff.SetRecordNo(1);
  staff.DeleteRecord();
  staff.CancelUpdates();

  staff.SetToBegin();
  // Eof shows after a read that finds no record, so the read comes before the test.
  for (staff.GetNextRecord(record); !staff.GetEof(); staff.GetNextRecord(record)) {
    std::cout << staff.GetFieldAsVariant(name, record, /*use_rollback=*/false).AsString() << '\n';
  }
  return staff.GetRecordCount() == 2 ? 0 : 1;  // Singh, then Sato.
}
