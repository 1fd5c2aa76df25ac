#pragma once

#include "security/web/json/tree/containers.h"
#include "security/web/mapping/property_rules.h"

namespace xelvantis {

// Fills new objects from a tree, and turns single nodes into variants. The kinds that only BSON has
// reach a property as their JSON text, so only a string takes them.
class TJSONToObjectDeserializer : public TCustomObjectDeserializer {
 public:
  // A value that is no object throws ArgumentException.
  std::unique_ptr<TSerializable> FromJSON(const TCRJSONValue& value,
                                          const TObjectClass* object_class) const;

  template <class T>
  std::unique_ptr<T> FromJSON(const TCRJSONValue& value) const {
    return std::unique_ptr<T>(static_cast<T*>(FromJSON(value, ObjectClassOf<T>()).release()));
  }

  // A variant that suits `type`; Null for a null node. `object_class` is for varObjectReference. A
  // node that has no such value throws InvalidDataException.
  Variant JSONToVariant(const TCRJSONValue& value, TVarType type,
                        const TObjectClass* object_class = nullptr) const;

 private:
  // `level` is that of the object or array which holds the value.
  static void ReadValue(const TCRJSONValue& value, const TPropertyTarget& target, size_t level);
  static void ReadObject(const TCRJSONObject& source, TSerializable* object, size_t level);
  static void ReadArray(const TCRJSONArray& source, const TPropertyTarget& target, size_t level);
};

}  // namespace xelvantis
