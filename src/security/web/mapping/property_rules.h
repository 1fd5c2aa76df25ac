#pragma once

#include "security/web/mapping/serializable.h"

namespace xelvantis {

// The place that a JSON value is meant for: a property of an object, or an element of it.
struct TPropertyTarget {
  static constexpr int kWhole = -1;

  // Looks the name up. `object` is null inside a value that is being dropped.
  TPropertyTarget(TSerializable* object, std::string_view name)
      : Object(object), Name(name), Property(object ? object->Properties().Find(name) : nullptr) {}

  bool IsItem() const { return Index != kWhole; }

  TSerializable* Object;
  std::string_view Name;
  const TProperty* Property;  // null when the value has no place
  int Index = kWhole;
};

// The rules by which one JSON value lands in one property. They do nothing for an unknown property.
// A value of the wrong kind throws JSONException; text that does not convert, or a number that does
// not fit, EConvertError.
class TCustomObjectDeserializer {
 public:
  virtual ~TCustomObjectDeserializer() = default;

  static std::unique_ptr<TSerializable> CreateInstance(const TObjectClass* object_class) {
    return xelvantis::CreateInstance(object_class);
  }

  // A value as the whole of the property `name`.
  static void SetStringValue(TSerializable& object, std::string_view name, std::string text) {
    SetString({&object, name}, std::move(text));
  }
  static void SetNumberValue(TSerializable& object, std::string_view name, std::string_view text) {
    SetNumber({&object, name}, text);
  }
  static void SetBooleanValue(TSerializable& object, std::string_view name, bool value) {
    SetBoolean({&object, name}, value);
  }
  static void SetNullValue(TSerializable& object, std::string_view name) {
    SetNull({&object, name});
  }
  static TSerializable* CreateObjectValue(TSerializable& object, std::string_view name) {
    return CreateObject({&object, name});
  }

  // The place of an element. Storing there makes it an array's last; a list is appended to.
  static TPropertyTarget GetArrayItem(TSerializable& object, std::string_view name, int index);
  static void SetStringItem(TSerializable& object, std::string_view name, int index,
                            std::string text) {
    SetString(GetArrayItem(object, name, index), std::move(text));
  }
  static void SetNumberItem(TSerializable& object, std::string_view name, int index,
                            std::string_view text) {
    SetNumber(GetArrayItem(object, name, index), text);
  }
  static void SetBooleanItem(TSerializable& object, std::string_view name, int index, bool value) {
    SetBoolean(GetArrayItem(object, name, index), value);
  }
  static void SetNullItem(TSerializable& object, std::string_view name) {
    SetNull(GetArrayItem(object, name, 0));
  }
  static TSerializable* CreateObjectItem(TSerializable& object, std::string_view name) {
    return CreateObject(GetArrayItem(object, name, 0));
  }

 protected:
  static void SetString(const TPropertyTarget& target, std::string text);
  static void SetNumber(const TPropertyTarget& target, std::string_view text);
  static void SetBoolean(const TPropertyTarget& target, bool value);
  static void SetNull(const TPropertyTarget& target);
  // Refuses a value that no property can take, such as an extended form; nothing for no property.
  static void SetOther(const TPropertyTarget& target);

  // The new object that is to receive the members; null when they have no place.
  static TSerializable* CreateObject(const TPropertyTarget& target);

  // Empties an array, but not a list, and returns the target of the first element.
  static TPropertyTarget BeginArray(TPropertyTarget target);
};

}  // namespace xelvantis
