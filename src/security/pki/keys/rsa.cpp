#include "security/pki/keys/rsa.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "crypto/random/system_random.h"
#include "crypto/secret_marks.h"
#include "runtime/threads/per_process.h"
#include "security/core/algorithms/cipher_factory.h"

namespace xelvantis {
namespace {

constexpr int kMinModulusBits = 512;
// The limit of FIPS 186. It bounds the work that a peer's key can ask for.
constexpr int kMaxExponentBits = 256;

// A v1.5 block is 00, its type, at least eight bytes of padding, 00 and the content.
constexpr uint8_t kSignatureType = 1;
constexpr uint8_t kEncryptionType = 2;
constexpr size_t kPaddingStart = 2;
constexpr size_t kPkcs1Overhead = 11;

constexpr uint8_t kPssSaltMark = 1;
constexpr uint8_t kPssTrailer = 0xBC;
constexpr size_t kPssOverhead = 2;

void RequireSound(bool condition) {
  if (!condition) throw EScError(seBrokenKey);
}

TBigInteger ReadNumber(TDerReader& reader) {
  return TBigInteger::CreateFromBytes(reader.ReadUnsigned());
}

TMontgomeryModulus ReadModulus(TDerReader& reader) {
  TBigInteger number = ReadNumber(reader);
  RequireSound(number > 1 && TMontgomeryModulus::Supports(number));
  return TMontgomeryModulus(std::move(number));
}

TBytes DigestInfo(TByteView digest, TScHashAlgorithm hash) {
  const TBytes algorithm = der::Encode(
      der::kSequence,
      {der::EncodeOid(CipherFactory::HashAlgorithmToOID(hash)), der::Encode(der::kNull, {})});
  return der::Encode(der::kSequence, {algorithm, der::Encode(der::kOctetString, {digest})});
}

// Lays out a v1.5 block and returns the place of its padding.
TByteSpan FramePkcs1(TByteSpan block, uint8_t type, TByteView content) {
  block[1] = type;
  CopyBytes(content, block.last(content.size()).data());
  return block.first(block.size() - content.size() - 1).subspan(kPaddingStart);
}

// Adds the mask that MGF1 makes from the seed.
void ApplyMask(TByteSpan data, TByteView seed, TScHashAlgorithm algorithm) {
  const auto hash = CipherFactory::CreateHash(algorithm);
  for (uint32_t counter = 0; !data.empty(); ++counter) {
    TBytes input = ToBytes(seed);
    AppendBE<uint32_t>(input, counter);
    const TBytes mask = hash->ComputeHash(input);
    const size_t count = std::min(mask.size(), data.size());
    XorBuffers(data, TByteView(mask).first(count));
    data = data.subspan(count);
  }
}

// All ones when a small value is zero, without a branch.
TLimb ZeroMask(TLimb value) { return limbs::MaskOf((value - 1) >> (kLimbBits - 1)); }

// The length of the message in a decrypted block, plus one; zero when the padding is bad. Takes no
// branch or index from the block, whose every fault would help to decrypt (Bleichenbacher).
TLimb MessageLengthPlusOne(TByteView block) {
  TLimb good = ZeroMask(block[0]) & ZeroMask(block[1] ^ kEncryptionType);
  TLimb searching = ~TLimb{0};
  TLimb result = 0;
  for (size_t i = kPaddingStart; i < block.size(); ++i) {
    const TLimb zero = ZeroMask(block[i]);
    if (i + 1 < kPkcs1Overhead) good &= ~zero;
    result |= searching & zero & (block.size() - i);
    searching &= ~zero;
  }
  return result & good;
}

// The residue of 1 / x for the residue of a secret x. The inverse is taken in variable time, but
// of x * y for a random y, a number that tells nothing of x, and then multiplied by y.
void InvertSecret(const TMontgomeryModulus& modulus, const TLimbs& residue, TLimbs& inverse) {
  const size_t size = modulus.Size();
  TLimbs mask(size), product(size);
  modulus.DrawResidue(mask.data());
  modulus.Multiply(product.data(), residue.data(), mask.data());
  modulus.ExportLimbs(product.data(), product.data());
  MarkAsPublic(product.data(), product.size() * sizeof(TLimb));
  modulus.PublicInverse(inverse.data(), product);
  modulus.Multiply(inverse.data(), inverse.data(), mask.data());
}

// The task of raising the number to d modulo the prime, for d that part of the private exponent,
// in fixed windows over the prime's width: the number comes in plain limbs, the power goes out as
// a residue.
TMontgomeryModulus::TPowerTask PowerModPrime(const TMontgomeryModulus& prime,
                                             const TBigInteger& exponent, TLimbView number,
                                             TLimbs& power) {
  power.resize(prime.Size());
  prime.ImportLimbs(power.data(), number);
  return {power.data(), power.data(), exponent.Limbs(),
          std::max(prime.Size(), exponent.Limbs().size()) * kLimbBits};
}

}  // namespace

// Blinding factors, drawn a batch at a time so that the batch shares one inverse (Montgomery's
// trick). Each is used once, and a forked process draws its own.
class TRsaKey::TBlindingStock {
 public:
  // The residues of a fresh random r and of 1 / r.
  void Take(const TMontgomeryModulus& modulus, TLimbs& factor, TLimbs& inverse) {
    TFactors& factors = factors_.Get();
    const std::lock_guard lock(factors.Mutex);
    if (factors.Factors.empty()) Refill(modulus, factors);
    factor = std::move(factors.Factors.back());
    inverse = std::move(factors.Inverses.back());
    factors.Factors.pop_back();
    factors.Inverses.pop_back();
  }

 private:
  static constexpr size_t kBatch = 32;

  struct TFactors {
    std::mutex Mutex;
    std::vector<TLimbs> Factors, Inverses;
  };

  // With p_i = r_0 * ... * r_i, 1 / r_i is p_(i - 1) / p_i, and 1 / p_(i - 1) is r_i / p_i.
  static void Refill(const TMontgomeryModulus& modulus, TFactors& stock) {
    const size_t size = modulus.Size();
    std::vector<TLimbs>& factors = stock.Factors;
    std::vector<TLimbs>& inverses = stock.Inverses;
    factors.assign(kBatch, TLimbs(size));
    inverses.assign(kBatch, TLimbs(size));
    std::vector<TLimbs> products(kBatch, TLimbs(size));
    for (size_t i = 0; i < kBatch; ++i) {
      modulus.DrawResidue(factors[i].data());
      if (i == 0) {
        products[i] = factors[i];
      } else {
        modulus.Multiply(products[i].data(), products[i - 1].data(), factors[i].data());
      }
    }
    TLimbs inverse(size);
    InvertSecret(modulus, products.back(), inverse);
    for (size_t i = kBatch; i-- > 1;) {
      modulus.Multiply(inverses[i].data(), inverse.data(), products[i - 1].data());
      modulus.Multiply(inverse.data(), inverse.data(), factors[i].data());
    }
    inverses[0] = inverse;
  }

  // A child's stock is its own, so that it neither repeats the parent's factors nor waits for a
  // lock that a thread of the parent held at the fork.
  TPerProcess<TFactors> factors_;
};

TRsaKey::TRsaKey(TDerReader& numbers)
    : modulus_(ReadModulus(numbers)), exponent_(ReadNumber(numbers)) {
  RequireSound(BitCount() >= kMinModulusBits && exponent_ > 1 && exponent_.IsOdd() &&
               exponent_.BitCount() <= kMaxExponentBits);
}

TRsaKey TRsaKey::DecodePublic(TByteView data) {
  TDerReader reader = TDerReader::OverSequence(data);
  TRsaKey key(reader);
  reader.ExpectEnd();
  return key;
}

TRsaKey TRsaKey::DecodePrivate(TByteView data) {
  TDerReader reader = TDerReader::OverSequence(data);
  RequireWellFormed(reader.ReadSmallInteger() == 0);
  TRsaKey key(reader);
  reader.ReadUnsigned();  // The private exponent, which the two partial ones replace.
  key.secret_ = TPrivatePart{ReadModulus(reader), ReadModulus(reader), ReadNumber(reader),
                             ReadNumber(reader), ReadNumber(reader)};
  reader.ExpectEnd();
  RequireSound(key.secret_->P.Value().Multiply(key.secret_->Q.Value()) == key.modulus_.Value());
  key.blindings_ = std::make_shared<TBlindingStock>();
  // The constant-time checks follow the private numbers from here on.
  key.secret_->P.MarkSecret();
  key.secret_->Q.MarkSecret();
  for (const TBigInteger* number :
       {&key.secret_->ExponentP, &key.secret_->ExponentQ, &key.secret_->InverseOfQ}) {
    MarkAsSecret(number->Limbs().data(), number->Limbs().size_bytes());
  }
  return key;
}

bool TRsaKey::SamePublicKey(const TRsaKey& other) const {
  return modulus_.Value() == other.modulus_.Value() && exponent_ == other.exponent_;
}

std::optional<TBigInteger> TRsaKey::BlockToNumber(TByteView block) const {
  TBigInteger number = TBigInteger::CreateFromBytes(block);
  if (block.size() != Size() || number >= modulus_.Value()) return std::nullopt;
  return number;
}

std::optional<TBytes> TRsaKey::PublicOperation(TByteView block) const {
  const auto number = BlockToNumber(block);
  if (!number) return std::nullopt;
  return modulus_.ModPow(*number, exponent_).GetBytesPadded(static_cast<int>(Size()));
}

namespace {

// Garner's step of the Chinese remainder theorem: from the residue of a modulo p and that of b
// modulo q, the residue modulo n = p * q of the number m below n that is a modulo p and b modulo q,
// m = b + q * ((a - b) / q modulo p); `inverse_of_q` is 1 / q modulo p, in plain limbs. Residues of
// fixed width throughout, with no branch and no index from a or b.
void RecombineCrt(TLimb* result, const TMontgomeryModulus& n, const TMontgomeryModulus& p,
                  const TLimbs& mod_p, const TMontgomeryModulus& q, const TLimbs& mod_q,
                  TLimbView inverse_of_q) {
  TLimbs plain_b(q.Size()), h(p.Size()), term(p.Size()), other(n.Size());
  q.ExportLimbs(plain_b.data(), mod_q.data());
  p.ImportLimbs(term.data(), plain_b);
  p.Subtract(h.data(), mod_p.data(), term.data());
  p.ImportLimbs(term.data(), inverse_of_q);
  p.Multiply(h.data(), h.data(), term.data());
  p.ExportLimbs(h.data(), h.data());
  n.ImportLimbs(result, h);
  n.ImportLimbs(other.data(), q.Value().Limbs());
  n.Multiply(result, result, other.data());
  n.ImportLimbs(other.data(), plain_b);
  n.Add(result, result, other.data());
}

}  // namespace

// Blinded: the number c becomes c * r^e for a fresh random r, whose power to d is m * r, and m
// comes from multiplying by 1 / r. Each half of the Chinese remainder theorem and all that joins
// them work on residues of fixed width, and take no branch and no memory index from the key, from
// r or from the result.
std::optional<TSecretBytes> TRsaKey::PrivateOperation(TByteView block) const {
  const auto number = BlockToNumber(block);
  if (!number) return std::nullopt;

  const TPrivatePart& key = secret_.value();
  const size_t size = modulus_.Size();
  TLimbs given(size), factor(size), unblind(size), value(size), other(size);
  modulus_.Import(given.data(), *number);
  blindings_->Take(modulus_, factor, unblind);
  modulus_.PublicPower(value.data(), factor.data(), exponent_);
  modulus_.Multiply(value.data(), value.data(), given.data());
  modulus_.ExportLimbs(value.data(), value.data());

  TLimbs mod_p, mod_q;
  TMontgomeryModulus::SecretPowers(key.P, PowerModPrime(key.P, key.ExponentP, value, mod_p), key.Q,
                                   PowerModPrime(key.Q, key.ExponentQ, value, mod_q));
  RecombineCrt(value.data(), modulus_, key.P, mod_p, key.Q, mod_q, key.InverseOfQ.Limbs());
  modulus_.Multiply(value.data(), value.data(), unblind.data());

  // A result that is right modulo only one of the primes would give that prime away.
  modulus_.PublicPower(other.data(), value.data(), exponent_);
  TLimb differs = 0;
  for (size_t i = 0; i < size; ++i) differs |= other[i] ^ given[i];
  MarkAsPublic(&differs, sizeof(differs));
  RequireSound(differs == 0);
  modulus_.ExportLimbs(value.data(), value.data());
  return LimbsToBytes(value, Size());
}

TBytes TRsaKey::SignBlock(const std::optional<TBytes>& block) const {
  if (!block) throw EScError(seInvalidInputArgs);
  return ToBytes(PrivateOperation(*block).value());
}

std::optional<TBytes> TRsaKey::Pkcs1Block(TByteView digest, TScHashAlgorithm hash) const {
  const TBytes content = hash == haNone ? ToBytes(digest) : DigestInfo(digest, hash);
  if (content.size() + kPkcs1Overhead > Size()) return std::nullopt;
  TBytes block(Size());
  const TByteSpan padding = FramePkcs1(block, kSignatureType, content);
  std::fill(padding.begin(), padding.end(), 0xFF);
  return block;
}

TBytes TRsaKey::SignPkcs1(TByteView digest, TScHashAlgorithm hash) const {
  return SignBlock(Pkcs1Block(digest, hash));
}

bool TRsaKey::VerifyPkcs1(TByteView digest, TScHashAlgorithm hash, TByteView signature) const {
  const auto block = PublicOperation(signature);
  return block && block == Pkcs1Block(digest, hash);
}

std::optional<TBytes> TRsaKey::PssBlock(TByteView digest, TScHashAlgorithm hash,
                                        TScHashAlgorithm mask_hash, TByteView salt) const {
  const auto hasher = CipherFactory::CreateHash(hash);
  hasher->Update(std::array<uint8_t, 8>{});
  hasher->Update(digest);
  const TBytes seed = hasher->ComputeHash(salt);
  if (seed.size() + salt.size() + kPssOverhead > PssSize()) return std::nullopt;

  TBytes block(Size() - seed.size() - salt.size() - kPssOverhead);
  block.push_back(kPssSaltMark);
  Append(block, salt);
  const TByteSpan masked = TByteSpan(block).subspan(Size() - PssSize());
  ApplyMask(masked, seed, mask_hash);
  masked[0] &= 0xFF >> (8 * PssSize() + 1 - static_cast<size_t>(BitCount()));
  Append(block, seed);
  block.push_back(kPssTrailer);
  return block;
}

TBytes TRsaKey::SignPss(TByteView digest, TScHashAlgorithm hash, const TScPSSParams& params) const {
  if (params.SaltLength > Size()) throw EScError(seInvalidInputArgs);
  return SignBlock(
      PssBlock(digest, hash, params.MaskGenHashAlgorithm, RandomBytes(params.SaltLength)));
}

bool TRsaKey::VerifyPss(TByteView digest, TScHashAlgorithm hash, const TScPSSParams& params,
                        TByteView signature) const {
  const auto block = PublicOperation(signature);
  if (!block || params.SaltLength > Size() ||
      digest.size() + params.SaltLength + kPssOverhead > PssSize()) {
    return false;
  }
  // Takes out only the salt, then builds the block again and compares all of it.
  const TByteView encoded = TByteView(*block).last(PssSize());
  TBytes data = ToBytes(encoded.first(encoded.size() - digest.size() - 1));
  ApplyMask(data, encoded.subspan(data.size(), digest.size()), params.MaskGenHashAlgorithm);
  return block == PssBlock(digest, hash, params.MaskGenHashAlgorithm,
                           TByteView(data).last(params.SaltLength));
}

TBytes TRsaKey::Encrypt(TByteView message) const {
  if (message.size() + kPkcs1Overhead > Size()) throw EScError(seInvalidInputArgs);
  TSecretBytes block(Size());
  const TByteSpan padding = FramePkcs1(block, kEncryptionType, message);
  FillRandom(padding);
  for (uint8_t& byte : padding) {
    while (byte == 0) FillRandom({&byte, 1});
  }
  return PublicOperation(block).value();
}

TSecretBytes TRsaKey::Decrypt(TByteView ciphertext) const {
  const auto block = PrivateOperation(ciphertext);
  TLimb found = block ? MessageLengthPlusOne(*block) : 0;
  // Whether the padding holds, and the length of the message, are what this call tells.
  MarkAsPublic(&found, sizeof(found));
  if (found == 0) throw EScError(seIPCorruptData);
  return ToSecret(TByteView(*block).last(found - 1));
}

TSecretBytes TRsaKey::DecryptOrSubstitute(TByteView ciphertext, TByteView substitute) const {
  TSecretBytes result = ToSecret(substitute);
  const auto block = PrivateOperation(ciphertext);
  if (!block || result.size() + kPkcs1Overhead > Size()) return result;

  const TLimb good = ZeroMask(MessageLengthPlusOne(*block) ^ (result.size() + 1));
  const TByteView message = TByteView(*block).last(result.size());
  for (size_t i = 0; i < result.size(); ++i) {
    result[i] ^= static_cast<uint8_t>((result[i] ^ message[i]) & good);
  }
  return result;
}

}  // namespace xelvantis
