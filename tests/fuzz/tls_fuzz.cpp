// What a TLS peer sends. The first byte chooses who reads the rest: a client, a server, or the
// readers of the TLS 1.3 messages that a fuzzer could never encrypt.

#include "security/tls/connection/secure_connection.h"
#include "security/tls/protocol/protocol_service.h"
#include "support/paths.h"

namespace {

using namespace xelvantis;

// Everything is enabled and nothing verified, so that an input gets as far as it can.
TScSecurityOptions PermissiveOptions() {
  const auto seeds = test::SourceDir() / "tests/fuzz/seeds/der";
  auto certificate = std::make_shared<TScCertificate>();
  certificate->ImportFromFile(seeds / "p256-certificate.der");
  TScKey key;
  key.ImportFromFile(seeds / "p256-throwaway-key.der");
  certificate->AttachPrivateKey(key);

  TScSecurityOptions options;
  options.Protocols = {spSsl3, spTls1, spTls11, spTls12, spTls13};
  options.CipherSuites.clear();
  for (int suite = caAnon_RC4_128_MD5; suite <= caCHACHA20_POLY1305_SHA256; ++suite) {
    options.CipherSuites.push_back(static_cast<TScSSLCipherAlgorithm>(suite));
  }
  options.Certificates = {certificate};
  options.TrustServerCertificate = true;
  options.SessionTicketCount = 1;
  return options;
}

void RunHandshake(const TScSecurityOptions& options, TMessageReader& input) {
  TSecureConnection connection;
  connection.SetSecurityOptions(options);
  connection.OnSendDataToTarget = [](TByteView) {};
  connection.OnReceiveDataFromSource = [&](TByteSpan buffer) {
    const TByteView bytes = input.ReadBytes(std::min(input.RestCount(), buffer.size()));
    CopyBytes(bytes, buffer.data());
    return std::ssize(bytes);
  };
  connection.SetIsSecure(true);
  connection.Connect();
}

void ReadTls13Message(const TScSecurityOptions& options, TMessageReader& input) {
  THandshakeState state{options, false};
  state.Session.CipherAlgorithm = caAES_128_GCM_SHA256;
  const auto service = THandshakeProtocolService::Create(spTls13, state);
  switch (input.ReadInt8()) {
    case htCertificate: service->ReadCertificateList(input); break;
    case htCertificateRequest: service->ReadCertificateRequest(input); break;
    case htNewSessionTicket: service->ReadNewSessionTicket(input); break;
    case htCertificateVerify:
      service->VerifyCertificateVerify(input, options.Certificates[0]->GetKey());
      break;
    default: TTLSHelloExtensions::Parse(input, ebEncryptedExtensions);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TScSecurityOptions options = PermissiveOptions();
  try {
    TMessageReader input({data, size}, "input");
    const uint8_t mode = input.ReadInt8() % 4;
    options.IsServer = mode != 0;
    options.RequestClientCertificate = mode == 2;
    mode == 3 ? ReadTls13Message(options, input) : RunHandshake(options, input);
  } catch (const EScError&) {
    // No input can finish a handshake, so refusing is always the right answer.
  }
  return 0;
}
