#pragma once

#include "security/web/json/text_reader.h"
#include "security/web/mapping/property_rules.h"

namespace xelvantis {

// Fills new objects straight from JSON text. Members that match no property are dropped. Malformed
// text throws JSONException, and no failure leaves an object behind.
class TTextToObjectDeserializer : public TCustomObjectDeserializer {
 public:
  std::unique_ptr<TSerializable> FromJSON(std::string_view text, const TObjectClass* object_class);
  std::unique_ptr<TSerializedList> ListFromJSON(std::string_view text,
                                                const TObjectClass* item_class);

  template <class T>
  std::unique_ptr<T> FromJSON(std::string_view text) {
    return std::unique_ptr<T>(static_cast<T*>(FromJSON(text, ObjectClassOf<T>()).release()));
  }

 private:
  // Returns the first tag.
  TCRJSONTag BeginRead(std::string_view text);

  // `level` is that of the object or array which holds the value.
  void ReadValue(TCRJSONTag tag, const TPropertyTarget& target, size_t level);
  void ReadObject(TSerializable* object, size_t level);
  void ReadPair(TSerializable* object, size_t level);
  void ReadArray(const TPropertyTarget& target, size_t level);

  TJSONTextReader reader_;
};

}  // namespace xelvantis
