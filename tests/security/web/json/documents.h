#pragma once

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

inline std::string NestedArrays(size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

}  // namespace xelvantis::test
