#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "access/settings/option_props.h"
#include "crypto/transport/options.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

class TCRConnectionPool;
class TCRIOHandler;

// Describes the connections of one pool: equal keys share a pool. It holds passwords, which its
// text forms leave out. A subclass with more settings overrides `Clone` and `Equals`.
class TCRConnectionParameters {
 public:
  static constexpr int kDefaultMaxPoolSize = 100;

  TCRConnectionParameters() = default;
  TCRConnectionParameters(const TCRConnectionParameters&) = default;
  TCRConnectionParameters& operator=(const TCRConnectionParameters&) = delete;
  virtual ~TCRConnectionParameters() = default;

  // A copy of the key's own class.
  virtual std::unique_ptr<TCRConnectionParameters> Clone() const;
  // Copies everything but `Pool` and `PoolVersion`.
  virtual void Assign(const TCRConnectionParameters& source);
  virtual bool Equals(const TCRConnectionParameters* other) const;

  // Gives the key whichever option sets it lacks.
  void CreateOptions();
  // Sets an SSL, HTTP or proxy option. Requires `CreateOptions`.
  virtual void SetProp(int prop, const Variant& value);
  TOptionProps OptionProps();

  virtual std::string ConnectionInfoToString() const;
  virtual std::string PoolInfoToString() const;
  virtual std::string AsString() const { return ConnectionInfoToString() + PoolInfoToString(); }

  std::optional<TSSLOptions> SSLOptions;
  std::optional<THttpOptions> HttpOptions;
  std::optional<TProxyOptions> ProxyOptions;

  int PoolId = 0;
  std::string ConnectionString;
  int MinPoolSize = 0;
  int MaxPoolSize = kDefaultMaxPoolSize;
  std::string Username;
  std::string Server;
  std::string Password;
  int ConnectionLifeTime = 0;  // Milliseconds since connecting; 0 for no limit.
  bool Validate = false;       // Check every idle connection before lending it.
  TCRIOHandler* IOHandler = nullptr;

  // Left by an overflow manager: the pool that answered the last request, and its version then.
  std::shared_ptr<TCRConnectionPool> Pool;
  int64_t PoolVersion = 0;
};

}  // namespace xelvantis
