// JSON text, which is then copied and written as text, both ways, and as BSON. The same bytes read
// through a stream that gives a few of them at a time must come out the same, or fail the same way.

#include <cstdlib>

#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"
#include "support/trickle_stream.h"

using namespace xelvantis;

namespace {

std::string TextOf(const TCRJSONValue* tree) {
  return tree ? TJSONSerializer().ToText(tree) : std::string("(none)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = AsText({data, size});
  std::string outcome;
  try {
    const TCRJSONValuePtr tree = TJSONDeserializer().FromText(text, nullptr, size % 2 == 1);
    outcome = TextOf(tree.get());
    if (tree) {
      // AsString writes the same text without a stream; a string or a number gives its own.
      const bool composite = tree->Tag() == jtObject || tree->Tag() == jtArray;
      if (composite && tree->AsString() != outcome) std::abort();
      TJSONSerializer serializer;
      TJSONDeserializer().FromText(serializer.ToText(tree->Clone().get()));
      TMemoryStream bson;
      serializer.ToBinary(*tree, bson);
    }
  } catch (const Exception& error) {
    // Refusing is the right answer to most inputs.
    if (outcome.empty()) outcome = std::string("refused: ") + error.what();
  }

  std::string streamed;
  try {
    // No memory stream, so the reader takes it through its text window.
    test::TTrickleStream stream(text, 7);
    streamed = TextOf(TJSONDeserializer().FromStream(stream, nullptr, size % 2 == 1).get());
  } catch (const Exception& error) {
    streamed = std::string("refused: ") + error.what();
  }
  if (streamed != outcome) std::abort();
  return 0;
}
