#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "crypto/secret.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// The hashes that keys, certificates and protocols can name.
enum TScHashAlgorithm {
  haNone,
  haSHA1,
  haSHA2_256,
  haSHA2_512,
  haSHA2_224,
  haSHA2_384,
  haMD5,
  haMD4,
  haMD2,
};

// A digest or MAC over a message that may arrive in pieces. Ready when constructed; serves one
// thread at a time. Only the ComputeHash forms allocate, for their result.
class THashAlgorithm {
 public:
  static constexpr size_t kMaxHashSize = 64;

  virtual ~THashAlgorithm() = default;

  // Forgets the message so far. HashValue() stays.
  virtual void Initialize() = 0;

  virtual size_t GetHashSize() const = 0;

  void Update(TByteView data) { HashCore(data); }

  // Update that also copies the input to the start of `output`. Returns the input's size.
  size_t TransformBlock(TByteView input, TByteSpan output);

  // Feeds the last piece and returns HashValue(). Call Initialize before the next message.
  TByteView TransformFinalBlock(TByteView data = {});
  TByteView TransformFinal(TByteView data) { return TransformFinalBlock(data); }

  // The digest of everything fed so far followed by `data`; leaves the object ready for the next
  // message.
  TBytes ComputeHash(TByteView data = {});
  TBytes ComputeHashRange(TByteView data, size_t offset, size_t count);

  // Takes over the state of `other` in its message, as if this object had been fed the same, and
  // returns true, where both are of one class that can copy its state; otherwise changes nothing
  // and returns false. HashValue() stays, as after Initialize.
  virtual bool CopyStateFrom(const THashAlgorithm&) { return false; }

  // The last digest produced, valid until the next one; empty before the first.
  TByteView HashValue() const { return {hash_value_.data(), hash_value_size_}; }

 protected:
  using TDigest = std::array<uint8_t, kMaxHashSize>;

  virtual void HashCore(TByteView data) = 0;

  // Finishes the message, writes its digest to the start of `digest` and returns its size.
  virtual size_t HashFinal(TDigest& digest) = 0;

 private:
  TSecret<TDigest> hash_value_;
  size_t hash_value_size_ = 0;
};

using IHashTransform = THashAlgorithm;

// Stands for a hash class where one is chosen at run time: `HashClassOf<THash_SHA1>`.
using THashClass = std::unique_ptr<THashAlgorithm> (*)();

template <class Hash>
std::unique_ptr<THashAlgorithm> HashClassOf() {
  return std::make_unique<Hash>();
}

}  // namespace xelvantis
