// Connection strings: any text is read or refused, and any value survives being printed.

#include <cstdlib>

#include "access/settings/connection_string_builder.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = AsText({data, size});
  Variant values[] = {"", 0, false, 0};
  TConnectionStringBuilder builder([&](int prop) { return values[prop]; },
                                   [&](int prop, const Variant& value) { values[prop] = value; });
  builder.AddParam(ppNormal, "S", {"Text"}, 0, ptString, "");
  builder.AddParam(ppHigh, "I", {}, 1, ptInteger, 0);
  builder.AddParam(ppLow, "B", {}, 2, ptBoolean, false);
  builder.AddParam(ppLow, "E", {}, 3, ptEnum, 0, {"xA", "xB"}, "x");
  try {
    builder.SetConnectionString(text);
  } catch (const EConnectionStringError&) {
    // Refusing is the right answer to most inputs.
  }

  values[0] = text;
  const std::string printed = builder.GetConnectionString();
  builder.SetConnectionString("");
  builder.SetConnectionString(printed);
  if (values[0].AsString() != text) std::abort();
  return 0;
}
