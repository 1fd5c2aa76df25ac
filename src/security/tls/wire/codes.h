#pragma once

#include <cstdint>
#include <optional>

#include "security/core/suites/tls_types.h"

namespace xelvantis {

enum TScContentType : uint8_t {
  ctUnknown = 0,
  ctChangeCipherSpec = 20,
  ctAlert = 21,
  ctHandshake = 22,
  ctApplicationData = 23,
  ctHeartBeat = 24,
};

enum TScHandshakeType : uint8_t {
  htHelloRequest = 0,
  htClientHello = 1,
  htServerHello = 2,
  htNewSessionTicket = 4,
  htEndOfEarlyData = 5,
  htEncryptedExtensions = 8,
  htCertificate = 11,
  htServerKeyExchange = 12,
  htCertificateRequest = 13,
  htServerHelloDone = 14,
  htCertificateVerify = 15,
  htClientKeyExchange = 16,
  htFinished = 20,
  htKeyUpdate = 24,
  htMessageHash = 254,
  // States of a handshake. No message has these types, whatever a peer sends.
  htChangeCipherSpec = 204,
  htNothing = 255,
};

struct TScLayersHelper {
  // ctUnknown and htNothing for a code that means nothing.
  static TScContentType ToContentType(uint8_t code);
  static TScHandshakeType ToHandshakeType(uint8_t code);
  // The name of a message, such as "ServerHello".
  static const char* HandshakeTypeName(TScHandshakeType type);
};

struct TScSSLVersionHelper {
  // The version as records and the legacy fields of the hellos carry it: TLS 1.3 poses as 1.2.
  static uint16_t ToLegacyCode(TScSSLProtocol protocol);
  // At most TLS 1.2. Anything older than SSL 3.0 is a protocol_version alert.
  static TScSSLProtocol FromLegacyCode(uint16_t code);

  // The version as supported_versions carries it.
  static uint16_t ToCode(TScSSLProtocol protocol);
  static std::optional<TScSSLProtocol> FromCode(uint16_t code);

  // Both raise seNotAgreeOnProtocol, as a protocol_version alert, when the set has none.
  static TScSSLProtocol Lowest(TScSSLProtocols protocols);
  static TScSSLProtocol Highest(TScSSLProtocols protocols, TScSSLProtocol limit = spTls13);
};

}  // namespace xelvantis
