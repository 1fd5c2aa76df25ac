/*
 * Converts between wire codes and the enums for content types, handshake messages and protocol
 * versions. Unknown message codes turn into a marker value, whereas a bad version comes back
 * empty, as TLS 1.2 or as an alert, depending on the function. The version functions rest on
 * TScSSLProtocol counting up from 0 for SSL 3.0, in the order of kProtocols.
 */
#include "security/tls/wire/codes.h"

#include <algorithm>

#include "security/tls/wire/alerts.h"

namespace xelvantis {
namespace {

constexpr uint16_t kSsl3Code = 0x0300;
constexpr TScSSLProtocol kProtocols[] = {spSsl3, spTls1, spTls11, spTls12, spTls13};

// Leaves out 204 and 255, so a peer that sends 204 gets htNothing and not the internal state
// htChangeCipherSpec.
constexpr TScHandshakeType kMessageTypes[] = {
    htHelloRequest,       htClientHello,         htServerHello,       htNewSessionTicket,
    htEndOfEarlyData,     htEncryptedExtensions, htCertificate,       htServerKeyExchange,
    htCertificateRequest, htServerHelloDone,     htCertificateVerify, htClientKeyExchange,
    htFinished,           htKeyUpdate,           htMessageHash};

}  // namespace

TScContentType TScLayersHelper::ToContentType(uint8_t code) {
  // The known codes, 20 to 24, have no gap, so a range check is enough.
  const bool known = code >= ctChangeCipherSpec && code <= ctHeartBeat;
  return known ? static_cast<TScContentType>(code) : ctUnknown;
}

TScHandshakeType TScLayersHelper::ToHandshakeType(uint8_t code) {
  const auto* type = std::ranges::find(kMessageTypes, code);
  return type != std::end(kMessageTypes) ? *type : htNothing;
}

const char* TScLayersHelper::HandshakeTypeName(TScHandshakeType type) {
  switch (type) {
    case htHelloRequest: return "HelloRequest";
    case htClientHello: return "ClientHello";
    case htServerHello: return "ServerHello";
    case htNewSessionTicket: return "NewSessionTicket";
    case htEndOfEarlyData: return "EndOfEarlyData";
    case htEncryptedExtensions: return "EncryptedExtensions";
    case htCertificate: return "Certificate";
    case htServerKeyExchange: return "ServerKeyExchange";
    case htCertificateRequest: return "CertificateRequest";
    case htServerHelloDone: return "ServerHelloDone";
    case htCertificateVerify: return "CertificateVerify";
    case htClientKeyExchange: return "ClientKeyExchange";
    case htFinished: return "Finished";
    case htKeyUpdate: return "KeyUpdate";
    case htMessageHash: return "message_hash";
    case htChangeCipherSpec: return "ChangeCipherSpec";
    case htNothing: break;
  }
  // Reached for htNothing and for values outside the enum.
  return "handshake message";
}

uint16_t TScSSLVersionHelper::ToLegacyCode(TScSSLProtocol protocol) {
  return ToCode(std::min(protocol, spTls12));
}

TScSSLProtocol TScSSLVersionHelper::FromLegacyCode(uint16_t code) {
  AlertUnless(code >= kSsl3Code, adProtocolVersion, seNotAgreeOnProtocol);
  // 0x0304 gives TLS 1.3 and is cut to 1.2; 0x0399 is unknown and counts as 1.2 too, so a newer
  // peer is not turned away here.
  return std::min(FromCode(code).value_or(spTls12), spTls12);
}

uint16_t TScSSLVersionHelper::ToCode(TScSSLProtocol protocol) { return kSsl3Code + protocol; }

std::optional<TScSSLProtocol> TScSSLVersionHelper::FromCode(uint16_t code) {
  // Keeps the index below within 0 to 4: 0x0303 gives 3, which is spTls12.
  if (code < kSsl3Code || code > ToCode(spTls13)) return std::nullopt;
  return kProtocols[code - kSsl3Code];
}

TScSSLProtocol TScSSLVersionHelper::Lowest(TScSSLProtocols protocols) {
  for (const TScSSLProtocol protocol : kProtocols) {
    if (protocols.Has(protocol)) return protocol;
  }
  throw EScAlertError(adProtocolVersion, seNotAgreeOnProtocol);
}

TScSSLProtocol TScSSLVersionHelper::Highest(TScSSLProtocols protocols, TScSSLProtocol limit) {
  // Versions above the limit are passed over even when the set has them. The index is signed so
  // that the loop can end below 0.
  for (int i = limit; i >= 0; --i) {
    if (protocols.Has(kProtocols[i])) return kProtocols[i];
  }
  throw EScAlertError(adProtocolVersion, seNotAgreeOnProtocol);
}

}  // namespace xelvantis
