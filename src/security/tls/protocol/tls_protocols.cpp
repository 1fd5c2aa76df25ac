/*
 * Derives the master secret, record keys and Finished data for SSL 3.0 to TLS 1.2, and handles the
 * signatures of TLS 1.2. The shared class runs the derivation and asks virtual methods for the
 * pseudo-random stream, the record MAC and the transcript hash; the SSL 3.0 and TLS 1.2 classes
 * replace those pieces. Both randoms and the cipher suite must be known first. ComputeMasterSecret
 * then has to run before CreateKeys or any Finished, which read its result from the session.
 */
#include "security/tls/protocol/tls_protocols.h"

#include "crypto/hash/md5_sha1.h"
#include "crypto/hash/ssl3_mac.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/tls/protocol/signatures.h"

namespace xelvantis {
namespace {

constexpr size_t kVerifyDataSize = 12;

}  // namespace

// With the extended form the secret depends on the transcript at the time of the call, so both
// sides must call this at the same message. Otherwise the seed is the client's random and then the
// server's, the reverse of the order in CreateKeys.
void TTlsCustomHandshakeProtocol::ComputeMasterSecret(TByteView pre_master_secret) {
  const auto stream =
      state_.Session.ExtendedMasterSecret
          ? CreatePseudoRandom(pre_master_secret, "extended master secret", GetTranscriptHash())
          : CreatePseudoRandom(pre_master_secret, "master secret",
                               Concatenate(state_.ClientRandom, state_.ServerRandom));
  state_.Session.MasterSecret = stream->GetBytes(kMasterSecretSize);
}

// Ignores the direction and returns keys for both, as they are cut from one stream. The order of
// the cuts is part of the protocol: with a 20-byte MAC key, 16-byte cipher key and 16-byte IV, the
// client's MAC key is bytes 0 to 19, the server's 20 to 39, the client's cipher key 40 to 55, and
// so on up to 103.
TCipherSuite TTlsCustomHandshakeProtocol::CreateKeys(TKeyDirection) const {
  Require(state_.Session.MasterSecret.size() == kMasterSecretSize);
  const TCipherDefinition& definition = state_.Definition();
  const bool aead = definition.Mode == cmGCM;
  const auto block = CreatePseudoRandom(state_.Session.MasterSecret, "key expansion",
                                        Concatenate(state_.ServerRandom, state_.ClientRandom));
  // Of each kind the block holds the client's value and then the server's.
  const auto take = [&](auto& write, auto& read, const auto& create) {
    // Two separate statements, because each call to create() advances the stream. The client's
    // value lands in `write`, which is right for a client; a server swaps the pair.
    write = create();
    read = create();
    if (state_.IsServer) std::swap(write, read);
  };

  TCipherSuite keys;
  // GCM authenticates records itself, so no MAC keys are cut and the block starts with the cipher
  // keys.
  if (!aead) {
    const size_t size = CipherFactory::GetHashSize(definition.HashAlgorithm);
    take(keys.WriteMac, keys.ReadMac, [&] { return CreateRecordMac(block->GetBytes(size)); });
  }
  take(keys.WriteCipher, keys.ReadCipher, [&] {
    auto cipher = definition.CipherClass();
    cipher->SetMode(definition.Mode);
    cipher->SetKey(block->GetBytes(definition.KeyLength));
    return cipher;
  });
  take(keys.WriteIV, keys.ReadIV, [&] { return block->GetBytes(definition.IVLength); });
  // For other modes the cipher starts from the derived IV. For GCM the IV is just returned in the
  // suite and not set on the cipher.
  if (!aead) {
    keys.WriteCipher->SetIV(keys.WriteIV);
    keys.ReadCipher->SetIV(keys.ReadIV);
  }
  return keys;
}

std::unique_ptr<TDeriveBytes> TTlsCustomHandshakeProtocol::CreatePseudoRandom(
    TByteView secret, std::string_view label, TByteView seed) const {
  return std::make_unique<TPseudoRandomDeriveBytes1>(secret, label, seed);
}

std::unique_ptr<THashAlgorithm> TTlsCustomHandshakeProtocol::CreateRecordMac(TByteView key) const {
  return std::make_unique<THMAC>(CipherFactory::GetHashClass(state_.Definition().HashAlgorithm),
                                 key);
}

std::unique_ptr<THashAlgorithm> TTlsCustomHandshakeProtocol::CreateTranscriptHash() const {
  return std::make_unique<TMD5SHA1CryptoServiceProvider>();
}

// The label differs by sender, so one side's Finished cannot be sent back as the other's.
TBytes TTlsCustomHandshakeProtocol::ComputeVerifyData(bool of_server) {
  const auto stream =
      CreatePseudoRandom(state_.Session.MasterSecret,
                         of_server ? "server finished" : "client finished", GetTranscriptHash());
  return ToBytes(stream->GetBytes(kVerifyDataSize));
}

// SSL 3.0 has no labels, so the label is dropped and just the secret and the seed tell one stream
// from another.
std::unique_ptr<TDeriveBytes> TSsl3HandshakeProtocol::CreatePseudoRandom(TByteView secret,
                                                                         std::string_view,
                                                                         TByteView seed) const {
  return std::make_unique<TSsl3DeriveBytes>(secret, seed);
}

std::unique_ptr<THashAlgorithm> TSsl3HandshakeProtocol::CreateRecordMac(TByteView key) const {
  return std::make_unique<TSsl3RecordMAC>(state_.Definition().HashAlgorithm, key);
}

std::unique_ptr<THashAlgorithm> TSsl3HandshakeProtocol::CreateTranscriptHash() const {
  auto hash = std::make_unique<TMD5SHA1CryptoServiceProvider>();
  hash->IsTLS = false;
  // The master secret goes into the hash, so a transcript hash depends on the secret that the
  // session holds at that moment.
  hash->SetMasterSecret(state_.Session.MasterSecret);
  return hash;
}

TBytes TSsl3HandshakeProtocol::ComputeVerifyData(bool of_server) {
  const auto hash = CreateTranscriptHash();
  // The sender's mark has to enter the same hash after the messages, which is why
  // GetTranscriptHash, already finished, cannot be used here.
  hash->Update(state_.Transcript);
  return hash->ComputeHash(AsBytes(of_server ? "SRVR" : "CLNT"));
}

void TTls12HandshakeProtocol::WriteCertificateVerify(THandshakeMessage& message,
                                                     const TScKey& key) const {
  // Passes the raw transcript, not its hash: the chosen scheme may use another hash than the
  // cipher suite does.
  WriteSchemeSignature(message, key, state_.Transcript);
}

void TTls12HandshakeProtocol::VerifyCertificateVerify(TMessageReader& message,
                                                      const TScKey& key) const {
  const TPeerSignature signature = TPeerSignature::Read(message);
  // Refused before the signature is checked, so even a correct SHA-1 signature fails.
  AlertUnless(!signature.IsSha1For(key), adInsufficientSecurity,
              seCertificateNotCorrespondToRequiredSignatureAlgorithms);
  signature.Verify(key, spTls12, state_.Transcript,
                   seCertificateNotCorrespondToRequiredSignatureAlgorithms);
}

void TTls12HandshakeProtocol::WriteKeyExchangeSignature(THandshakeMessage& message,
                                                        const TScKey& key) const {
  // The body must hold nothing but the parameters at this point, since all of it is signed.
  WriteSchemeSignature(message, key, KeyExchangeContent(message.Body()));
}

void TTls12HandshakeProtocol::VerifyKeyExchangeSignature(TMessageReader& message,
                                                         const TScKey& key) const {
  // Taken before the signature is read, because Consumed() would then include the signature too.
  const TSecretBytes content = KeyExchangeContent(message.Consumed());
  TPeerSignature::Read(message).Verify(key, spTls12, content, seHashVerificationNotCorrespond);
}

std::unique_ptr<TDeriveBytes> TTls12HandshakeProtocol::CreatePseudoRandom(TByteView secret,
                                                                          std::string_view label,
                                                                          TByteView seed) const {
  // Unlike the earlier versions, the stream here depends on the suite's hash, so the suite must be
  // settled before any secret is derived.
  return std::make_unique<TPseudoRandomDeriveBytes12>(secret, label, seed,
                                                      state_.Definition().HashAlgorithm);
}

std::unique_ptr<THashAlgorithm> TTls12HandshakeProtocol::CreateTranscriptHash() const {
  return HandshakeHashClass(state_.Definition().HashAlgorithm)();
}

void TTls12HandshakeProtocol::WriteCertificateRequestExtras(THandshakeMessage& message) const {
  TTLSSignatureAlgorithmsExtension().Write(message, ebCertificateRequest);
}

void TTls12HandshakeProtocol::ReadCertificateRequestExtras(TMessageReader& message) {
  TTLSSignatureAlgorithmsExtension list;
  list.Read(message, ebCertificateRequest);
  // WriteCertificateVerify later picks its scheme from this list, so the request has to be read
  // first.
  state_.PeerSchemes = std::move(list.Schemes);
}

}  // namespace xelvantis
