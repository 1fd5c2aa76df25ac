#pragma once

#include "crypto/hash/hash_algorithm.h"

namespace xelvantis {

// Base of the digests that depend on a secret key.
class TKeyedHashAlgorithm : public THashAlgorithm {
 public:
  TByteView KeyValue() const { return key_value_; }

 protected:
  static constexpr uint8_t kInnerPadByte = 0x36;
  static constexpr uint8_t kOuterPadByte = 0x5c;

  explicit TKeyedHashAlgorithm(TByteView key) : key_value_(ToSecret(key)) {}

 private:
  TSecretBytes key_value_;
};

// HMAC (RFC 2104): `THMAC(HashClassOf<THash_SHA2_256>, key).ComputeHash(message)`.
class THMAC final : public TKeyedHashAlgorithm {
 public:
  // The key may be empty. Throws when `hash_class` is null.
  THMAC(THashClass hash_class, TByteView key);

  void Initialize() override;
  size_t GetHashSize() const override { return hash_->GetHashSize(); }

 private:
  void HashCore(TByteView data) override { hash_->Update(data); }
  size_t HashFinal(TDigest& digest) override;

  // Feeds `hash` its pad, from the state after it where `start` holds one.
  static void Start(THashAlgorithm& hash, const THashAlgorithm* start, TByteView pad);

  std::unique_ptr<THashAlgorithm> hash_;
  TSecretBytes inner_pad_;
  TSecretBytes outer_pad_;
  // The hash after each pad, so that a message costs neither pad's block again; null where the
  // hash cannot copy its state.
  std::unique_ptr<THashAlgorithm> inner_start_;
  std::unique_ptr<THashAlgorithm> outer_start_;
};

}  // namespace xelvantis
