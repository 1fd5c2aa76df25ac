#pragma once

#include <string>
#include <typeinfo>

#include "runtime/format/format.h"
#include "runtime/text/text.h"
#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"

namespace xelvantis::test {

// Every extended form, as the text writer gives it.
inline constexpr std::string_view kExtendedText =
    R"({"oid":{"$oid":"0123456789ABCDEF01234567"},"long":{"$numberLong":"-5"},)"
    R"("date":{"$date":"2024-01-31 06:00:00.123"},"old":{"$date":"1850-03-04 18:30:00.001"},)"
    R"("regex":{"$regex":"a\/\"b","$options":"i"},"stamp":{"$timestamp":{"t":5,"i":7}},)"
    R"("bin":{"$binary":"/+8A","$type":"128"},"code":{"$code":"f;"},)"
    R"("scoped":{"$code":"g;","$scope":{"x":[1]}},"bare":{"$code":"h","$scope":{}},)"
    R"("min":{"$minkey":1},"max":{"$maxkey":1},"dec":{"$numberDecimal":"1.50"},)"
    R"("undefined":{"$undefined":true},"ref":{"$ref":"c\"d","$id":"0123456789ABCDEF01234567"}})";

inline TCRJSONValuePtr Parse(std::string_view text) { return TJSONDeserializer().FromText(text); }

inline std::string Text(const TCRJSONValue& value) { return TJSONSerializer().ToText(&value); }

// Every node's class, size, number kind, owner and place, depth first.
inline void Describe(const TCRJSONValue& value, std::string& out) {
  out += Format("%s %d %p ", typeid(value).name(), value.Size(), value.Owner());
  if (const auto* range = dynamic_cast<const TJSONSourceRange*>(&value)) {
    out += Format("%d-%d %p ", range->StartPosition(), range->EndPosition(), range->SourceStream());
  }
  if (const auto* number = dynamic_cast<const TCRJSONNumber*>(&value)) {
    out += Format("%d ", static_cast<int>(number->NumberKind()));
  }
  if (const auto* object = dynamic_cast<const TCRJSONObject*>(&value)) {
    for (const auto& pair : object->Pairs) {
      out += Format("(%s %d) ", pair->NameText(), pair->Name()->Size());
      Describe(*pair, out);
      Describe(*pair->Value(), out);
    }
  } else if (const auto* array = dynamic_cast<const TCRJSONArray*>(&value)) {
    for (const auto& element : array->Elements) Describe(*element, out);
  }
}

// Describe's text with `stream`, which the nodes name as their source, as "S": trees read from two
// streams then compare equal when all else is.
inline std::string DescribeFrom(const TCRJSONValue& value, const TStream& stream) {
  std::string out;
  Describe(value, out);
  return ReplaceAll(out, Format("%p", &stream), "S");
}

inline std::string NestedArrays(size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

}  // namespace xelvantis::test
