#pragma once

#include <functional>
#include <memory>
#include <string>

#include "crypto/transport/options.h"
#include "crypto/transport/vio.h"

namespace xelvantis {

// Makes the unconnected transport of an HTTP tunnel. The tunnel is built on the web client, which
// lies above TLS, so whoever enables one supplies this. `proxy` may be null.
using TTunnelFactory = std::function<std::unique_ptr<TCRVio>(
    const THttpOptions& http, const TProxyOptions* proxy, const std::string& user_agent,
    const std::string& host, int port, TIPVersion ip_version)>;

}  // namespace xelvantis
