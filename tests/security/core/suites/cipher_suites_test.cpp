/*
 * Checks the static lookups that turn cipher suites, signature schemes, groups and curves into
 * names, codes and OIDs, and back. Some of them throw an EScError on an unknown value while others
 * return a none value, and the tests fix which does which.
 */
#include "security/core/suites/cipher_suites.h"

#include "security/core/fails_with.h"

namespace xelvantis {
namespace {

TEST(CipherSuites, AreFoundByLooseNames) {
  // Letter case, dashes and the TLS prefix make no difference, but a doubled WITH, as tried below,
  // is still refused.
  EXPECT_EQ(TCipherSuites::NameToCipherAlgorithm("tls-rsa-with-aes-128-cbc-sha"),
            caRSA_AES_128_CBC_SHA);
  EXPECT_EQ(TCipherSuites::NameToCipherAlgorithm("NONE"), caNone);
  EXPECT_EQ(TCipherSuites::CipherAlgorithmToName(caECDHE_RSA_RC4_128_SHA),
            "ECDHE_RSA_RC4_128_CBC_SHA");
  EXPECT_FAILS_WITH(TCipherSuites::NameToCipherAlgorithm("RSA_WITH_WITH_RC4_128_SHA"),
                    seInvalidCipherAlgorithm);
  TBytes one_byte(1);
  EXPECT_FAILS_WITH(TCipherSuites::WriteCipherCode(caNone, one_byte), seInvalidInputArgs);
}

TEST(CipherSuites, MapSchemesGroupsAndCurves) {
  EXPECT_EQ(TCipherSuites::CodeToSignatureScheme(0x0807), ssEd25519);
  // An unknown code gives ssNone without an error, yet turning ssNone back into a code throws.
  EXPECT_EQ(TCipherSuites::CodeToSignatureScheme(0x0808), ssNone);
  EXPECT_EQ(TCipherSuites::NamedGroupToCurve(TCipherSuites::CodeToNamedGroup(23)), secp256r1);
  // 256 is a finite field group, which FindNamedGroup accepts and CodeToNamedGroup refuses.
  EXPECT_EQ(TCipherSuites::FindNamedGroup(256), kex_ffDHE2048);
  EXPECT_FAILS_WITH(TCipherSuites::CodeToNamedGroup(256), seInvalidEllipticCurveName);
  EXPECT_EQ(TCipherSuites::SignatureSchemeToCode(ssRSA_PSS_PSS_SHA384), 0x080A);
  EXPECT_FAILS_WITH(TCipherSuites::SignatureSchemeToCode(ssNone),
                    seInvalidSignatureSchemeAlgorithm);
  EXPECT_EQ(TCipherSuites::NamedGroupToCode(kex_sect571k1), 13);
  EXPECT_EQ(TCipherSuites::CurveDomainTypeToCode(ecdtNamedCurve), 3);
  EXPECT_EQ(TCipherSuites::CurveToOID(secp384r1), "1.3.132.0.34");
  EXPECT_EQ(TCipherSuites::SSHNameToCurve("NISTP256"), secp256r1);
  // A dotted OID is accepted here in place of an SSH name.
  EXPECT_EQ(TCipherSuites::SSHNameToCurve("1.3.132.0.10"), secp256k1);
  EXPECT_EQ(TCipherSuites::CurveToSSHName(TCipherSuites::OIDToCurve("1.3.132.0.38")), "nistt571");
  EXPECT_FAILS_WITH(TCipherSuites::OIDToCurve("1.3.101.112"), seUnknownEllipticCurveId);
}

}  // namespace
}  // namespace xelvantis
