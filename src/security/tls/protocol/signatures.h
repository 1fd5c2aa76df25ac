#pragma once

#include <optional>

#include "security/pki/keys/key.h"
#include "security/tls/wire/extensions.h"

// Handshake signatures from TLS 1.2 on, which name their scheme.
namespace xelvantis {

// Whether such a key may sign with the scheme. TLS 1.3 ties ECDSA schemes to their curves and
// allows neither PKCS #1 v1.5 nor SHA-1.
bool SchemeFitsKey(TScSSLSignatureScheme scheme, const TScKey& key, TScSSLProtocol protocol);
bool UsesSha1(TScSSLSignatureScheme scheme);

// The first of the peer's schemes that fits the key and does not use SHA-1; failing that, with
// `allow_sha1`, the first that fits and does.
std::optional<TScSSLSignatureScheme> ChooseScheme(const TScSSLSignatureSchemes& schemes,
                                                  const TScKey& key, TScSSLProtocol protocol,
                                                  bool allow_sha1);

// Appends the scheme's code and the signature of `content`.
void WriteSignature(THandshakeMessage& message, TScSSLSignatureScheme scheme, const TScKey& key,
                    TByteView content);

// A scheme and a signature, as a peer sent them.
struct TPeerSignature {
  // Throws EScAlertError for an unknown scheme or an empty signature.
  static TPeerSignature Read(TMessageReader& message);
  // Whether the scheme uses SHA-1 and is one for this kind of key. A scheme of another kind of key
  // is a forgery before it is a weak one, and Verify calls it so.
  bool IsSha1For(const TScKey& key) const;
  // Throws decrypt_error unless `key` signed `content`, with `misfit` as its code when the scheme
  // is not one for that key.
  void Verify(const TScKey& key, TScSSLProtocol protocol, TByteView content,
              TScErrorCode misfit) const;

  TScSSLSignatureScheme Scheme;
  TByteView Value;
};

}  // namespace xelvantis
