#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "security/web/connection/secure_connection.h"

namespace xelvantis {

// The right to use a connection, which a request shares with its response. Once either has ended
// it, neither can reach the connection through it again: by then it may serve someone else.
// Thread-safe.
class TScConnectionLease {
 public:
  explicit TScConnectionLease(std::shared_ptr<TScSecureConnection> connection)
      : connection_(std::move(connection)) {}

  // Null once the lease has ended.
  std::shared_ptr<TScSecureConnection> Connection() const {
    const std::lock_guard lock(mutex_);
    return connection_;
  }

  void Abort() {
    const std::lock_guard lock(mutex_);
    if (connection_) connection_->Abort();
  }

  // These three end the lease.
  std::shared_ptr<TScSecureConnection> Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(connection_, nullptr);
  }
  void Close() {
    if (const auto connection = Take()) connection->Close();
  }
  void ReleaseToPool() {
    if (const auto connection = Take()) connection->ReleaseToPool();
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<TScSecureConnection> connection_;
};

}  // namespace xelvantis
