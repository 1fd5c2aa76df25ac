#pragma once

#include <string_view>

#include "runtime/errors/exception.h"
#include "typemap/convert_info.h"

namespace xelvantis {

// The root of the mapping layer's errors; the converter tables throw it themselves.
XELVANTIS_EXCEPTION(EDataTypeMappingError, Exception);

// A mapping rule that cannot be read.
XELVANTIS_EXCEPTION(EInvalidMapRuleExpression, EDataTypeMappingError);

// A mapping between two types that no converter serves.
XELVANTIS_EXCEPTION(EUnsupportedDataTypeMapping, EDataTypeMappingError);

// A mapping rule whose database type, or whose ranges for it, are invalid.
XELVANTIS_EXCEPTION(EInvalidDBTypeMapping, EDataTypeMappingError);

// A mapping rule whose field type is invalid.
XELVANTIS_EXCEPTION(EInvalidFieldTypeMapping, EDataTypeMappingError);

// A field's value that could not be converted.
class EDataMappingError : public EDataTypeMappingError {
 public:
  using EDataTypeMappingError::EDataTypeMappingError;

  // Names the field and, on a second line, gives the status's message for the value's text.
  EDataMappingError(std::string_view field_name, TConvertStatus status, std::string_view value);
};

}  // namespace xelvantis
