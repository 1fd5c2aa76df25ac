// Agrees on a secret and signs a message. Given certificate files, from the leaf to a root that you
// trust, it also checks their chain.

#include <iostream>

#include "security/pki/certificates/certificate.h"

using namespace xelvantis;

namespace {

bool AgreeOnSecret() {
  TScKey alice, bob;
  alice.GenerateEC(x25519);
  bob.GenerateEC(x25519);
  // Each side joins its own private key with the other's public point, and Diffie-Hellman gives
  // both the same secret. The comparison takes a time that does not tell where the bytes differ.
  return ConstantTimeEquals(alice.SharedSecret(bob.EncodePublicPoint()),
                            bob.SharedSecret(alice.EncodePublicPoint()));
}

bool SignAndVerify() {
  TScKey key;
  key.GenerateEC(secp256r1);
  const TByteView message = AsBytes("Ship on Monday");
  // ECDSA has no padding, hence pmNone. The hash must be the same in both calls, or the signature
  // does not match.
  return key.VerifySign(message, key.Sign(message, haSHA2_256, pmNone), haSHA2_256, pmNone);
}

bool IsSoundChain(std::span<char*> files) {
  TScCertificates chain;
  for (const char* file : files) {
    auto certificate = std::make_shared<TScCertificate>();
    certificate->ImportFromFile(file);
    std::cout << certificate->GetSubject() << ", issued by " << certificate->GetIssuer() << '\n';
    chain.push_back(certificate);
  }
  TScCertificateStatusSet problems;
  // Findings are collected in `problems`, so a chain passes when the set stays empty.
  TScCertificateChain::VerifyChain(chain, problems);
  return problems == TScCertificateStatusSet();
}

}  // namespace

int main(int argc, char** argv) try {
  // The span leaves out the program's name. Without files the chain check is skipped.
  const bool good =
      AgreeOnSecret() && SignAndVerify() && (argc < 2 || IsSoundChain({argv + 1, argv + argc}));
  std::cout << (good ? "All is well" : "A check failed") << '\n';
  return good ? 0 : 1;
} catch (const Exception& error) {
  std::cerr << error.what() << '\n';
  return 1;
}
