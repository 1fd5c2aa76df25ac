#include "security/tls/socket/tcp_connection.h"

#include "crypto/error.h"

namespace xelvantis {
namespace {

TCRVioTcp& Required(TCRVioTcp* vio) {
  if (!vio) throw EScError(seInvalidInputArgs);
  return *vio;
}

}  // namespace

TScTCPConnection::TScTCPConnection() : TScTCPConnection(std::make_unique<TCRVioTcp>()) {}

TScTCPConnection::TScTCPConnection(std::unique_ptr<TCRVioTcp> vio) : TScTCPConnection(vio.get()) {
  owned_vio_ = std::move(vio);
}

TScTCPConnection::TScTCPConnection(TCRVioTcp* vio)
    : vio_(Required(vio)), listener_(vio_, [this] {
        if (on_close_) on_close_(*this);
      }) {}

TScTCPConnection::~TScTCPConnection() {
  if (owned_vio_) owned_vio_->Close();
}

}  // namespace xelvantis
