/*
 * Supplies the suites that a policy starts with, most wanted first: those of TLS 1.3, then ECDHE
 * with ECDSA ahead of RSA for each cipher, and DHE last.
 */
#include "security/tls/options/client_options.h"

namespace xelvantis {

TScSSLCipherAlgorithms DefaultCipherSuites() {
  return {caAES_128_GCM_SHA256,
          caAES_256_GCM_SHA384,
          caCHACHA20_POLY1305_SHA256,
          caECDHE_ECDSA_AES_128_GCM_SHA256,
          caECDHE_RSA_AES_128_GCM_SHA256,
          caECDHE_ECDSA_AES_256_GCM_SHA384,
          caECDHE_RSA_AES_256_GCM_SHA384,
          caECDHE_ECDSA_CHACHA20_POLY1305_SHA256,
          caECDHE_RSA_CHACHA20_POLY1305_SHA256,
          caDHE_RSA_AES_128_GCM_SHA256,
          caDHE_RSA_AES_256_GCM_SHA384,
          caDHE_RSA_CHACHA20_POLY1305_SHA256};
}

}  // namespace xelvantis
