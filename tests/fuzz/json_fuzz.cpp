// JSON text, which is then copied and written as text and as BSON.

#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const TCRJSONValuePtr tree =
        TJSONDeserializer().FromText(AsText({data, size}), nullptr, size % 2 == 1);
    if (!tree) return 0;
    TJSONSerializer serializer;
    TJSONDeserializer().FromText(serializer.ToText(tree->Clone().get()));
    TMemoryStream bson;
    serializer.ToBinary(*tree, bson);
  } catch (const Exception&) {
    // Refusing is the right answer to most inputs.
  }
  return 0;
}
