/*
 * Runs one hash object twice for a message: over the inner pad and the message, then over the
 * outer pad and the first digest. The constructor prepares both pads, and Start puts hash_ in the
 * state after either one. HashFinal leaves hash_ past the outer pad, so Initialize has to come
 * before the next message.
 */
#include "crypto/hash/hmac.h"

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "crypto/hash/sha.h"

namespace xelvantis {
namespace {

// The hashes with long digests have long blocks, and so has SHA-512/256.
size_t PadSizeFor(const THashAlgorithm& hash) {
  return hash.GetHashSize() > 32 || dynamic_cast<const THash_SHA2_512*>(&hash) ? 128 : 64;
}

}  // namespace

THMAC::THMAC(THashClass hash_class, TByteView key) : TKeyedHashAlgorithm(key) {
  if (!hash_class) throw Exception(ErrorMessage(seInvalidInputArgs));
  hash_ = hash_class();

  const size_t block_size = PadSizeFor(*hash_);
  if (key.size() > block_size) key = hash_->TransformFinalBlock(key);
  inner_pad_.assign(block_size, kInnerPadByte);
  outer_pad_.assign(block_size, kOuterPadByte);
  XorBuffers(inner_pad_, key);
  XorBuffers(outer_pad_, key);

  inner_start_ = hash_class();
  outer_start_ = hash_class();
  inner_start_->Update(inner_pad_);
  outer_start_->Update(outer_pad_);
  if (!hash_->CopyStateFrom(*inner_start_)) {
    inner_start_.reset();
    outer_start_.reset();
  }
  Initialize();
}

void THMAC::Start(THashAlgorithm& hash, const THashAlgorithm* start, TByteView pad) {
  if (start != nullptr && hash.CopyStateFrom(*start)) return;
  hash.Initialize();
  hash.Update(pad);
}

void THMAC::Initialize() { Start(*hash_, inner_start_.get(), inner_pad_); }

size_t THMAC::HashFinal(TDigest& digest) {
  // This is a view that is read only after hash_ has been restarted, so Start must leave the bytes
  // behind it alone.
  const TByteView inner_digest = hash_->TransformFinalBlock();
  Start(*hash_, outer_start_.get(), outer_pad_);
  return CopyToStart(hash_->TransformFinalBlock(inner_digest), digest).size();
}

}  // namespace xelvantis
