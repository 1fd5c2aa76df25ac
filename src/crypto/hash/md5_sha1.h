#pragma once

#include "crypto/hash/md.h"
#include "crypto/hash/sha.h"

namespace xelvantis {

// The handshake digest of TLS 1.0 and 1.1: MD5, then SHA-1, of the same message.
class TMD5SHA1CryptoServiceProvider final : public THashAlgorithm {
 public:
  static constexpr size_t HashSize = THash_MD5::HashSize + THash_SHA1::HashSize;

  void Initialize() override;
  size_t GetHashSize() const override { return HashSize; }

  void SetMasterSecret(TByteView secret) { master_secret_ = ToSecret(secret); }

  // False for SSL 3.0: each half is then the handshake MAC under the master secret, and finishing
  // without one throws.
  bool IsTLS = true;

 private:
  void HashCore(TByteView data) override;
  size_t HashFinal(TDigest& digest) override;
  void FinishHalf(TScHashAlgorithm algorithm, THashAlgorithm& hash, TByteSpan digest);

  THash_MD5 md5_;
  THash_SHA1 sha1_;
  TSecretBytes master_secret_;
};

}  // namespace xelvantis
