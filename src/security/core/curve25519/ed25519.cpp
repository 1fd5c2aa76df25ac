#include <initializer_list>

#include "crypto/error.h"
#include "crypto/hash/sha.h"
#include "crypto/secret_marks.h"
#include "runtime/threads/first_use.h"
#include "security/core/bigint/montgomery.h"
#include "security/core/curve25519/curve25519.h"
#include "security/core/curve25519/edwards.h"

namespace xelvantis {
namespace {

using curve25519::MultiplyBase;
using curve25519::TEdwardsPoint;
using TScalar = std::array<TLimb, 4>;

constexpr size_t kSignatureSize = 2 * sizeof(T32Bytes);

// The group order L = 2^252 + 27742317777372353535851937790883648493.
const TMontgomeryModulus& Order() {
  static constinit TFirstUse<TMontgomeryModulus> order([] {
    return TMontgomeryModulus(
        TBigInteger(TLimbs{0x5812631A5CF5D3ED, 0x14DEF9DEA2F79CD6, 0, TLimb{1} << 60}));
  });
  return order.Get();
}

// a * b + c modulo L, for any a and c and for b in Montgomery form.
TScalar MultiplyAdd(TScalar a, const TScalar& b, TScalar c) {
  static constinit TFirstUse<TScalar> one([] {
    TScalar residue;
    Order().Import(residue.data(), 1);
    return residue;
  });
  Order().Multiply(a.data(), a.data(), b.data());
  Order().Multiply(c.data(), c.data(), one.Get().data());
  Order().Add(a.data(), a.data(), c.data());
  Wipe(c);
  return a;
}

// A SHA-512 value as its two halves.
struct TDigest {
  explicit TDigest(std::initializer_list<TByteView> parts) {
    THash_SHA2_512 hash;
    for (const TByteView part : parts) hash.Update(part);
    const TByteView digest = hash.TransformFinalBlock();
    Low = Load<T32Bytes>(digest.data());
    High = Load<T32Bytes>(digest.data() + Low.size());
  }

  // The whole value, little-endian, modulo L.
  TScalar Reduced() const {
    static constinit TFirstUse<TScalar> high_weight([] {
      TScalar residue;
      Order().Import(residue.data(), TBigInteger(1).ShiftLeft(8 * sizeof(T32Bytes)));
      return residue;
    });
    return MultiplyAdd(Load<TScalar>(High.data()), high_weight.Get(), Load<TScalar>(Low.data()));
  }

  TSecret<T32Bytes> Low;
  TSecret<T32Bytes> High;
};

// The private scalar in the low half and the nonce prefix in the high half.
TDigest ExpandSeed(const T32Bytes& seed) {
  TDigest expanded{seed};
  curve25519::ClampScalar(expanded.Low);
  return expanded;
}

TBigInteger ToInteger(const TScalar& scalar) {
  return TBigInteger(TLimbs(scalar.begin(), scalar.end()));
}

}  // namespace

T32Bytes Ed25519PublicKey(const T32Bytes& seed) {
  return MultiplyBase(ExpandSeed(seed).Low).Encode();
}

TBytes Ed25519Sign(TByteView message, const T32Bytes& seed, const T32Bytes& public_key) {
  const TDigest key = ExpandSeed(seed);
  // The key made from the seed and the signature's R are public, made from secrets.
  const T32Bytes own_key = MultiplyBase(key.Low).Encode();
  MarkAsPublic(own_key.data(), own_key.size());
  if (!ConstantTimeEquals(own_key, public_key)) throw EScError(seInvalidInputArgs);
  TScalar nonce = TDigest{key.High, message}.Reduced();
  const T32Bytes r = MultiplyBase(std::bit_cast<T32Bytes>(nonce)).Encode();
  MarkAsPublic(r.data(), r.size());

  // The challenge is public, so it may take the variable-time way into Montgomery form.
  TScalar challenge = TDigest{r, public_key, message}.Reduced();
  Order().Import(challenge.data(), ToInteger(challenge));
  const TScalar s = MultiplyAdd(Load<TScalar>(key.Low.data()), challenge, nonce);
  Wipe(nonce);

  TBytes signature = ToBytes(r);
  Append(signature, std::bit_cast<T32Bytes>(s));
  return signature;
}

bool Ed25519Verify(TByteView message, TByteView signature, const T32Bytes& public_key) {
  if (signature.size() != kSignatureSize) return false;
  const TByteView r = signature.first(sizeof(T32Bytes));
  const TBigInteger s = ToInteger(Load<TScalar>(&signature[r.size()]));
  const auto point = TEdwardsPoint::Decode(public_key);
  if (!point || s >= Order().Value()) return false;

  const TBigInteger challenge = ToInteger(TDigest{r, public_key, message}.Reduced());
  return ConstantTimeEquals(MultiplyAndAddBase(challenge, point->Negated(), s).Encode(), r);
}

}  // namespace xelvantis
