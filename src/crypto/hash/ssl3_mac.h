#pragma once

#include <string_view>

#include "crypto/hash/hmac.h"

namespace xelvantis {

// What the two MACs of SSL 3.0 (RFC 6101) share: the result is
// hash(secret + pad2 + inner digest), where the inner digest covers the data and secret + pad1.
class TSsl3Mac : public TKeyedHashAlgorithm {
 protected:
  // Throws unless the secret is not empty and `algorithm` is haMD5 or haSHA1.
  TSsl3Mac(std::string_view constructor_name, TScHashAlgorithm algorithm, TByteView secret);

  void FeedKey(THashAlgorithm& hash, uint8_t pad_byte) const;
  size_t FinishOuter(THashAlgorithm& hash, TDigest& digest) const;

 private:
  size_t pad_size_;
};

// The MAC of a record: the key comes before the data.
class TSsl3RecordMAC final : public TSsl3Mac {
 public:
  TSsl3RecordMAC(TScHashAlgorithm algorithm, TByteView secret);

  void Initialize() override;
  size_t GetHashSize() const override { return hash_->GetHashSize(); }

 private:
  void HashCore(TByteView data) override { hash_->Update(data); }
  size_t HashFinal(TDigest& digest) override { return FinishOuter(*hash_, digest); }

  std::unique_ptr<THashAlgorithm> hash_;
};

// The MAC of a handshake: the key comes after the data, so it can finish a running `hash`, which it
// borrows.
class TSsl3HandshakeMac final : public TSsl3Mac {
 public:
  TSsl3HandshakeMac(TScHashAlgorithm algorithm, THashAlgorithm& hash, TByteView master_secret)
      : TSsl3Mac("TSsl3HandshakeMac.Create", algorithm, master_secret), hash_(hash) {}

  void Initialize() override { hash_.Initialize(); }
  size_t GetHashSize() const override { return hash_.GetHashSize(); }

 private:
  void HashCore(TByteView data) override { hash_.Update(data); }
  size_t HashFinal(TDigest& digest) override;

  THashAlgorithm& hash_;
};

}  // namespace xelvantis
