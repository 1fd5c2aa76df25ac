// BSON. A document that is read must be written back in a form that reads again.

#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(TBytes(data, data + size));
  try {
    const TCRJSONValuePtr tree = TJSONDeserializer().FromBinaryStream(stream);
    if (!tree) return 0;
    TJSONSerializer().ToBinary(*tree, stream);
    tree->AsString();
  } catch (const Exception&) {
    return 0;
  }
  stream.SetPosition(0);
  TJSONDeserializer().FromBinaryStream(stream);
  return 0;
}
