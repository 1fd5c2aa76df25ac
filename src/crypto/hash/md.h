/*
 * Declares three 16-byte digests on a common block hash. MD5 takes its state, start, finish and
 * state copying from MD4 and replaces only Transform, while MD2 keeps a state of its own.
 */
#pragma once

#include "crypto/hash/block_hash.h"

namespace xelvantis {

// MD2 (RFC 1319).
class THash_MD2 final : public TBlockHash {
 public:
  static constexpr size_t HashSize = 16;

  THash_MD2() : TBlockHash(HashSize, kBlockSize) {}
  void Initialize() override;

 private:
  static constexpr size_t kBlockSize = 16;

  void Transform(TByteView blocks) override;
  size_t HashFinal(TDigest& digest) override;

  TSecret<std::array<uint8_t, 3 * kBlockSize>> state_;
  // Covers the message and its padding, and is then hashed itself as the final block.
  TSecret<std::array<uint8_t, kBlockSize>> checksum_;
};

// MD4 (RFC 1320).
class THash_MD4 : public TBlockHash {
 public:
  static constexpr size_t HashSize = 16;

  THash_MD4();
  void Initialize() final;
  bool CopyStateFrom(const THashAlgorithm& other) final;

 protected:
  TSecret<std::array<uint32_t, 4>> state_;

 private:
  void Transform(TByteView blocks) override;
  size_t HashFinal(TDigest& digest) final;
};

// MD5 (RFC 1321).
class THash_MD5 final : public THash_MD4 {
 private:
  void Transform(TByteView blocks) override;
};

}  // namespace xelvantis
