#pragma once

#include <optional>

#include "crypto/transport/options.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

// The transport option sets of a connection or a pool key, seen as properties. A set may be absent.
struct TOptionProps {
  // False, or nothing, for a code that belongs to none of the sets present.
  bool Set(int prop, const Variant& value) const;
  std::optional<Variant> Get(int prop) const;

  THttpOptions* Http = nullptr;
  TProxyOptions* Proxy = nullptr;
  TSSLOptions* SSL = nullptr;
  TSSHOptions* SSH = nullptr;
};

}  // namespace xelvantis
