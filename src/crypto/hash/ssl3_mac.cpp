/*
 * Runs a nested keyed hash over MD5 or SHA-1 for two MACs that differ in when the key goes in. The
 * record MAC hashes key and pad as soon as it is initialized, the handshake MAC only when it
 * finishes, and both then share the outer pass.
 */
#include "crypto/hash/ssl3_mac.h"

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "crypto/hash/md.h"
#include "crypto/hash/sha.h"

namespace xelvantis {
namespace {

constexpr size_t kMd5PadSize = 48;
constexpr size_t kSha1PadSize = 40;

}  // namespace

TSsl3Mac::TSsl3Mac(std::string_view constructor_name, TScHashAlgorithm algorithm, TByteView secret)
    : TKeyedHashAlgorithm(secret), pad_size_(algorithm == haMD5 ? kMd5PadSize : kSha1PadSize) {
  if (secret.empty()) throw EScError(seInvalidInputArgs);
  if (algorithm != haMD5 && algorithm != haSHA1) {
    throw Exception(
        Format(scconsts::sinternalerrorinvalidvalue, constructor_name, "HashAlg", algorithm));
  }
}

void TSsl3Mac::FeedKey(THashAlgorithm& hash, uint8_t pad_byte) const {
  std::array<uint8_t, kMd5PadSize> pad;
  pad.fill(pad_byte);
  hash.Update(KeyValue());
  // Only the first pad_size_ bytes count: a 16-byte secret with MD5 feeds 16 + 48 = 64 bytes, one
  // whole block.
  hash.Update({pad.data(), pad_size_});
}

size_t TSsl3Mac::FinishOuter(THashAlgorithm& hash, TDigest& digest) const {
  const TByteView inner_digest = hash.TransformFinalBlock();
  // The restart discards the inner state, so the inner digest is taken first and its bytes must
  // last until the final call.
  hash.Initialize();
  FeedKey(hash, kOuterPadByte);
  return CopyToStart(hash.TransformFinalBlock(inner_digest), digest).size();
}

TSsl3RecordMAC::TSsl3RecordMAC(TScHashAlgorithm algorithm, TByteView secret)
    : TSsl3Mac("TSsl3RecordMAC.Create", algorithm, secret),
      hash_(algorithm == haMD5 ? HashClassOf<THash_MD5>() : HashClassOf<THash_SHA1>()) {
  Initialize();
}

void TSsl3RecordMAC::Initialize() {
  hash_->Initialize();
  FeedKey(*hash_, kInnerPadByte);
}

size_t TSsl3HandshakeMac::HashFinal(TDigest& digest) {
  // Uses up the running state of the borrowed hash, so a caller that still needs it must keep a
  // copy.
  FeedKey(hash_, kInnerPadByte);
  return FinishOuter(hash_, digest);
}

}  // namespace xelvantis
