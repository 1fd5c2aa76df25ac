// Every cipher and mode against its published vectors.

#include "crypto/vectors.h"

#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/byte_utils.h"
#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cipher/chacha/poly1305.h"
#include "crypto/cipher/legacy/blowfish.h"
#include "crypto/cipher/legacy/cast128.h"
#include "crypto/cipher/legacy/des.h"
#include "crypto/cipher/legacy/rc2.h"
#include "crypto/cipher/legacy/rc4.h"
#include "crypto/cpu.h"
#include "crypto/error.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

// The files name the same things in several ways.
TBytes AnyOf(const TVector& vector, std::initializer_list<const char*> names) {
  TBytes joined;
  for (const char* name : names) {
    if (vector.Has(name)) Append(joined, vector.Bytes(name));
  }
  return joined;
}

void CheckVector(TSymmetricAlgorithm& cipher, const TVector& vector) {
  const auto start = [&] {
    cipher.SetKey(AnyOf(vector, {"key", "keys", "key1", "key2", "key3"}));
    TBytes iv = AnyOf(vector, {"iv", "nonce"});
    // Newer releases of the ChaCha20 file split counter and nonce 64/64. Below 2^32 blocks that is
    // the 32/96 split of this cipher, whose nonce then begins with the counter's zero high word.
    if (vector.Has("initial_block_counter") && iv.size() == 8) iv.insert(iv.begin(), 4, 0);
    cipher.SetIV(iv);
    TBytes skipped(vector.Has("offset") ? vector.Number("offset") : 0);
    if (vector.Has("initial_block_counter"))
      skipped.resize(64 * vector.Number("initial_block_counter"));
    cipher.Encode(skipped);
  };
  TBytes data = vector.Bytes("plaintext"), expected = vector.Bytes("ciphertext");
  // A file that pads the last block has no vector for it here.
  if (expected.size() != data.size()) {
    data.resize(data.size() / cipher.BlockSize() * cipher.BlockSize());
    expected.resize(data.size());
  }
  const TBytes plain = data;
  start();
  cipher.Encode(data);
  EXPECT_EQ(data, expected);
  start();
  cipher.Decode(data);
  EXPECT_EQ(data, plain);
}

// Nonces of more than a block are refused (see Modes.GcmTakesEveryNonceLengthAsOpenSslDoes). A
// tag is checked only whole, so a shorter one never opens a message; those cases still show the
// encryption and the start of the tag.
void CheckAeadVector(TSymmetricAlgorithm& cipher, const TVector& vector) {
  const TBytes nonce = AnyOf(vector, {"iv", "nonce"}), tag = vector.Bytes("tag");
  if (nonce.size() > 16) return;
  cipher.SetKey(vector.Bytes("key"));
  cipher.SetIV(nonce);
  cipher.SetAAD(AnyOf(vector, {"aad", "ad"}));
  cipher.SetTag(tag);

  const TBytes sealed = AnyOf(vector, {"ct", "ciphertext"});
  TBytes data = sealed;
  const bool forged = vector.Has("fail") || vector.Has("result");
  if (forged || tag.size() != TSymmetricAlgorithm::kTagSize) {
    EXPECT_THROW(cipher.Decode(data), EScError);
    if (forged) return;
    data = AnyOf(vector, {"pt", "plaintext", "in"});
    cipher.Encode(data);
    EXPECT_EQ(data, sealed);
    EXPECT_EQ(ToBytes(TByteView(cipher.GetTag()).first(tag.size())), tag);
    return;
  }
  cipher.Decode(data);
  EXPECT_EQ(data, AnyOf(vector, {"pt", "plaintext", "in"}));
  cipher.Encode(data);
  EXPECT_EQ(data, sealed);
  EXPECT_EQ(ToBytes(cipher.GetTag()), tag);
}

struct TVectorSet {
  const char* Name;
  TCipherClass Class;
  TCipherMode Mode;
  const char* Files;
  TVectorKeys Keys;
};

class CipherVectors : public testing::TestWithParam<TVectorSet> {};

TEST_P(CipherVectors, MatchInBothDirections) {
  const auto cipher = GetParam().Class();
  cipher->SetMode(GetParam().Mode);
  ForEachVector(
      std::string("ciphers/") + GetParam().Files, GetParam().Keys, [&](const TVector& vector) {
        OnEveryAesPath(
            [&] { (cipher->GetMode() == cmGCM ? CheckAeadVector : CheckVector)(*cipher, vector); });
      });
}

const TVectorKeys kBlockKeys = {{"count", "key", "plaintext", "ciphertext"}};
const TVectorKeys kChainKeys = {{"count", "key", "iv", "plaintext", "ciphertext"}};
const TVectorKeys kTripleKeys = {{"count", "key1", "key2", "key3", "plaintext", "ciphertext"}};

const TVectorSet kVectorSets[] = {
    {"AesEcb", CipherClassOf<TCipher_Rijndael>, cmECB, "AES/ECB/*", kBlockKeys},
    {"AesCbc", CipherClassOf<TCipher_Rijndael>, cmCBC, "AES/CBC/*", kChainKeys},
    {"AesCtr", CipherClassOf<TCipher_Rijndael>, cmCTR, "AES/CTR/*", kChainKeys},
    {"AesGcm",
     CipherClassOf<TCipher_Rijndael>,
     cmGCM,
     "AES/GCM/*",
     {{"count", "key", "iv", "aad", "ct", "tag"}, {"pt", "fail"}}},
    {"DesEcb",
     CipherClassOf<TCipher_1DES>,
     cmECB,
     "3DES/ECB/TECB[ipsv]*",
     {{"count", "keys", "plaintext", "ciphertext"}}},
    {"TripleDesEcb", CipherClassOf<TCipher_3DES>, cmECB, "3DES/ECB/TECBMMT*", kTripleKeys},
    {"TripleDesCbc",
     CipherClassOf<TCipher_3DES>,
     cmCBC,
     "3DES/CBC/TCBCMMT*",
     {{"count", "key1", "key2", "key3", "iv", "plaintext", "ciphertext"}}},
    {"BlowfishEcb", CipherClassOf<TCipher_Blowfish>, cmECB, "Blowfish/bf-ecb.txt", kBlockKeys},
    {"BlowfishCbc", CipherClassOf<TCipher_Blowfish>, cmCBC, "Blowfish/bf-cbc.txt", kChainKeys},
    {"Cast128Ecb", CipherClassOf<TCipher_Cast128>, cmECB, "CAST5/cast5-ecb.txt", kBlockKeys},
    {"Cast128Cbc", CipherClassOf<TCipher_Cast128>, cmCBC, "CAST5/cast5-cbc.txt", kChainKeys},
    {"Cast128Ctr", CipherClassOf<TCipher_Cast128>, cmCTR, "CAST5/cast5-ctr.txt", kChainKeys},
    {"Rc4",
     CipherClassOf<TCipher_RC4>,
     cmECB,
     "ARC4/rfc-6229-*",
     {{"count", "key", "offset", "plaintext", "ciphertext"}}},
    {"ChaCha20",
     CipherClassOf<TCipher_Chacha20Poly1305>,
     cmCTR,
     // The other files are of the variant with a 64-bit counter, which is not this cipher.
     "ChaCha20/rfc7539.txt",
     {{"count", "key", "nonce", "initial_block_counter", "plaintext", "ciphertext"}}},
    // Two files that name the same things differently.
    {"ChaCha20Poly1305",
     CipherClassOf<TCipher_Chacha20Poly1305>,
     cmGCM,
     "ChaCha20Poly1305/*",
     {{"count", "key", "tag"},
      {"nonce", "in", "ad", "ct", "iv", "aad", "plaintext", "ciphertext", "result"}}},
};

INSTANTIATE_TEST_SUITE_P(Published, CipherVectors, testing::ValuesIn(kVectorSets),
                         [](const auto& info) { return info.param.Name; });

TEST(Poly1305, MatchesPublishedVectors) {
  ForEachVector("poly1305/*", {{"count", "key", "msg", "tag"}}, [](const TVector& vector) {
    TPoly1305 authenticator(Load<TPoly1305::TKey>(vector.Bytes("key").data()));
    EXPECT_EQ(ToBytes(authenticator.Finish(vector.Bytes("msg"))), vector.Bytes("tag"));
  });
}

// The vector path keeps limbs with little headroom: all-ones keys and messages fill them most.
// From 4 KiB on it runs two sums, over an odd or an even number of groups of four blocks.
TEST(Poly1305, GivesTheSameTagsOnBothPathsForExtremeInputs) {
  const TBytes ones(9000, 0xff), zeros(9000, 0), sample = SampleBytes(9000);
  for (const TBytes* key : {&ones, &sample}) {
    for (const TBytes* message : {&ones, &zeros, &sample}) {
      for (const size_t size : {256U, 320U, 1072U, 4111U, 4175U, 8999U}) {
        const TByteView data = TByteView(*message).first(size);
        const auto tag = [&] {
          TPoly1305 authenticator(Load<TPoly1305::TKey>(key->data()));
          authenticator.UpdatePadded(data.first(size / 3));
          authenticator.UpdatePadded(data.subspan(size / 3));
          return authenticator.Finish(data);
        };
        const auto fast = tag();
        AllowCpuFeatures(false);
        const auto portable = tag();
        AllowCpuFeatures(true);
        ASSERT_EQ(fast, portable) << size;
      }
    }
  }
}

TEST(Rc2, MatchesRfc2268AndTakesEachKeysOwnLengthByDefault) {
  const struct {
    size_t EffectiveBits;
    const char *Key, *Plain, *Sealed;
  } cases[] = {
      {63, "0000000000000000", "0000000000000000", "ebb773f993278eff"},
      {64, "88", "0000000000000000", "61a8a244adacccf0"},
      {0, "3000000000000000", "1000000000000001", "30649edf9be7d2c2"},
      {0, "88bca90e90875a7f0f79c384627bafb2", "0000000000000000", "2269552ab0f85ca6"},
  };
  TCipher_RC2 cipher;
  cipher.SetMode(cmECB);
  for (const auto& c : cases) {
    cipher.EffectiveKeyBits = c.EffectiveBits;
    CheckVector(cipher, {{{"key", c.Key}, {"plaintext", c.Plain}, {"ciphertext", c.Sealed}}});
    EXPECT_EQ(cipher.EffectiveKeyBits, c.EffectiveBits);
  }
}

// The hash of "U*U" is $2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW; below, its
// salt and result are in the standard Base64 alphabet.
TEST(BlowfishLE, ExpansionStepsBuildBcrypt) {
  const TBytes key = {'U', '*', 'U', 0}, salt = TBase64::Decode("EEEEEEEEEEEEEEEEEEEEEA");
  TCipher_BlowfishLE cipher;
  cipher.SetMode(cmECB);
  for (const size_t salt_size : {0, 3})
    EXPECT_RAISES(cipher.ExpandState(key, TBytes(salt_size)), Exception,
                  "Invalid Initialization Vector");
  cipher.ExpandState(key, salt);
  for (int i = 0; i < 1 << 5; ++i) {
    cipher.Expand0State(key);
    cipher.Expand0State(salt);
  }
  auto words = Load<std::array<uint32_t, 6>>("OrpheanBeholderScryDoubt");
  const TByteSpan text(reinterpret_cast<uint8_t*>(words.data()), sizeof(words));
  SwapWords32(words, words);
  for (int i = 0; i < 64; ++i) cipher.Encode(text);
  SwapWords32(words, words);
  EXPECT_EQ(TBase64::Encode(text.first(23)), "G7aRQ/mo0wTI0j2ZqwSad6aOLMx0QgY=");
}

}  // namespace
}  // namespace xelvantis::test
