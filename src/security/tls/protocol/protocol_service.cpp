/*
 * Writes and reads the handshake messages whose layout the protocol versions have in common,
 * working on one shared THandshakeState. Create picks the class for a version, and the calls to
 * the Extras methods mark where a message can carry further fields. The write and read methods
 * come in pairs that must keep the same field order. Signatures here are made either over a joined
 * MD5 and SHA-1 digest or, in WriteSchemeSignature, with a scheme chosen from the peer's list.
 */
#include "security/tls/protocol/protocol_service.h"

#include <algorithm>

#include "crypto/hash/md5_sha1.h"
#include "security/core/utils/environment.h"
#include "security/tls/protocol/session_tickets.h"
#include "security/tls/protocol/signatures.h"
#include "security/tls/protocol/tls13_protocol.h"
#include "security/tls/protocol/tls_protocols.h"

namespace xelvantis {
namespace {

constexpr uint8_t kCertificateTypes[] = {1, 64};  // rsa_sign, ecdsa_sign
// A server cannot make a session grow without end.
constexpr size_t kMaxTickets = 16;

// Of a digest by MD5 and SHA-1, RSA signs all and ECDSA the second part (RFC 4492, section 5.4).
TByteView SignedPart(const TScKey& key, TByteView digest) {
  // The digest is 36 bytes, 16 of MD5 and then 20 of SHA-1: RSA gets all 36 and ECDSA the last 20.
  // A digest shorter than 20 bytes must not come here.
  return key.GetKeyType() == ktECDSA ? digest.last(THash_SHA1::HashSize) : digest;
}

// RSA-PSS and Ed25519 keys are left out, as they sign only under a named scheme.
bool SignsWithoutScheme(const TScKey& key) {
  return key.GetKeyType() == ktRSA || key.GetKeyType() == ktECDSA;
}

void WriteMd5Sha1Signature(THandshakeMessage& message, const TScKey& key, TByteView digest) {
  AlertUnless(SignsWithoutScheme(key), adUnsupportedCertificate, seCannotSignData);
  message.WriteBuf16(key.SignHash(SignedPart(key, digest), haNone, pmPKCS1));
}

void VerifyMd5Sha1Signature(TMessageReader& message, const TScKey& key, TByteView digest) {
  const TByteView signature = message.ReadBuf16(0, TMessageReader::kMax16);
  // The key type is tested first, so a key of another type never reaches the verification. It ends
  // in the same alert as a wrong signature.
  AlertUnless(SignsWithoutScheme(key) &&
                  key.VerifyHashSign(SignedPart(key, digest), signature, haNone, pmPKCS1),
              adDecryptError, seHashVerificationNotCorrespond);
}

// Runs a decoder of DER, whose failure is the peer's fault.
void DecodeOrAlert(const auto& decode) {
  try {
    decode();
  } catch (const EScError&) {
    // Only EScError becomes decode_error; exceptions of unrelated types pass through.
    throw EScAlertError(adDecodeError, seInvalidMessage);
  }
}

}  // namespace

std::unique_ptr<THandshakeProtocolService> THandshakeProtocolService::Create(
    TScSSLProtocol protocol, THandshakeState& state) {
  switch (protocol) {
    case spSsl3: return std::make_unique<TSsl3HandshakeProtocol>(state);
    case spTls1: return std::make_unique<TTls10HandshakeProtocol>(state);
    case spTls11: return std::make_unique<TTls11HandshakeProtocol>(state);
    case spTls12: return std::make_unique<TTls12HandshakeProtocol>(state);
    case spTls13: return std::make_unique<TTls13HandshakeProtocol>(state);
  }
  // Reached by a value that matches no case. Without a default label, the compiler can warn when a
  // new enumerator has no case.
  throw EScError(seUnknownProtocolVersion);
}

TBytes THandshakeProtocolService::WriteFinished(THandshakeMessage& message) {
  TBytes verify_data = ComputeVerifyData(state_.IsServer);
  message.WriteBytes(verify_data);
  return verify_data;
}

TBytes THandshakeProtocolService::VerifyFinished(TMessageReader& message) {
  // The flag says whose data to compute, so it is the reverse of the one in WriteFinished: a
  // server computes here what the client should have sent.
  TBytes expected = ComputeVerifyData(!state_.IsServer);
  // The length is settled first, so the comparison below gets two views of equal size.
  message.Require(message.RestCount() == expected.size());
  // Wrong verify_data MUST end the connection with decrypt_error (RFC 8446, section 4.4.4; RFC
  // 5246, section 7.4.9).
  AlertUnless(ConstantTimeEquals(message.ReadRest(), expected), adDecryptError,
              seHashVerificationNotCorrespond);
  return expected;
}

void THandshakeProtocolService::WriteCertificateList(THandshakeMessage& message,
                                                     const TScCertificates& certificates) const {
  message.WriteVector24([&] {
    for (const TScCertificatePtr& certificate : certificates) {
      message.WriteBuf24(certificate->GetRawData());
      // The extras follow each certificate inside the vector. ReadCertificateExtras has to consume
      // exactly these bytes, or the next certificate's length would be read from the wrong place.
      WriteCertificateExtras(message);
    }
  });
}

TScCertificates THandshakeProtocolService::ReadCertificateList(TMessageReader& message) const {
  TScCertificates certificates;
  // An empty list is accepted and gives an empty result, but an entry within it must have at least
  // one byte.
  for (TMessageReader list = message.ReadVector24(0, TMessageReader::kMax24); !list.AtEnd();) {
    auto certificate = std::make_shared<TScCertificate>();
    const TByteView der = list.ReadBuf24(1, TMessageReader::kMax24);
    DecodeOrAlert([&] { certificate->ImportFromDer(der); });
    // The name is the place in the list, taken before the certificate is added: the first is "0",
    // the next "1".
    certificate->SetName(std::to_string(certificates.size()));
    certificates.push_back(std::move(certificate));
    ReadCertificateExtras(list);
  }
  return certificates;
}

void THandshakeProtocolService::WriteCertificateRequest(THandshakeMessage& message) const {
  message.WriteBuf8(kCertificateTypes);
  WriteCertificateRequestExtras(message);
  message.WriteVector16([&] {
    for (const TScDistinguishedName& name : state_.Options.CertificateAuthorities) {
      message.WriteBuf16(name.Encode());
    }
  });
}

std::optional<TScDistinguishedNameList> THandshakeProtocolService::ReadCertificateRequest(
    TMessageReader& message) {
  const TBytes types = ToBytes(message.ReadBuf8(0, TMessageReader::kMax8));
  ReadCertificateRequestExtras(message);
  TScDistinguishedNameList names;
  // Some servers leave the list of authorities out, or end it with an empty name.
  TMessageReader list =
      message.AtEnd() ? message.Within({}) : message.ReadVector16(0, TMessageReader::kMax16);
  while (!list.AtEnd()) {
    const TByteView name = list.ReadBuf16(0, TMessageReader::kMax16);
    // Whatever follows an empty name in the list is ignored.
    if (name.empty()) break;
    DecodeOrAlert([&] { names.emplace_back().Decode(name); });
  }
  // Tested last, so a malformed message is refused even when no type suits. No value means that no
  // offered type can be used, while an empty list means only that no authority was named. Types
  // {2, 64} share 64 and give the names; {2} gives no value.
  if (std::ranges::find_first_of(types, kCertificateTypes) == types.end()) return std::nullopt;
  return names;
}

void THandshakeProtocolService::WriteCertificateVerify(THandshakeMessage& message,
                                                       const TScKey& key) const {
  // The transcript hash must be the joined MD5 and SHA-1 digest here, since SignedPart cuts it by
  // position.
  WriteMd5Sha1Signature(message, key, GetTranscriptHash());
}

void THandshakeProtocolService::VerifyCertificateVerify(TMessageReader& message,
                                                        const TScKey& key) const {
  VerifyMd5Sha1Signature(message, key, GetTranscriptHash());
}

void THandshakeProtocolService::WriteKeyExchangeSignature(THandshakeMessage& message,
                                                          const TScKey& key) const {
  // The body so far is what gets signed, so the parameters must be complete, and nothing else
  // written, before this call.
  const TSecretBytes content = KeyExchangeContent(message.Body());
  WriteMd5Sha1Signature(message, key, TMD5SHA1CryptoServiceProvider().ComputeHash(content));
}

void THandshakeProtocolService::VerifyKeyExchangeSignature(TMessageReader& message,
                                                           const TScKey& key) const {
  // Covers what has been read up to now, so this must run right after the parameters are read.
  // Reading the signature first would add it to the content.
  const TSecretBytes content = KeyExchangeContent(message.Consumed());
  VerifyMd5Sha1Signature(message, key, TMD5SHA1CryptoServiceProvider().ComputeHash(content));
}

TSecretBytes THandshakeProtocolService::KeyExchangeContent(TByteView parameters) const {
  // The client's random comes first on both sides, whichever side is running, so signer and
  // verifier build the same bytes.
  return Concatenate(Concatenate(state_.ClientRandom, state_.ServerRandom), parameters);
}

void THandshakeProtocolService::WriteSchemeSignature(THandshakeMessage& message, const TScKey& key,
                                                     TByteView content) const {
  // Only a server can let SHA-1 through, and only by its option; a client passes false whatever
  // the option says.
  const bool allow_sha1 = state_.IsServer && state_.Options.AllowSha1Signatures;
  const auto scheme = ChooseScheme(state_.PeerSchemes, key, GetProtocol(), allow_sha1);
  // Finding no scheme ends the handshake on either side, but with a different alert for each.
  // After this the scheme is known to have a value.
  if (state_.IsServer) {
    AlertUnless(scheme.has_value(), adHandshakeFailure,
                seCertificateNotCorrespondToRequiredSignatureAlgorithms);
  } else {
    AlertUnless(scheme.has_value(), adUnsupportedCertificate,
                seCertificateNotCorrespondToCertificateRequest);
  }
  WriteSignature(message, *scheme, key, content);
}

void THandshakeProtocolService::WriteNewSessionTicket(THandshakeMessage& message) {
  const TScNewSessionTicket ticket = CreateTicket(state_.Options, state_.Session, GetUtcUnixTime());
  message.WriteInt32(ticket.Lifetime);
  WriteTicket(message, ticket);
}

void THandshakeProtocolService::ReadNewSessionTicket(TMessageReader& message) {
  TScNewSessionTicket ticket;
  // The message carries a lifetime but no time of issue, so the ticket's age is counted from its
  // arrival.
  ticket.CreationTime = GetUtcUnixTime();
  ticket.Lifetime = message.ReadInt32();
  ReadTicket(message, ticket);
  if (ticket.Ticket.empty()) return;  // The server has changed its mind.

  auto& tickets = state_.Session.Tickets;
  // Tickets are kept in order of arrival, so the oldest goes first: the 17th pushes out the 1st.
  if (tickets.size() >= kMaxTickets) tickets.erase(tickets.begin());
  tickets.push_back(std::move(ticket));
}

void THandshakeProtocolService::WriteTicket(THandshakeMessage& message,
                                            const TScNewSessionTicket& ticket) const {
  message.WriteBuf16(ticket.Ticket);
}

void THandshakeProtocolService::ReadTicket(TMessageReader& message,
                                           TScNewSessionTicket& ticket) const {
  // A length of 0 must stay allowed, because ReadNewSessionTicket takes an empty ticket as a valid
  // message and stores nothing.
  ticket.Ticket = ToBytes(message.ReadBuf16(0, TMessageReader::kMax16));  // RFC 5077, 3.3.
}

}  // namespace xelvantis
