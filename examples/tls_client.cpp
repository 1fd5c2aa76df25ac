// Sends each line of its input to a TLS server and prints what comes back for it.

#include <iostream>

#include "load_chain.h"
#include "security/core/suites/cipher_suites.h"
#include "security/tls/connection/ssl_client.h"

using namespace xelvantis;

int main(int argc, char** argv) try {
  // The count includes the program's name. A certificate and its key come as a pair, so 5 is
  // refused.
  if (argc != 4 && argc != 6) {
    std::cerr << "usage: example-tls_client HOST PORT CA.pem [CERTIFICATE.pem KEY.pem]\n";
    return 2;
  }
  TScSSLClientOptions options;
  options.Storage = std::make_shared<TScStorage>();
  options.Storage->ImportCertificatesFromFile(argv[3], "root");
  // The import makes names from the prefix and a number, so this is the first certificate of the
  // file.
  options.CACertificateName = "root0";
  if (argc == 6) {
    // Copies the leaf with its key out of a vector that is gone after this statement.
    TScCertificate own = *LoadChain(argv[4], argv[5])[0];
    // One assignment names both the option and the certificate, so that the two agree.
    own.SetName(options.ClientCertificateName = "own");
    options.Storage->Certificates().Add(std::move(own));
  }

  TScSSLClient client;
  client.HostName = argv[1];
  client.Port = std::stoi(argv[2]);
  client.AssignOptions(options);
  client.Connect();
  // The handshake needs the open connection, and the session read below comes from the handshake.
  client.SetIsSecure(true);
  const TScSSLSessionInfo session = client.GetSessionInfo().value();
  std::cerr << session.PeerCertificate->GetSubject() << ", "
            << TCipherSuites::CipherAlgorithmToName(session.CipherAlgorithm) << '\n';

  TBytes buffer(16384);
  for (std::string line; std::getline(std::cin, line);) {
    client.Write(AsBytes(line + '\n'));
    std::cout << AsText(TByteView(buffer).first(client.ReadNoWait(buffer))) << std::flush;
  }
} catch (const std::exception& error) {
  std::cerr << error.what() << '\n';
  return 1;
}
