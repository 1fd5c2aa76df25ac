/*
 * Checks that a forked process can still make what the library builds on first use, even if the
 * fork happens while a thread of the parent is building it. Each row of kFirstUses pairs a name
 * with a function that returns true on success, and the whole list goes to
 * ExpectForksServeFirstUses. The signing rows verify their own signatures, so a badly built table
 * shows up as false.
 */
#include <gtest/gtest.h>

#include "crypto/cpu.h"
#include "crypto/random/system_random.h"
#include "foundation/lexer/lexeme_list.h"
#include "runtime/text/collation.h"
#include "runtime/text/unicode.h"
#include "security/core/curve25519/curve25519.h"
#include "security/core/curves/ec_cryptography.h"
#include "security/core/curves/named_curves.h"
#include "security/core/support/otp_words.h"
#include "support/first_use_forks.h"

namespace xelvantis {
namespace {

bool SignOn(TScECName name, bool wide = true) {
  // Comes before the curve is created and used, so that the first use already takes the path that
  // the row names.
  AllowCpuFeatures(wide);
  const auto curve = CreateCurve(name);
  TScECData key;
  curve->GenerateKeyPair(key, nullptr);
  const TBytes hash(32, 7);
  return curve->Verify(hash, curve->Sign(hash, key.PrivateKey, *key.PublicPoint), *key.PublicPoint);
}

bool SignWithEd25519() {
  const T32Bytes seed{1, 2, 3};
  const T32Bytes public_key = Ed25519PublicKey(seed);
  return Ed25519Verify({}, Ed25519Sign({}, seed, public_key), public_key);
}

// Random bytes have no expected value, so returning at all is the check.
bool DrawRandomBytes() {
  TBytes drawn(16);
  RandomSource().Random(drawn);
  return true;
}

// Each of what the library makes on its first use in a process and keeps.
const test::TFirstUseRow kFirstUses[] = {
    {"P-256 on the wide path", [] { return SignOn(secp256r1); }},
    {"P-256 on the portable path", [] { return SignOn(secp256r1, /*wide=*/false); }},
    {"P-384", [] { return SignOn(secp384r1); }},
    {"P-521", [] { return SignOn(secp521r1); }},
    {"Ed25519", SignWithEd25519},
    {"the processor's features", [] { return UseCpuFeature(cfAes) || !UseCpuFeature(cfAes); }},
    {"the system's random source", DrawRandomBytes},
    {"the words of one-time passwords", [] { return OtpWords().size() == 2048; }},
    {"the collation", [] { return CompareStrIgnoreCase("été", "ÉTÉ") == 0; }},
    {"the case tables", [] { return UnicodeUpperCase("été") == "ÉTÉ"; }},
    {"the SQL keywords", [] { return SQLKeywordLexems().FindLexem("select") >= 0; }},
};

// The child's own first use must finish, whatever the thread was doing.
TEST(FirstUse, ServesTheForksOfAProcessMakingItsTables) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
