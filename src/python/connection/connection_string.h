#pragma once

#include <string>
#include <string_view>

#include "access/settings/connection_string_builder.h"
#include "python/framework/api.h"

namespace xelvantis {

// The properties that a Python connection keeps for itself.
enum : int {
  prPyAutocommit = 50002,
  prPyDisablePooling = 50003,
  prPyPoolId = 50004,
};

// The binding's keywords and those of the Python layer.
class TPythonConnectionStringBuilder : public TConnectionStringBuilder {
 public:
  TPythonConnectionStringBuilder(TGetConnectionStringParamMethod get,
                                 TSetConnectionStringParamMethod set);

  // `text` with each password and pass phrase replaced by stars; only stars if it is malformed.
  static std::string MaskSecrets(std::string_view text);

 protected:
  // Drops the DB-API's customary keywords when they are empty.
  bool IsExtraParam(std::string_view name, std::string_view value) override;
};

// Keyword arguments as name=value pairs, quoted so that no value can add a pair. Runs Python code.
std::string DictToConnectString(PyObject* keywords);

}  // namespace xelvantis
