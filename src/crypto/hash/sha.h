#pragma once

#include "crypto/hash/block_hash.h"

namespace xelvantis {

// What the hashes of FIPS 180-4 share: up to eight state words, blocks of sixteen, and big-endian
// lengths and digests.
template <class Word>
class THash_SHA : public TBlockHash {
 public:
  using TState = std::array<Word, 8>;

  void Initialize() final;
  bool CopyStateFrom(const THashAlgorithm& other) final;

 protected:
  static constexpr size_t kBlockSize = 16 * sizeof(Word);

  // `initial_state` is a constant that outlives the object.
  THash_SHA(size_t hash_size, const TState& initial_state)
      : TBlockHash(hash_size, kBlockSize), state_(initial_state), initial_state_(&initial_state) {}

  TSecret<TState> state_;

 private:
  size_t HashFinal(TDigest& digest) final;

  const TState* initial_state_;
};

extern template class THash_SHA<uint32_t>;
extern template class THash_SHA<uint64_t>;

class THash_SHA1 final : public THash_SHA<uint32_t> {
 public:
  static constexpr size_t HashSize = 20;
  THash_SHA1();

 private:
  void Transform(TByteView blocks) override;
};

class THash_SHA2_256 : public THash_SHA<uint32_t> {
 public:
  static constexpr size_t HashSize = 32;
  THash_SHA2_256();

 protected:
  using THash_SHA::THash_SHA;

 private:
  void Transform(TByteView blocks) final;
};

class THash_SHA2_224 final : public THash_SHA2_256 {
 public:
  static constexpr size_t HashSize = 28;
  THash_SHA2_224();
};

class THash_SHA2_512 : public THash_SHA<uint64_t> {
 public:
  static constexpr size_t HashSize = 64;
  THash_SHA2_512();

 protected:
  using THash_SHA::THash_SHA;

 private:
  void Transform(TByteView blocks) final;
  void TransformRun(TByteView head, TByteView body) final;
};

class THash_SHA2_384 final : public THash_SHA2_512 {
 public:
  static constexpr size_t HashSize = 48;
  THash_SHA2_384();
};

// SHA-512/256. It has initial values of its own, so it is not SHA-512 cut short.
class THash_SHA2_512_256 final : public THash_SHA2_512 {
 public:
  static constexpr size_t HashSize = 32;
  THash_SHA2_512_256();
};

}  // namespace xelvantis
