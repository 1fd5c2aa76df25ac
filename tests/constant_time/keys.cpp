// RSA signing and decryption. The key marks its private numbers secret as it reads them, and the
// code marks the blinding factors that it draws. Signing runs at 2048 and 3072 bits, whose primes
// are powered by kernels of their own size.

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

void SignWith(const std::string& pem) {
  const TScKey key = Import(pem);
  for (const TScPaddingMode padding : {pmPKCS1, pmPSS}) {
    const TBytes signature = key.SignHash(SampleBytes(32, 2), haSHA2_256, padding);
    MarkPublic(signature);
  }
}

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis;
  using namespace xelvantis::test;
  TCertificateFactory factory;
  const std::string pem = ReadFile(factory.GenerateKey("RSA:2048"));
  const std::string pem_3072 = ReadFile(factory.GenerateKey("RSA:3072"));
  const TBytes message = SampleBytes(48);
  const TBytes ciphertext = Import(pem).Encrypt(message, pmPKCS2);
  return CheckConstantTime({
      {"RSA-2048 signing", [&] { SignWith(pem); }},
      {"RSA-3072 signing", [&] { SignWith(pem_3072); }},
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
