#pragma once

#include <memory>

#include "security/core/bigint/big_integer.h"
#include "security/core/suites/tls_types.h"
#include "security/pki/keys/key.h"

namespace xelvantis {

// How a suite agrees on its secret.
enum TKeyExchangeKind { kxAnonymous, kxRsa, kxDheRsa, kxEcdheRsa, kxEcdheEcdsa, kxKeyShare };

TKeyExchangeKind KeyExchangeOf(TScSSLCipherAlgorithm suite);
constexpr bool IsEcdhe(TKeyExchangeKind kind) { return kind == kxEcdheRsa || kind == kxEcdheEcdsa; }

// Whether a server with that key can use the suite. None can use an anonymous one.
bool KeyFitsSuite(const TScKey& key, TScSSLCipherAlgorithm suite, TScSSLProtocol protocol);

// The prime of one of the finite-field groups, whose generator is 2.
TBigInteger FfdhePrimeOf(TScKExNamedGroupType group);
inline constexpr int kFfdheGenerator = 2;

// One side of one Diffie-Hellman exchange, on a curve or in a finite field. Values of the peer's
// that are no member of the group, or that force the result, throw illegal_parameter.
class TEphemeralKey {
 public:
  explicit TEphemeralKey(TScKExNamedGroupType group);
  // In a field that the peer chose.
  TEphemeralKey(TBigInteger prime, const TBigInteger& generator);

  // In a field, both are as long as the prime; so must the peer's value be (RFC 8446, section
  // 4.2.8.1).
  const TBytes& PublicValue() const { return public_value_; }
  TSecretBytes SharedSecret(TByteView peer_value) const;
  // Below TLS 1.3 the peer's value of a field may be shorter, and the secret loses its leading
  // zeros.
  TSecretBytes PreMasterSecret(TByteView peer_value) const;

 private:
  TSecretBytes AgreedSecret(TByteView peer_value) const;
  void GenerateInField(const TBigInteger& generator);
  void RequireInField(const TBigInteger& value) const;
  TLimbs Power(const TBigInteger& base) const;
  bool OnCurve() const { return prime_.IsZero(); }

  TScKey curve_key_;
  TBigInteger prime_;
  TLimbs exponent_;  // In a field: a secret of fixed width.
  TBytes public_value_;
};

}  // namespace xelvantis
