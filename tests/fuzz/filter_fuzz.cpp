/*
 * Tries one text as a filter expression and then as a list of index field names, on a table with
 * one filled row and one added without values. Each use has its own try, so a refused filter still
 * lets the index names be read.
 */
#include "foundation/record/table.h"
#include "runtime/errors/exception.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TClosing<test::TTable> table({{"n", dtInt64},
                                {"s", dtHeapString, 20},
                                {"d", dtDateTime},
                                {"c", dtDecimal},
                                {"b", dtBoolean},
                                {"t", dtWideTextBlob}});
  table.Add({INT64_MIN, "é 1", Variant::FromDateTime(-1.25), "12.5", true, "text"});
  table.Add();
  for (const bool as_index : {false, true}) {
    try {
      as_index ? table.SetIndexFieldNames(AsText({data, size}))
               : table.Filter(AsText({data, size}));
    } catch (const Exception&) {
    }
  }
  return 0;
}
