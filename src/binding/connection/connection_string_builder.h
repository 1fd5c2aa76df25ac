#pragma once

#include "access/settings/connection_string_builder.h"

namespace xelvantis {

// The connection-string keywords of the binding.
class TXVCConnectionStringBuilder : public TCRConnectionStringBuilder {
 public:
  TXVCConnectionStringBuilder(TGetConnectionStringParamMethod get,
                              TSetConnectionStringParamMethod set,
                              TCheckConnectionStringParamDefValueMethod check_default = {});

 protected:
  bool IsSecretParam(int prop) const override;
};

}  // namespace xelvantis
