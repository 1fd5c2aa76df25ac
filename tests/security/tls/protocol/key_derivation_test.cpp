#include "security/tls/protocol/key_derivation.h"

#include <gmock/gmock.h>

#include "crypto/hash/sha.h"
#include "runtime/text/text.h"
#include "security/core/fails_with.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

// Whole handshakes with other implementations show the rest; these are the sizes that they miss.
TEST(KeyDerivation, StreamsReadInPiecesAgreeWithOpenSsl) {
  const TBytes secret = Pattern(33);
  const auto expect = [&](TDeriveBytes&& stream, const std::string& kdf,
                          const std::string& digest) {
    const TSecretBytes head = stream.GetBytes(7);
    const bool hkdf = kdf == "HKDF";
    std::vector<std::string> command = {"kdf", "-binary", "-keylen", "207"};
    for (const std::string& option :
         {"digest:" + digest, (hkdf ? "hexkey:" : "hexsecret:") + ToHex(secret),
          std::string(hkdf ? "info:seed" : "seed:labelseed"), std::string("mode:EXPAND_ONLY")}) {
      if (hkdf || !option.starts_with("mode")) command.insert(command.end(), {"-kdfopt", option});
    }
    command.push_back(kdf);
    EXPECT_EQ(ToHex(Concatenate(head, stream.GetBytes(200))), ToHex(AsBytes(OpenSsl(command))));
  };
  const TByteView seed = AsBytes("seed");
  expect(TPseudoRandomDeriveBytes1(secret, "label", seed), "TLS1-PRF", "MD5-SHA1");
  expect(TPseudoRandomDeriveBytes12(secret, "label", seed, haSHA1), "TLS1-PRF", "SHA256");
  expect(TPseudoRandomDeriveBytes12(secret, "label", seed, haSHA2_384), "TLS1-PRF", "SHA384");
  expect(THMACDeriveKeyBytes(HashClassOf<THash_SHA2_256>, secret, seed), "HKDF", "SHA256");
}

TEST(KeyDerivation, FiniteStreamsEndInsteadOfRepeating) {
  TSsl3DeriveBytes ssl3(Pattern(48), Pattern(64));
  ssl3.GetBytes(416);
  EXPECT_FAILS_WITH(ssl3.GetBytes(1), seSsl3PseudoRandomError);
  THMACDeriveKeyBytes hkdf(HashClassOf<THash_SHA2_256>, Pattern(32), {});
  hkdf.GetBytes(255 * 32);
  EXPECT_FAILS_WITH(hkdf.GetBytes(1), seInvalidInputArgs);
}

}  // namespace
}  // namespace xelvantis::test
