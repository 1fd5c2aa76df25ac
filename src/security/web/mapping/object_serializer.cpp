#include "security/web/mapping/object_serializer.h"

#include <utility>

#include "runtime/errors/class_name.h"
#include "security/web/json/checks.h"
#include "security/web/mapping/date_text.h"
#include "security/web/mapping/messages.h"

namespace xelvantis {
namespace {

[[noreturn]] void RaiseCannotSerialize(const TSerializable& object, std::string_view what) {
  throw JSONException(Format(mapping_messages::kCannotSerialize, object.ClassName(), what));
}

// One walk over objects. A `level` is that of the object or array which holds the value.
class TObjectWalk {
 public:
  explicit TObjectWalk(TCustomJSONWriter& writer) : writer_(writer) {}

  void WriteObject(const TSerializable* object, size_t level) {
    level = NestedLevel(level);
    writer_.WriteBeginObject(0);
    if (object) {
      for (const TProperty& property : object->Properties()) {
        writer_.WriteComma();
        writer_.WriteString(property.Name, /*with_length=*/false, /*escape=*/true);
        writer_.WriteColon();
        WriteProperty(*object, property, level);
      }
    }
    writer_.WriteEndObject();
  }

  void WriteList(const TSerializedList* list, size_t level) {
    level = NestedLevel(level);
    writer_.WriteBeginArray(0);
    for (int i = 0; list && i < list->Count(); ++i) {
      writer_.WriteComma();
      WriteObject(&(*list)[i], level);
    }
    writer_.WriteEndArray();
  }

  void WriteValue(const Variant& value, bool extended) {
    if (value.VarType() == varObjectReference) return WriteObject(VariantToObject(value).get(), 0);
    switch (value.VarType()) {
      case varEmpty:
      case varNull: return writer_.WriteNull();
      case varShortInt:
      case varByte:
      case varSmallInt:
      case varWord:
      case varInteger: return writer_.WriteInt32(value.AsInteger());
      case varLongWord: return writer_.WriteInt64(value.AsInt64(), /*extended=*/false);
      case varInt64: return writer_.WriteInt64(value.AsInt64(), extended);
      case varUInt64: return WriteUInt64(value.AsUInt64());
      case varSingle:
      case varDouble:
      case varCurrency: return writer_.WriteDouble(value.AsDouble());
      case varDate:
        return writer_.WriteString(FormatJSONDateTime(value.AsDateTime()), /*with_length=*/false,
                                   /*escape=*/false);
      case varBoolean: return writer_.WriteBoolean(value.AsBoolean());
      default: return writer_.WriteString(value.AsString(), /*with_length=*/false, /*escape=*/true);
    }
  }

 private:
  void WriteUInt64(uint64_t value) {
    if (std::in_range<int64_t>(value)) {
      writer_.WriteInt64(static_cast<int64_t>(value), /*extended=*/true);
    } else {
      writer_.WriteNumber(std::to_string(value), jtDouble);
    }
  }

  void WriteProperty(const TSerializable& object, const TProperty& property, size_t level) {
    if (property.Kind == pkList) {
      WriteList(static_cast<const TSerializedList*>(property.GetObject(object)), level);
    } else if (property.IsNull && property.IsNull(object)) {
      writer_.WriteNull();
    } else if (property.Count) {
      WriteArrayProperty(object, property, level);
    } else if (property.GetValue) {
      WriteScalarProperty(object, property);
    } else {
      const TSerializable* nested = property.GetObject ? property.GetObject(object) : nullptr;
      if (!dynamic_cast<const TSerializedObject*>(nested))
        RaiseCannotSerialize(object, property.Name);
      WriteObject(nested, level);
    }
  }

  void WriteScalarProperty(const TSerializable& object, const TProperty& property) {
    const Variant value = property.GetValue(object);
    const bool is_date = property.Kind == pkDateTime || property.Kind == pkDateTimeNullable;
    WriteValue(is_date ? Variant::FromDateTime(value.AsDouble()) : value, /*extended=*/false);
  }

  // Date-time elements go as numbers.
  void WriteArrayProperty(const TSerializable& object, const TProperty& property, size_t level) {
    NestedLevel(level);
    const bool writable =
        property.GetItem && (property.ElementKind != pkString || property.Kind == pkStringList);
    writer_.WriteBeginArray(0);
    for (size_t i = 0, count = property.Count(object); i < count; ++i) {
      if (!writable) RaiseCannotSerialize(object, ClassName(*property.Type));
      writer_.WriteComma();
      WriteValue(property.GetItem(object, i), /*extended=*/false);
    }
    writer_.WriteEndArray();
  }

  TCustomJSONWriter& writer_;
};

}  // namespace

std::string TObjectSerializer::ToJSON(const TSerializable* object) {
  writer_.Reset();
  WriteObject(writer_, object);
  return writer_.GetText();
}

std::string TObjectSerializer::ListToJSON(const TSerializedList& list) {
  writer_.Reset();
  TObjectWalk(writer_).WriteList(&list, 0);
  return writer_.GetText();
}

void TObjectSerializer::WriteObject(TCustomJSONWriter& writer, const TSerializable* object) const {
  TObjectWalk(writer).WriteObject(object, 0);
}

void TObjectSerializer::WriteValue(TCustomJSONWriter& writer, const Variant& value) const {
  TObjectWalk(writer).WriteValue(value, /*extended=*/true);
}

}  // namespace xelvantis
