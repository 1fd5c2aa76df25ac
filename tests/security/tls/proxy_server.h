#pragma once

#include <string>

#include "crypto/transport/options.h"
#include "support/paths.h"
#include "support/process.h"

namespace xelvantis::test {

enum TProxyProgram {
  kMicrosocks,  // SOCKS 5
  kTinyproxy,   // HTTP, with CONNECT to any port
};

// A real proxy on 127.0.0.1, ready when constructed. With a user name it demands that login.
class TProxyServer {
 public:
  explicit TProxyServer(TProxyProgram program, const std::string& username = {},
                        const std::string& password = {});

  int Port() const { return options_.Port; }
  // The settings that get a client through it.
  const TProxyOptions& Options() const { return options_; }
  // What it has logged, which names each connection that it made.
  std::string Log() const { return process_.Output() + process_.Errors(); }

 private:
  const TProxyOptions options_;
  const TTempDir dir_;
  TChildProcess process_;
};

}  // namespace xelvantis::test
