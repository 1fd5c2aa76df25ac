// Certificates, keys and signatures, in DER or PEM.

#include "security/pki/certificates/certificate.h"

namespace {

using namespace xelvantis;

void ReadCertificate(TByteView data) {
  TScCertificate certificate;
  certificate.ImportFrom(data);
  TScCertificateStatusSet status;
  certificate.VerifyCertificate(certificate, status);
}

void ReadKey(TByteView data) {
  TScKey key;
  key.ImportFrom(data);
  key.VerifySign({}, data, haSHA2_256, pmPSS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto read : {ReadCertificate, ReadKey}) {
    try {
      read({data, size});
    } catch (const EScError&) {
      // Refusing is the right answer to most inputs.
    }
  }
  return 0;
}
