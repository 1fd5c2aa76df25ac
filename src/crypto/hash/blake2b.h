#pragma once

#include "crypto/hash/hash_algorithm.h"

namespace xelvantis {

// BLAKE2b (RFC 7693), keyed or not, with digests of 1 to 64 bytes.
class THash_Blake2b final : public THashAlgorithm {
 public:
  static constexpr size_t HashSize = 64;

  THash_Blake2b() { Initialize(); }

  // Keeps the digest length and drops the key.
  void Initialize() override;

  // Initialize for digests of `size` bytes; throws unless it is 1 to 64.
  void InitializeWithSize(size_t size);

  // Keys the coming message: call it after Initialize and before any data. An empty key does
  // nothing; one of more than 64 bytes throws.
  void InitializeKey(TByteView key);
  void SetKey(TByteView key) { InitializeKey(key); }

  // Always HashSize, whatever DigestLength is.
  size_t GetHashSize() const override { return HashSize; }
  size_t DigestLength() const { return digest_length_; }

 private:
  static constexpr size_t kBlockSize = 128;

  void HashCore(TByteView data) override;
  size_t HashFinal(TDigest& digest) override;
  void CompressPending(bool last);
  // Compresses the 128 bytes at `block`, the count of bytes already taken to include them.
  void Compress(const uint8_t* block, bool last);

  size_t digest_length_ = HashSize;
  uint64_t byte_count_ = 0;
  TSecret<std::array<uint64_t, 8>> state_;
  TSecret<std::array<uint8_t, kBlockSize>> pending_;
  size_t pending_count_ = 0;
};

}  // namespace xelvantis
