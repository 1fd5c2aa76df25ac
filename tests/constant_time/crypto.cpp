// The symmetric primitives with their keys and messages secret: AES-GCM, -CBC and -CTR, ChaCha20
// and Poly1305, SHA-1, the SHA-2 hashes and HMAC, and the comparison of tags.

#include <algorithm>

#include "crypto/byte_utils.h"
#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cipher/chacha/poly1305.h"
#include "crypto/constant_time.h"
#include "crypto/cpu.h"
#include "crypto/hash/hmac.h"
#include "crypto/hash/sha.h"
#include "crypto/vectors.h"
#include "runtime/scope_exit.h"

namespace xelvantis::test {
namespace {

// Short, odd and long enough for every path of the block and vector loops.
constexpr size_t kSizes[] = {1, 63, 64, 255, 1000, 4096 + 17};

void SealEach(TSymmetricAlgorithm&& cipher, size_t key_size) {
  TBytes key = SampleBytes(key_size);
  MarkSecret(key);
  cipher.SetMode(cmGCM);
  cipher.SetKey(key);
  for (const size_t size : kSizes) {
    TBytes data = SampleBytes(size, 2);
    MarkSecret(data);
    cipher.SetIV(SampleBytes(12, 3));
    cipher.SetAAD(SampleBytes(size % 29, 4));
    cipher.Encode(data);
    const auto tag = cipher.GetTag();
    MarkPublic(tag);
  }
}

// Both directions of CBC, and CTR from an IV whose last four bytes wrap within the longer messages.
void ChainEach(TCipherMode mode, size_t key_size) {
  TCipher_Rijndael cipher;
  TBytes key = SampleBytes(key_size);
  MarkSecret(key);
  cipher.SetMode(mode);
  cipher.SetKey(key);
  for (const size_t size : kSizes) {
    TBytes data = SampleBytes(size, 2);
    MarkSecret(data);
    TBytes iv = SampleBytes(16, 3);
    std::fill(iv.begin() + 12, iv.end(), 0xff);
    cipher.SetIV(iv);
    cipher.Encode(data);
    cipher.SetIV(iv);
    cipher.Decode(data);
    MarkPublic(data);
  }
}

// Each message in one piece, and after a 13-byte header, as a record's MAC takes it.
void HashEach(THashAlgorithm&& hash) {
  for (const size_t size : kSizes) {
    TBytes message = SampleBytes(size);
    MarkSecret(message);
    TBytes digest = hash.ComputeHash(message);
    MarkPublic(digest);
    TBytes header = SampleBytes(13, 5);
    MarkSecret(header);
    hash.Update(header);
    digest = hash.ComputeHash(message);
    MarkPublic(digest);
  }
}

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis;
  using namespace xelvantis::test;
  return CheckConstantTime({
      {"ChaCha20-Poly1305", [] { SealEach(TCipher_Chacha20Poly1305(), 32); }},
      // Without the processor's instructions AES and GHash look their tables up by secret bytes.
      {"AES-128-GCM", [] { SealEach(TCipher_Rijndael(), 16); }, false},
      {"AES-256-GCM", [] { SealEach(TCipher_Rijndael(), 32); }, false},
      {"AES-256-GCM without AVX2",
       [] {
         AllowVector(false);
         const TScopeExit restore([] { AllowVector(true); });
         SealEach(TCipher_Rijndael(), 32);
       },
       false},
      {"AES-128-CBC", [] { ChainEach(cmCBC, 16); }, false},
      {"AES-256-CBC", [] { ChainEach(cmCBC, 32); }, false},
      {"AES-192-CTR", [] { ChainEach(cmCTR, 24); }, false},
      {"Poly1305",
       [] {
         for (const size_t size : kSizes) {
           auto key = Load<TPoly1305::TKey>(SampleBytes(32).data());
           TBytes message = SampleBytes(size, 2);
           MarkSecret(key);
           MarkSecret(message);
           TPoly1305 authenticator(key);
           authenticator.UpdatePadded(message);
           auto tag = authenticator.Finish(message);
           MarkPublic(tag);
         }
       }},
      {"SHA-1", [] { HashEach(THash_SHA1()); }},
      {"SHA-256", [] { HashEach(THash_SHA2_256()); }},
      {"SHA-512", [] { HashEach(THash_SHA2_512()); }},
      {"SHA-384", [] { HashEach(THash_SHA2_384()); }},
      {"HMAC-SHA-512",
       [] {
         TBytes key = SampleBytes(64);
         MarkSecret(key);
         HashEach(THMAC(HashClassOf<THash_SHA2_512>, key));
       }},
      {"HMAC-SHA-256",
       [] {
         TBytes key = SampleBytes(32);
         MarkSecret(key);
         HashEach(THMAC(HashClassOf<THash_SHA2_256>, key));
       }},
      {"ConstantTimeCompare",
       [] {
         TBytes a = SampleBytes(16), b = a;
         b[7] ^= 1;
         MarkSecret(a);
         MarkSecret(b);
         int differs = ConstantTimeCompare(a, b);
         MarkPublic(&differs, sizeof differs);
       }},
  });
}
