#include "typemap/errors.h"

#include "runtime/text/text.h"
#include "typemap/messages.h"

namespace xelvantis {

EDataMappingError::EDataMappingError(std::string_view field_name, TConvertStatus status,
                                     std::string_view value)
    : EDataTypeMappingError(Format(kFieldConversionFailed, field_name,
                                   Format(ConvertStatusMessages[status], value))) {}

}  // namespace xelvantis
