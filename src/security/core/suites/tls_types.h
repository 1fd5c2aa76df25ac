/*
 * Numbers the protocol versions, curve domain types, key exchange groups, signature schemes and
 * cipher suites that a TLS handshake deals in. The values are not wire codes: protocols are
 * members of a set, and the others serve as indexes into the tables of cipher_suites.cpp.
 * Inserting, removing or moving an indexed enumerator therefore calls for the same change in its
 * table.
 */
#pragma once

#include <cstdint>

#include "runtime/enum_set.h"

// What TLS peers negotiate. TCipherSuites has the wire codes, in tables that follow these orders.
namespace xelvantis {

enum TScSSLProtocol { spSsl3, spTls1, spTls11, spTls12, spTls13 };
using TScSSLProtocols = TEnumSet<TScSSLProtocol>;

enum TScECurveDomainType { ecdtExplicitPrime, ecdtExplicitChar2, ecdtNamedCurve };

// The curves in the order of TScECName, then the finite-field groups of RFC 7919.
enum TScKExNamedGroupType {
  // Curve numbers are cast straight to TScECName, so a change of order here must be made there
  // too.
  kex_x25519,
  kex_secp160r1,
  kex_secp160r2,
  kex_secp160k1,
  kex_secp192r1,
  kex_secp192k1,
  kex_secp224r1,
  kex_secp224k1,
  kex_secp256r1,
  kex_secp256k1,
  kex_secp384r1,
  kex_secp521r1,
  kex_sect163r1,
  kex_sect163r2,
  kex_sect163k1,
  kex_sect193r1,
  kex_sect193r2,
  kex_sect233r1,
  kex_sect233k1,
  kex_sect239k1,
  kex_sect283r1,
  kex_sect283k1,
  kex_sect409r1,
  kex_sect409k1,
  kex_sect571r1,
  kex_sect571k1,
  // IsCurve takes everything below this value for a curve, so a new curve belongs before it and a
  // new finite-field group after it.
  kex_ffDHE2048,
  kex_ffDHE3072,
  kex_ffDHE4096,
  kex_ffDHE6144,
  kex_ffDHE8192,
};

enum TScSSLSignatureScheme : uint8_t {
  ssRSA_PKCS1_SHA256,
  ssRSA_PKCS1_SHA384,
  ssRSA_PKCS1_SHA512,
  ssECDSA_SECP256r1_SHA256,
  ssECDSA_SECP384r1_SHA384,
  ssECDSA_SECP521r1_SHA512,
  ssRSA_PSS_RSAE_SHA256,
  ssRSA_PSS_RSAE_SHA384,
  ssRSA_PSS_RSAE_SHA512,
  ssRSA_PSS_PSS_SHA256,
  ssRSA_PSS_PSS_SHA384,
  ssRSA_PSS_PSS_SHA512,
  ssEd25519,
  ssRSA_PKCS1_SHA1,
  ssECDSA_SHA1,
  // Lies outside the code table, so SignatureSchemeToCode raises an error for it; 255 still fits
  // the uint8_t type.
  ssNone = 255,
};

enum TScSSLCipherAlgorithm {
  caNone,
  caAnon_RC4_128_MD5,
  caAnon_3DES_168_CBC_SHA,
  caAnon_AES_128_CBC_SHA,
  caAnon_AES_256_CBC_SHA,
  caAnon_AES_128_CBC_SHA256,
  caAnon_AES_256_CBC_SHA256,
  caRSA_RC4_128_MD5,
  caRSA_RC4_128_SHA,
  caRSA_DES_56_CBC_SHA,
  caRSA_3DES_168_CBC_SHA,
  caRSA_AES_128_CBC_SHA,
  caRSA_AES_256_CBC_SHA,
  caRSA_AES_128_CBC_SHA256,
  caRSA_AES_256_CBC_SHA256,
  caRSA_AES_128_GCM_SHA256,
  caRSA_AES_256_GCM_SHA384,
  caDHE_RSA_DES_56_CBC_SHA,
  caDHE_RSA_3DES_168_CBC_SHA,
  caDHE_RSA_AES_128_CBC_SHA,
  caDHE_RSA_AES_256_CBC_SHA,
  caDHE_RSA_AES_128_CBC_SHA256,
  caDHE_RSA_AES_256_CBC_SHA256,
  caDHE_RSA_AES_128_GCM_SHA256,
  caDHE_RSA_AES_256_GCM_SHA384,
  caDHE_RSA_CHACHA20_POLY1305_SHA256,
  caECDHE_RSA_RC4_128_SHA,
  caECDHE_RSA_3DES_168_CBC_SHA,
  caECDHE_RSA_AES_128_CBC_SHA,
  caECDHE_RSA_AES_256_CBC_SHA,
  caECDHE_RSA_AES_128_CBC_SHA256,
  caECDHE_RSA_AES_256_CBC_SHA384,
  caECDHE_RSA_AES_128_GCM_SHA256,
  caECDHE_RSA_AES_256_GCM_SHA384,
  caECDHE_RSA_CHACHA20_POLY1305_SHA256,
  caECDHE_ECDSA_RC4_128_SHA,
  caECDHE_ECDSA_3DES_168_CBC_SHA,
  caECDHE_ECDSA_AES_128_CBC_SHA,
  caECDHE_ECDSA_AES_256_CBC_SHA,
  caECDHE_ECDSA_AES_128_CBC_SHA256,
  caECDHE_ECDSA_AES_256_CBC_SHA384,
  caECDHE_ECDSA_AES_128_GCM_SHA256,
  caECDHE_ECDSA_AES_256_GCM_SHA384,
  caECDHE_ECDSA_CHACHA20_POLY1305_SHA256,
  // The TLS 1.3 suites name no key exchange or signature, which that version negotiates apart.
  caAES_128_GCM_SHA256,
  caAES_256_GCM_SHA384,
  caCHACHA20_POLY1305_SHA256,
};

}  // namespace xelvantis
