/*
 * Stretches secrets into key material through generators that share one reader. GetBytes hands out
 * the current block and calls NextBlock for another when it is used up; the chaining state moves
 * on with each block, so a generator can't go back. The HMAC generators keep one keyed object for
 * their whole life, which Digest resets before each use.
 */
#include "security/tls/protocol/key_derivation.h"

#include <algorithm>
#include <string>

#include "crypto/byte_utils.h"
#include "crypto/hash/md.h"
#include "crypto/hash/sha.h"
#include "security/tls/wire/handshake_message.h"

namespace xelvantis {
namespace {

constexpr size_t kSsl3SeedSize = 64;
constexpr size_t kSsl3Blocks = 26;

void RequireArgument(bool condition) {
  if (!condition) throw EScError(seInvalidInputArgs);
}

THashClass Checked(THashClass hash_class) {
  RequireArgument(hash_class != nullptr);
  return hash_class;
}

// Resetting first lets callers reuse one HMAC for block after block; they rely on its key
// surviving Initialize.
TSecretBytes Digest(THashAlgorithm& hash, std::initializer_list<TByteView> parts) {
  hash.Initialize();
  for (const TByteView part : parts) hash.Update(part);
  return ToSecret(hash.TransformFinalBlock());
}

TSecretBytes LabelledSeed(std::string_view label, TByteView seed) {
  RequireArgument(!label.empty());
  return Concatenate(AsBytes(label), seed);
}

// The halves of a secret of odd length share its middle byte.
size_t HalfOf(TByteView secret) { return (secret.size() + 1) / 2; }

}  // namespace

TSecretBytes TDeriveBytes::GetBytes(size_t count) {
  TSecretBytes bytes(count);
  for (uint8_t& byte : bytes) {
    // Both are 0 at the start, so the first byte asked for makes the first block. With 32-byte
    // blocks, a request for 48 leaves 16 bytes for the next call.
    if (position_ == block_.size()) {
      block_ = NextBlock();
      position_ = 0;
    }
    byte = block_[position_++];
  }
  return bytes;
}

TExpansionDeriveBytes::TExpansionDeriveBytes(THashClass hash_class, TByteView secret,
                                             TByteView seed)
    : hmac_(Checked(hash_class), secret), seed_(ToSecret(seed)), chain_(seed_) {
  RequireArgument(!seed.empty());
}

TSecretBytes TExpansionDeriveBytes::NextBlock() {
  // The chain starts as the seed, A(0), and moves on before it is used, so the first block is made
  // from A(1).
  chain_ = Digest(hmac_, {chain_});
  return Digest(hmac_, {chain_, seed_});
}

// A secret of 47 bytes gives two halves of 24: bytes 0 to 23 key MD5 and bytes 23 to 46 key SHA-1.
TPseudoRandomDeriveBytes1::TPseudoRandomDeriveBytes1(TByteView secret, std::string_view label,
                                                     TByteView seed)
    : md5_(HashClassOf<THash_MD5>, secret.first(HalfOf(secret)), LabelledSeed(label, seed)),
      sha1_(HashClassOf<THash_SHA1>, secret.last(HalfOf(secret)), LabelledSeed(label, seed)) {}

TSecretBytes TPseudoRandomDeriveBytes1::NextBlock() {
  TSecretBytes block = md5_.GetBytes(THash_MD5::HashSize);
  // SHA-1 makes 20 bytes at a time but is read 16 at a time, the size of MD5. The second block
  // thus takes the last 4 bytes of the first SHA-1 block and 12 of the next.
  XorBuffers(block, sha1_.GetBytes(block.size()));
  return block;
}

TPseudoRandomDeriveBytes12::TPseudoRandomDeriveBytes12(TByteView secret, std::string_view label,
                                                       TByteView seed, TScHashAlgorithm suite_hash)
    : TExpansionDeriveBytes(HandshakeHashClass(suite_hash), secret, LabelledSeed(label, seed)) {}

TSsl3DeriveBytes::TSsl3DeriveBytes(TByteView secret, TByteView seed)
    : secret_(ToSecret(secret)), seed_(ToSecret(seed)) {
  RequireArgument(seed.size() == kSsl3SeedSize);
}

TSecretBytes TSsl3DeriveBytes::NextBlock() {
  if (counter_ == kSsl3Blocks) throw EScError(seSsl3PseudoRandomError);
  // The labels run A, BB, CCC: a counter of 2 gives three bytes of 'C'. The limit above stops them
  // at 'Z'.
  const TBytes label(counter_ + 1, static_cast<uint8_t>('A' + counter_));
  ++counter_;
  THash_SHA1 sha1;
  THash_MD5 md5;
  return Digest(md5, {secret_, Digest(sha1, {label, secret_, seed_})});
}

THMACDeriveKeyBytes::THMACDeriveKeyBytes(THashClass hash_class, TByteView prk, TByteView info)
    : hmac_(Checked(hash_class), prk), info_(Concatenate(info, TBytes{0})) {
  RequireArgument(!prk.empty());
}

TSecretBytes THMACDeriveKeyBytes::NextBlock() {
  // The counter byte is raised before use, so it runs from 1 to 255; this test stops it before it
  // would wrap to 0.
  RequireArgument(info_.back() < UINT8_MAX);
  ++info_.back();
  return previous_ = Digest(hmac_, {previous_, info_});
}

THashClass HandshakeHashClass(TScHashAlgorithm suite_hash) {
  // A suite that names an older hash gets SHA-256 as well.
  return suite_hash == haSHA2_384 ? HashClassOf<THash_SHA2_384> : HashClassOf<THash_SHA2_256>;
}

TSecretBytes HkdfExtract(THashClass hash_class, TByteView salt, TByteView ikm) {
  return ToSecret(THMAC(hash_class, salt).TransformFinalBlock(ikm));
}

TSecretBytes HkdfExpandLabel(THashClass hash_class, TByteView secret, std::string_view label,
                             TByteView context, size_t length) {
  THandshakeMessage info(htNothing);
  // The length is hashed too, so a shorter request isn't a prefix of a longer one.
  info.WriteInt16(static_cast<uint16_t>(length));
  info.WriteBuf8(AsBytes("tls13 " + std::string(label)));
  info.WriteBuf8(context);
  return THMACDeriveKeyBytes(hash_class, secret, info.Body()).GetBytes(length);
}

TSecretBytes Concatenate(TByteView head, TByteView tail) {
  TSecretBytes bytes(head.size() + tail.size());
  CopyBytes(head, bytes.data());
  CopyBytes(tail, bytes.data() + head.size());
  return bytes;
}

}  // namespace xelvantis
