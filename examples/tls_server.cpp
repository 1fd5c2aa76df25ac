// Echoes what its clients send over TLS, serving one after another on the loopback address. With a
// file of authorities, it admits only clients that have a certificate from one of them.

#include <iostream>

#include "load_chain.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/socket/vio_tcp.h"

using namespace xelvantis;

namespace {

void RequireClientCertificate(TScSecurityOptions& options, const std::string& authority_file) {
  auto authority = std::make_shared<TScCertificate>();
  authority->ImportFromFile(authority_file);
  options.CACertificate = authority;
  options.RequestClientCertificate = true;
  // In TLS a client may answer the request with no certificate. The callback then gets null and
  // adds an error to refuse it; for a certificate that is present, the errors stay as they were
  // found.
  options.OnValidateCertificate = [](const TScCertificate* certificate, const TScCertificates&,
                                     TScCertificateStatusSet& errors) {
    if (certificate == nullptr) errors.Add(csUntrustedRoot);
  };
}

void Serve(std::unique_ptr<TCRVioTcp> accepted, const TScSecurityOptions& options) {
  TSecureSocket socket(std::move(accepted));
  socket.SetSecurityOptions(options);
  // Clients are served in turn, so without a limit a silent one would hold up the rest.
  socket.SetTimeout(60);
  socket.SetIsSecure(true);
  // Read returns 0 at the end of the client's data, which ends the loop. Just the first `count`
  // bytes go back, as the rest may be left from an earlier read.
  TBytes buffer(16384);
  while (const size_t count = socket.Read(buffer)) socket.Write(TByteView(buffer).first(count));
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: example-tls_server PORT CHAIN.pem KEY.pem [CLIENT_CA.pem]\n";
    return 2;
  }
  TScSecurityOptions options;
  options.IsServer = true;
  options.Certificates = LoadChain(argv[2], argv[3]);
  options.SessionTicketCount = 1;
  if (argc == 5) RequireClientCertificate(options, argv[4]);

  TCRVioTcp listener;
  listener.SetReceiveTimeout(0);
  listener.SetBindAddress("127.0.0.1");
  listener.SetBindPort(std::stoi(argv[1]));
  listener.BindToListen();
  // Clients that connect while another is served wait in this queue.
  listener.Listen(16);
  for (;;) {
    auto accepted = listener.CreateAcceptedVio(listener.Accept());
    // A failed handshake or a broken connection costs one client and the loop goes on. Errors of
    // Accept lie outside this block and end the program.
    try {
      Serve(std::move(accepted), options);
    } catch (const Exception& error) {
      std::cerr << error.what() << '\n';
    }
  }
} catch (const std::exception& error) {
  std::cerr << error.what() << '\n';
  return 1;
}
