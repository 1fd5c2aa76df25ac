#include "security/pki/keys/key.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "crypto/random/generators.h"

#include "crypto/vectors.h"
#include "runtime/text/text.h"
#include "security/core/curves/named_curves.h"
#include "security/core/fails_with.h"
#include "security/pki/certificate_factory.h"

namespace xelvantis {
namespace {

using test::OpenSsl;
using TArguments = std::vector<std::string>;

const TBytes kMessage = ToBytes("a message to be signed");

TScKey Import(std::string_view data) {
  TScKey key;
  key.ImportFrom(AsBytes(data));
  return key;
}

// A key that `openssl` made, as both sides see it.
struct TKeyPair {
  explicit TKeyPair(const std::string& kind) : File(Factory.GenerateKey(kind)) {
    Private.ImportFromFile(File);
    Public = Import(OpenSsl({"pkey", "-in", File, "-pubout"}));
  }

  // Runs `openssl pkeyutl` with this key. It throws when a verification fails.
  TBytes Run(TArguments arguments, TByteView input, const TArguments& options = {}) {
    arguments.insert(arguments.begin(), {"pkeyutl", "-inkey", File, "-in", Save(input)});
    arguments.insert(arguments.end(), options.begin(), options.end());
    return ToBytes(OpenSsl(arguments));
  }
  std::string Save(TByteView bytes) { return Factory.Save(AsText(bytes)); }

  // The RSA operations without any padding.
  TBytes RawPrivate(TByteView block) {
    return Run({"-decrypt", "-pkeyopt", "rsa_padding_mode:none"}, block);
  }
  TBytes RawPublic(TByteView block) {
    return Run({"-encrypt", "-pkeyopt", "rsa_padding_mode:none"}, block);
  }

  void ExpectSignaturesBothWays(TScHashAlgorithm hash, TScPaddingMode padding,
                                const TArguments& options,
                                const std::optional<TScPSSParams>& pss = {}) {
    TBytes theirs = Run({"-sign"}, kMessage, options);
    // PKCS#1 v1.5 is deterministic: the blinded, windowed power must give OpenSSL's very bytes.
    if (padding == pmPKCS1) {
      EXPECT_EQ(Private.Sign(kMessage, hash, padding), theirs);
    }
    EXPECT_TRUE(Public.VerifySign(kMessage, theirs, hash, padding, pss));
    EXPECT_FALSE(Public.VerifySign(AsBytes("another"), theirs, hash, padding, pss));
    theirs.pop_back();
    EXPECT_FALSE(Public.VerifySign(kMessage, theirs, hash, padding, pss));
    EXPECT_NO_THROW(Run({"-verify", "-sigfile", Save(Private.Sign(kMessage, hash, padding, pss))},
                        kMessage, options));
  }

  test::TCertificateFactory Factory;
  std::string File;
  TScKey Private;
  TScKey Public;
};

// What OpenSSL calls each curve, in the order of TScECName.
const auto kCurveNames = Split(
    "X25519 secp160r1 secp160r2 secp160k1 P-192 secp192k1 secp224r1 secp224k1 P-256 secp256k1 "
    "secp384r1 secp521r1 sect163r1 sect163r2 sect163k1 sect193r1 sect193r2 sect233r1 sect233k1 "
    "sect239k1 sect283r1 sect283k1 sect409r1 sect409k1 sect571r1 sect571k1",
    ' ');

class NamedCurve : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Each, NamedCurve, ::testing::Range<int>(x25519, sect571k1 + 1));

TEST_P(NamedCurve, AgreesAndSignsWithOpenSsl) {
  const auto name = static_cast<TScECName>(GetParam());
  TKeyPair pair{std::string(kCurveNames.at(name))};
  EXPECT_EQ(pair.Public.GetECData().CurveName, name);
  EXPECT_TRUE(pair.Private.SamePublicKey(pair.Public));

  TScKey ours;
  ours.GenerateEC(static_cast<TScKExNamedGroupType>(name));
  const TBytes point = ours.EncodePublicPoint();
  // Our point takes the place of theirs at the end of a SubjectPublicKeyInfo.
  TBytes info = ToBytes(OpenSsl({"pkey", "-in", pair.File, "-pubout", "-outform", "DER"}));
  CopyBytes(point, &info[info.size() - point.size()]);
  const std::string secret = OpenSsl(
      {"pkeyutl", "-derive", "-inkey", pair.File, "-peerform", "DER", "-peerkey", pair.Save(info)});
  EXPECT_EQ(AsText(ours.SharedSecret(pair.Public.EncodePublicPoint())), secret);
  EXPECT_EQ(AsText(pair.Private.SharedSecret(point)), secret);

  if (name != x25519)
    pair.ExpectSignaturesBothWays(haSHA2_512, pmNone, {"-rawin", "-digest", "sha512"});
}

TEST(Key, RefusesAgreementsThatGiveNoSecret) {
  TScKey key;
  key.GenerateEC(x25519);
  EXPECT_FAILS_WITH(key.SharedSecret(TBytes(32)), seInvalidInputArgs);
  EXPECT_FAILS_WITH(key.Sign(kMessage, haNone, pmNone), seInvalidPublicKeyAlgorithm);
  key.GenerateEC(secp256r1);
  EXPECT_FAILS_WITH(key.SharedSecret(TBytes{0}), seInvalidInputArgs);
  EXPECT_FAILS_WITH(key.SharedSecret(TBytes(65, 4)), seWrongECPointFormat);
  EXPECT_FAILS_WITH(key.Encrypt(kMessage, pmPKCS2), seECCannotEncrypt);
  EXPECT_FAILS_WITH(key.GenerateEC(kex_ffDHE2048), seInvalidEllipticCurveName);
}

TEST(Key, SignsWithEd25519) {
  TKeyPair pair("ED25519");
  EXPECT_EQ(pair.Public.GetKeyType(), ktEd25519);
  pair.ExpectSignaturesBothWays(haNone, pmNone, {"-rawin"});
  EXPECT_FAILS_WITH(pair.Private.Sign(kMessage, haSHA2_256, pmNone), seInvalidHashAlgorithm);
  EXPECT_FAILS_WITH(pair.Public.Sign(kMessage, haNone, pmNone), seCannotSignData);
}

TEST(Key, SignsWithRsa) {
  // With 1025 bits a PSS encoding is a byte shorter than the modulus.
  for (const int bits : {1025, 1031, 2048, 3072}) {
    SCOPED_TRACE(bits);
    TKeyPair pair(Format("RSA:%d", bits));
    EXPECT_EQ(pair.Public.GetBitCount(), bits);
    // The primes of 2048 bits are powered on a path of their own where the processor has one, and
    // those of 2048 and 3072 bits by kernels of their own size.
    test::OnBothPaths([&] {
      pair.ExpectSignaturesBothWays(haNone, pmPKCS1, {});
      pair.ExpectSignaturesBothWays(haSHA1, pmPKCS1, {"-rawin", "-digest", "sha1"});
      pair.ExpectSignaturesBothWays(haSHA2_512, pmPKCS1, {"-rawin", "-digest", "sha512"});
      pair.ExpectSignaturesBothWays(haSHA2_384, pmPSS,
                                    {"-rawin", "-digest", "sha384", "-pkeyopt",
                                     "rsa_padding_mode:pss", "-pkeyopt", "rsa_pss_saltlen:digest"});
      pair.ExpectSignaturesBothWays(
          haSHA2_256, pmPSS,
          {"-rawin", "-digest", "sha256", "-pkeyopt", "rsa_padding_mode:pss", "-pkeyopt",
           "rsa_pss_saltlen:0", "-pkeyopt", "rsa_mgf1_md:sha1"},
          TScPSSParams{haSHA1, 0});
    });
  }
}

TEST(Key, RefusesAnRsaSignatureWithAnyFaultInItsBlock) {
  TKeyPair pair("RSA:1024");
  for (const TScPaddingMode padding : {pmPKCS1, pmPSS}) {
    const TBytes good = pair.RawPublic(pair.Private.Sign(kMessage, haSHA2_256, padding));
    EXPECT_TRUE(pair.Public.VerifySign(kMessage, pair.RawPrivate(good), haSHA2_256, padding));
    for (const size_t position : {1, 20, 62, 76, 80, 100, 127}) {
      TBytes block = good;
      block[position] ^= 2;
      EXPECT_FALSE(pair.Public.VerifySign(kMessage, pair.RawPrivate(block), haSHA2_256, padding))
          << position;
    }
    EXPECT_FALSE(pair.Public.VerifySign(kMessage, TBytes(128, 0xFF), haSHA2_256, padding));
  }
  // The key is too short for two SHA-512 lengths.
  EXPECT_FAILS_WITH(pair.Private.Sign(kMessage, haSHA2_512, pmPSS), seInvalidInputArgs);
  EXPECT_FALSE(pair.Public.VerifySign(kMessage, TBytes(128, 1), haSHA2_512, pmPSS));
  EXPECT_FAILS_WITH(pair.Private.Sign(kMessage, haSHA2_256, pmNone), seImproperPaddingMode);
  EXPECT_FAILS_WITH(pair.Private.SignHash(kMessage, haSHA2_256, pmPKCS1), seInvalidHashAlgorithm);
}

TEST(Key, EncryptsWithRsaAndRefusesBadPadding) {
  TKeyPair pair("RSA:1024");
  const TBytes longest(117, 0);
  const TBytes substitute(longest.size(), 9);
  const TBytes ciphertext = pair.Run({"-encrypt"}, longest);
  EXPECT_EQ(ToBytes(pair.Private.Decrypt(ciphertext, pmPKCS2)), longest);
  EXPECT_EQ(ToBytes(pair.Private.DecryptOrSubstitute(ciphertext, substitute)), longest);
  EXPECT_EQ(ToBytes(pair.Private.DecryptOrSubstitute(ciphertext, kMessage)), kMessage);
  EXPECT_EQ(pair.Run({"-decrypt"}, pair.Public.Encrypt(kMessage, pmPKCS2)), kMessage);
  EXPECT_FAILS_WITH(pair.Public.Encrypt(TBytes(118), pmPKCS2), seInvalidInputArgs);
  EXPECT_FAILS_WITH(pair.Public.Decrypt(ciphertext, pmPKCS2), seCannotDecryptData);

  std::vector<TBytes> bad(4, pair.RawPrivate(ciphertext));
  bad[0][0] = 1;
  bad[1][1] = 1;
  bad[2][9] = 0;                                      // Seven bytes of padding.
  std::fill(bad[3].begin() + 2, bad[3].end(), 0x55);  // No end to the padding.
  for (TBytes& block : bad) block = pair.RawPublic(block);
  bad.insert(bad.end(), {TBytes(), TBytes(128, 0xFF)});
  for (const TBytes& data : bad) {
    EXPECT_FAILS_WITH(pair.Private.Decrypt(data, pmPKCS2), seIPCorruptData);
    EXPECT_EQ(ToBytes(pair.Private.DecryptOrSubstitute(data, substitute)), substitute);
  }
}

TEST(Key, LoadsEveryUnencryptedForm) {
  for (const char* kind : {"RSA:1024", "P-384"}) {
    const TKeyPair pair(kind);
    for (const TArguments& form :
         std::vector<TArguments>{{"pkey", "-traditional", "-text"},
                                 {"pkey", "-outform", "DER"},
                                 {"pkcs8", "-topk8", "-nocrypt", "-outform", "DER"}}) {
      TArguments command = form;
      command.insert(command.end(), {"-in", pair.File});
      const TScKey key = Import(OpenSsl(command));
      EXPECT_TRUE(key.GetIsPrivate() && key.SamePublicKey(pair.Public)) << Join(command, " ");
    }
    // An encrypted key of the traditional form and one of PKCS #8; one cipher each, as newer
    // OpenSSL refuses a second.
    for (const TArguments& form :
         std::vector<TArguments>{{"-aes128", "-traditional"}, {"-aes256"}}) {
      TArguments command = {"pkey", "-in", pair.File, "-passout", "pass:secret"};
      command.insert(command.end(), form.begin(), form.end());
      EXPECT_FAILS_WITH(Import(OpenSsl(command)), seUnsupportedKeyEncryption) << Join(command, " ");
    }
  }
  // The curve's parameters come first, in a block of their own.
  EXPECT_TRUE(Import(ReplaceAll(OpenSsl({"ecparam", "-name", "P-256", "-genkey"}), "\n", "\r\n"))
                  .GetIsPrivate());
}

TEST(Key, RecognisesWhatItCannotUse) {
  const TScKey dsa = Import(OpenSsl({"dsaparam", "-genkey", "-noout", "1024"}));
  EXPECT_EQ(dsa.GetAlgorithm(), aaDSA);
  EXPECT_FALSE(dsa.VerifySign(kMessage, kMessage, haSHA1, pmNone));
  EXPECT_FAILS_WITH(dsa.Encrypt(kMessage, pmPKCS2), seDSACannotEncrypt);
  EXPECT_FAILS_WITH(TKeyPair("ED448"), seInvalidPublicKeyAlgorithm);
  EXPECT_FAILS_WITH(TKeyPair("RSA-PSS").Private.Sign(kMessage, haSHA2_256, pmPKCS1),
                    seImproperPaddingMode);
}

TEST(Key, RefusesDamagedFiles) {
  const TKeyPair pair("RSA:1024");
  const std::string pem = test::ReadFile(pair.File);
  for (const std::string& text :
       {std::string("no key"), pem.substr(0, pem.size() - 10), ReplaceAll(pem, "\nMI", "\nM*I"),
        ReplaceAll(pem, "END PRIVATE", "END PUBLIC")}) {
    EXPECT_FAILS_WITH(Import(text), seWrongDataFormat) << text;
  }
  // A wrong last number would make a signature that gives a prime away.
  std::string der = OpenSsl({"pkey", "-in", pair.File, "-outform", "DER"});
  der.back() ^= 1;
  EXPECT_FAILS_WITH(Import(der).Sign(kMessage, haSHA1, pmPKCS1), seBrokenKey);
}

TEST(Key, ServesManyThreads) {
  for (const char* kind : {"RSA:1024", "P-256", "ED25519"}) {
    const TScKey key = TKeyPair(kind).Private;
    std::array<std::jthread, 4> threads;
    for (std::jthread& thread : threads) {
      // Enough signatures among them that RSA draws its blinding factors several times.
      thread = std::jthread([&] {
        for (int i = 0; i < 20; ++i) {
          EXPECT_TRUE(
              key.VerifySign(kMessage, key.Sign(kMessage, haNone, pmPKCS1), haNone, pmPKCS1));
        }
      });
    }
  }
}

// A fork copies only the thread that calls it: a lock that another thread held at that moment would
// stay held in the child for ever. Each child must sign and draw at once, whatever the parent's
// threads were doing, their first uses included.
TEST(Key, ServesTheForksOfAProcessWhoseThreadsSign) {
  constexpr int kForks = 200;
  constexpr unsigned kChildSeconds = 10;
  const TScKey key = TKeyPair("RSA:2048").Private;
  TScRandomLFSR shared;
  shared.Seed(AsBytes("a seed"));
  const auto sign_and_draw = [&] {
    TBytes drawn(4096);  // Long enough that a fork often falls while the generator is locked.
    shared.Random(drawn);
    RandomSource().Random(TByteSpan(drawn).first(64));
    return key.VerifySign(kMessage, key.Sign(kMessage, haNone, pmPKCS1), haNone, pmPKCS1);
  };
  std::vector<pid_t> children;
  {
    std::atomic<bool> stop = false;
    std::array<std::jthread, 3> threads;
    for (std::jthread& thread : threads) {
      thread = std::jthread([&] {
        while (!stop) EXPECT_TRUE(sign_and_draw());
      });
    }
    for (int i = 0; i < kForks; ++i) {
      const pid_t child = fork();
      if (child == -1) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        break;
      }
      if (child == 0) {
        alarm(kChildSeconds);  // A hung child ends by the signal, which the parent sees.
        bool done = false;
        try {
          done = sign_and_draw();
        } catch (...) {
        }
        _exit(done ? 0 : 1);
      }
      children.push_back(child);
      std::this_thread::sleep_for(std::chrono::microseconds(500 + i % 7 * 300));
    }
    stop = true;
  }
  int hung = 0;
  int failed = 0;
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    hung += WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace xelvantis
