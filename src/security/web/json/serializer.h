#pragma once

#include <string>

#include "security/web/json/tree/value.h"
#include "security/web/json/writer.h"

namespace xelvantis {

// Writes a tree as JSON text or as BSON. A null root, a pair or a bytes node gives no text. Nesting
// beyond kMaxJSONDepth throws JSONException, and any failure leaves a partial document behind.
class TJSONSerializer {
 public:
  virtual ~TJSONSerializer() = default;

  std::string ToText(const TCRJSONValue* value);
  // The same text, written straight into the string that it returns, for a caller who keeps no
  // serializer.
  static std::string TextOf(const TCRJSONValue* value);

  // These two replace the content of `stream`, with text and with BSON.
  void ToStream(const TCRJSONValue* value, TStream& stream);
  void ToBinary(TCRJSONValue& value, TStream& stream);

  // The current writer if it is of this very class, otherwise a new one that takes its place.
  TCustomJSONWriter& EnsureWriter(TJSONWriterClass writer_class);
  // Writes through the current writer.
  void Serialize(const TCRJSONValue* value);

 protected:
  // The class for ToText: TJSONTextWriter or one derived from it.
  virtual TJSONWriterClass GetWriterClass() const;

 private:
  TJSONWriterClass writer_class_ = nullptr;
  std::unique_ptr<TCustomJSONWriter> writer_;
};

}  // namespace xelvantis
