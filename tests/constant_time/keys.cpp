// RSA signing and decryption. The key marks its private numbers secret as it reads them, and the
// code marks the blinding factors that it draws.

#include "crypto/constant_time.h"
#include "crypto/vectors.h"
#include "security/pki/certificate_factory.h"
#include "security/pki/keys/key.h"

namespace xelvantis::test {
namespace {

TScKey Import(const std::string& pem) {
  TScKey key;
  key.ImportFrom(AsBytes(pem));
  return key;
}

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis;
  using namespace xelvantis::test;
  TCertificateFactory factory;
  const std::string pem = ReadFile(factory.GenerateKey("RSA"));
  const TBytes message = SampleBytes(48);
  const TBytes ciphertext = Import(pem).Encrypt(message, pmPKCS2);
  return CheckConstantTime({
      {"RSA signing",
       [&] {
         const TScKey key = Import(pem);
         for (const TScPaddingMode padding : {pmPKCS1, pmPSS}) {
           const TBytes signature = key.SignHash(SampleBytes(32, 2), haSHA2_256, padding);
           MarkPublic(signature);
         }
       }},
      {"RSA decryption",
       [&] {
         const TScKey key = Import(pem);
         TSecretBytes plaintext = key.Decrypt(ciphertext, pmPKCS2);
         MarkPublic(plaintext);
         // Good and bad padding alike, as a TLS server meets them.
         TBytes damaged = ciphertext;
         damaged.back() ^= 1;
         for (const TBytes& data : {ciphertext, damaged}) {
           plaintext = key.DecryptOrSubstitute(data, SampleBytes(48, 3));
           MarkPublic(plaintext);
         }
       }},
  });
}
