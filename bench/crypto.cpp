// The bulk algorithms of TLS and the older ones beside them against OpenSSL's libcrypto (its legacy
// provider for the old ciphers and MD4): the ciphers on messages of every size from 16 bytes to
// 1 MiB, the MACs on records of up to 16 KiB, and the hashes on 16 KiB, as TLS's records hold at
// most. Before it is timed, each cipher's and MAC's output is checked against the peer's, so that
// both sides do the same work.

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cipher/chacha/poly1305.h"
#include "crypto/cipher/legacy/blowfish.h"
#include "crypto/cipher/legacy/cast128.h"
#include "crypto/cipher/legacy/des.h"
#include "crypto/cipher/legacy/rc2.h"
#include "crypto/cipher/legacy/rc4.h"
#include "crypto/cpu.h"
#include "crypto/hash/blake2b.h"
#include "crypto/hash/hmac.h"
#include "crypto/hash/md.h"
#include "crypto/hash/sha.h"
#include "crypto/hash/ssl3_mac.h"
#include "harness.h"

namespace xelvantis::bench {
namespace {

constexpr size_t kRecordSize = 16 * 1024;
// The bytes of a round, in as many messages as that takes; the legacy ciphers, some ten times
// slower, take rounds of an eighth.
constexpr size_t kRoundBytes = 8 * 1024 * 1024;
constexpr size_t kLegacyRoundBytes = kRoundBytes / 8;

struct TSize {
  size_t Bytes;
  std::string_view Suffix;
};
constexpr TSize kSizes[] = {{16, "-16"}, {1024, "-1k"}, {kRecordSize, "-16k"}, {1 << 20, "-1m"}};
// A record's MAC covers at most a record.
constexpr TSize kRecordSizes[] = {{16, "-16"}, {1024, "-1k"}, {kRecordSize, "-16k"}};

std::string Named(std::string_view name, const TSize& size) {
  return std::string(name) + std::string(size.Suffix);
}

TRound Repeated(size_t message_size, std::function<void()> message,
                size_t round_bytes = kRoundBytes) {
  return [message, count = std::max<size_t>(1, round_bytes / message_size)] {
    return Seconds([&] {
      for (size_t i = 0; i < count; ++i) message();
    });
  };
}

// Stops the run when the two sides disagree, since their times would then compare nothing.
void RequireSame(std::string_view name, TByteView ours, TByteView peer) {
  if (ours.size() == peer.size() && std::equal(ours.begin(), ours.end(), peer.begin())) return;
  std::fprintf(stderr, "%.*s: the output differs from libcrypto's\n", static_cast<int>(name.size()),
               name.data());
  std::exit(1);
}

template <class T, void (*Free)(T*)>
using TOwned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;
using TDigestContext = TOwned<EVP_MD_CTX, EVP_MD_CTX_free>;
using TCipherContext = TOwned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using TMacContext = TOwned<EVP_MAC_CTX, EVP_MAC_CTX_free>;

// An algorithm of libcrypto's providers, kept for the whole run.
template <class T, T* (*Fetch)(OSSL_LIB_CTX*, const char*, const char*), void (*Free)(T*)>
const T* Fetched(const char* name) {
  static std::vector<TOwned<T, Free>> fetched;
  T* algorithm = Fetch(nullptr, name, nullptr);
  if (algorithm == nullptr) {
    std::fprintf(stderr, "libcrypto has no %s\n", name);
    std::exit(1);
  }
  return fetched.emplace_back(algorithm).get();
}

const EVP_MD* FetchDigest(const char* name) {
  return Fetched<EVP_MD, EVP_MD_fetch, EVP_MD_free>(name);
}

const EVP_CIPHER* FetchCipher(const char* name) {
  return Fetched<EVP_CIPHER, EVP_CIPHER_fetch, EVP_CIPHER_free>(name);
}

// The peer hashes in a context made once, as a caller of many messages does.
void CompareHash(std::string_view name, double goal, THashAlgorithm&& hash, const char* peer_name) {
  const EVP_MD* peer = FetchDigest(peer_name);
  const TDigestContext context(EVP_MD_CTX_new());
  const TBytes message(kRecordSize, 1);
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned digest_size = 0;
  const auto hash_with_peer = [&] {
    EVP_DigestInit_ex2(context.get(), peer, nullptr);
    EVP_DigestUpdate(context.get(), message.data(), message.size());
    EVP_DigestFinal_ex(context.get(), digest, &digest_size);
  };
  hash_with_peer();
  RequireSame(name, hash.ComputeHash(message), {digest, digest_size});
  Compare(name, goal, Repeated(kRecordSize, [&] { KeepAlive(hash.ComputeHash(message).front()); }),
          Repeated(kRecordSize, hash_with_peer));
}

// A record's MAC as TLS 1.2 and SSL 3 compute it: a 13-byte header, then the fragment, under a key
// set once. `peer(header, fragment, mac)` computes the same.
using TPeerMac = std::function<size_t(TByteView, TByteView, uint8_t*)>;

void CompareRecordMac(std::string_view name, double goal, THashAlgorithm& mac,
                      const TPeerMac& peer) {
  const TBytes header(13, 3);
  for (const TSize& size : kRecordSizes) {
    const TBytes fragment(size.Bytes, 1);
    uint8_t digest[EVP_MAX_MD_SIZE];
    const auto compute = [&] {
      mac.Initialize();
      mac.Update(header);
      return mac.TransformFinalBlock(fragment);
    };
    RequireSame(Named(name, size), compute(), {digest, peer(header, fragment, digest)});
    Compare(Named(name, size), goal, Repeated(size.Bytes, [&] { KeepAlive(compute().front()); }),
            Repeated(size.Bytes, [&] { KeepAlive(peer(header, fragment, digest)); }));
  }
}

void CompareHmac(std::string_view name, double goal, THashClass hash, const char* peer_name) {
  const TBytes key(32, 7);
  THMAC mac(hash, key);
  const TOwned<EVP_MAC, EVP_MAC_free> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  const TMacContext context(EVP_MAC_CTX_new(hmac.get()));
  const OSSL_PARAM parameters[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(peer_name), 0),
      OSSL_PARAM_construct_end()};
  EVP_MAC_init(context.get(), key.data(), key.size(), parameters);
  CompareRecordMac(name, goal, mac, [&](TByteView header, TByteView fragment, uint8_t* digest) {
    size_t size = 0;
    EVP_MAC_init(context.get(), nullptr, 0, nullptr);
    EVP_MAC_update(context.get(), header.data(), header.size());
    EVP_MAC_update(context.get(), fragment.data(), fragment.size());
    EVP_MAC_final(context.get(), digest, &size, EVP_MAX_MD_SIZE);
    return size;
  });
}

// libcrypto has no SSL 3 MAC of its own: the peer is the two digests it is made of.
void CompareSsl3Mac(std::string_view name, double goal, TScHashAlgorithm algorithm,
                    const char* peer_name) {
  const size_t pad_size = algorithm == haMD5 ? 48 : 40;
  const TBytes secret(algorithm == haMD5 ? 16 : 20, 7), inner_pad(pad_size, 0x36),
      outer_pad(pad_size, 0x5c);
  TSsl3RecordMAC mac(algorithm, secret);
  const EVP_MD* peer = FetchDigest(peer_name);
  const TDigestContext context(EVP_MD_CTX_new());
  CompareRecordMac(name, goal, mac, [&](TByteView header, TByteView fragment, uint8_t* digest) {
    unsigned size = 0;
    EVP_MD_CTX* hash = context.get();
    EVP_DigestInit_ex2(hash, peer, nullptr);
    EVP_DigestUpdate(hash, secret.data(), secret.size());
    EVP_DigestUpdate(hash, inner_pad.data(), inner_pad.size());
    EVP_DigestUpdate(hash, header.data(), header.size());
    EVP_DigestUpdate(hash, fragment.data(), fragment.size());
    EVP_DigestFinal_ex(hash, digest, &size);
    EVP_DigestInit_ex2(hash, peer, nullptr);
    EVP_DigestUpdate(hash, secret.data(), secret.size());
    EVP_DigestUpdate(hash, outer_pad.data(), outer_pad.size());
    EVP_DigestUpdate(hash, digest, size);
    EVP_DigestFinal_ex(hash, digest, &size);
    return size;
  });
}

// Seals messages of `size` bytes with a 13-byte header, as TLS 1.2's records have.
void CompareAead(std::string_view name, double goal, TSymmetricAlgorithm& cipher,
                 const EVP_CIPHER* peer, size_t size) {
  const TBytes key(EVP_CIPHER_get_key_length(peer), 1), nonce(12, 2), header(13, 3);
  TBytes message(size);
  TSymmetricAlgorithm::TTag tag;

  cipher.SetMode(cmGCM);
  cipher.SetKey(key);
  const auto seal = [&] {
    cipher.SetIV(nonce);
    cipher.SetAAD(header);
    cipher.Encode(message);
    tag = cipher.GetTag();
  };

  const TCipherContext context(EVP_CIPHER_CTX_new());
  EVP_EncryptInit(context.get(), peer, key.data(), nullptr);
  const auto seal_with_peer = [&] {
    int size = 0;
    EVP_EncryptInit_ex(context.get(), nullptr, nullptr, nullptr, nonce.data());
    EVP_EncryptUpdate(context.get(), nullptr, &size, header.data(), header.size());
    EVP_EncryptUpdate(context.get(), message.data(), &size, message.data(),
                      static_cast<int>(message.size()));
    EVP_EncryptFinal_ex(context.get(), tag.data(), &size);
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, tag.size(), tag.data());
  };
  Compare(name, goal, Repeated(size, seal), Repeated(size, seal_with_peer));
}

// The cipher at every size, each figure named with the size's suffix.
void CompareAeadSizes(std::string_view name, double goal, TSymmetricAlgorithm&& cipher,
                      const EVP_CIPHER* peer) {
  for (const TSize& size : kSizes) {
    CompareAead(Named(name, size), goal, cipher, peer, size.Bytes);
  }
}

enum TDirection { kEncrypt, kDecrypt };

// A cipher in a mode without authentication, on messages of `size` bytes under a key set once.
// A mode with an IV starts each message from it, as a CBC record of TLS does with its own; a
// stream that takes none goes on across messages on both sides.
void CompareMode(std::string_view name, double goal, TSymmetricAlgorithm& cipher, TCipherMode mode,
                 TDirection direction, const EVP_CIPHER* peer, size_t size, size_t round_bytes) {
  const TBytes key(EVP_CIPHER_get_key_length(peer), 1);
  const TBytes iv(EVP_CIPHER_get_iv_length(peer), 2);
  TBytes message(size, 5);

  cipher.SetMode(mode);
  cipher.SetKey(key);
  const bool takes_iv = !iv.empty();
  const auto transform = [&] {
    if (takes_iv) cipher.SetIV(iv);
    if (direction == kEncrypt) {
      cipher.Encode(message);
    } else {
      cipher.Decode(message);
    }
  };

  const TCipherContext context(EVP_CIPHER_CTX_new());
  EVP_CipherInit_ex2(context.get(), peer, key.data(), iv.empty() ? nullptr : iv.data(),
                     direction == kEncrypt, nullptr);
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  const auto transform_with_peer = [&] {
    int size = 0;
    if (takes_iv) EVP_CipherInit_ex2(context.get(), nullptr, nullptr, iv.data(), -1, nullptr);
    EVP_CipherUpdate(context.get(), message.data(), &size, message.data(),
                     static_cast<int>(message.size()));
  };

  TBytes copy = message;
  transform();
  std::swap(copy, message);
  transform_with_peer();
  RequireSame(name, copy, message);
  Compare(name, goal, Repeated(size, transform, round_bytes),
          Repeated(size, transform_with_peer, round_bytes));
}

void CompareModeSizes(std::string_view name, double goal, TSymmetricAlgorithm&& cipher,
                      TCipherMode mode, TDirection direction, const char* peer_name,
                      size_t round_bytes = kRoundBytes) {
  const EVP_CIPHER* peer = FetchCipher(peer_name);
  for (const TSize& size : kSizes) {
    CompareMode(Named(name, size), goal, cipher, mode, direction, peer, size.Bytes, round_bytes);
  }
}

// AES in every mode but GCM at each key size: TLS 1.2's CBC suites encrypt a record in one chain
// and decrypt its blocks in parallel. `chained` leaves out CBC encryption, which is serial and so
// has one path on every processor with AES instructions.
void CompareAesModes(std::string_view suffix = "", bool chained = true) {
  for (const char* bits : {"128", "192", "256"}) {
    const std::string name = std::string("aes-") + bits;
    const auto named = [&](const char* mode) { return name + mode + std::string(suffix); };
    const auto peer = [&](const char* mode) { return std::string("AES-") + bits + mode; };
    CompareModeSizes(named("-ecb"), 1.10, TCipher_Rijndael(), cmECB, kEncrypt,
                     peer("-ECB").c_str());
    if (chained) {
      CompareModeSizes(named("-cbc-encrypt"), 1.10, TCipher_Rijndael(), cmCBC, kEncrypt,
                       peer("-CBC").c_str());
    }
    CompareModeSizes(named("-cbc-decrypt"), 1.10, TCipher_Rijndael(), cmCBC, kDecrypt,
                     peer("-CBC").c_str());
    CompareModeSizes(named("-ctr"), 1.10, TCipher_Rijndael(), cmCTR, kEncrypt,
                     peer("-CTR").c_str());
  }
}

// The bare ChaCha20 stream from block 0, and Poly1305 under a one-time key, as each message has.
void CompareChacha20(double goal = 1.10, std::string_view suffix = "") {
  const std::string name = "chacha20" + std::string(suffix);
  const EVP_CIPHER* peer = FetchCipher("ChaCha20");
  const TBytes key(32, 1);
  // libcrypto's IV is the 32-bit block counter, little-endian, then the 12-byte nonce.
  TBytes iv(16, 2), nonce(12, 2);
  std::fill_n(iv.begin(), 4, 0);
  for (const TSize& size : kSizes) {
    TCipher_Chacha20Poly1305 cipher;
    cipher.SetMode(cmCTR);
    cipher.SetKey(key);
    TBytes message(size.Bytes, 5), copy(message);
    const auto transform = [&] {
      cipher.SetIV(nonce);
      cipher.Encode(message);
    };
    const TCipherContext context(EVP_CIPHER_CTX_new());
    const auto transform_with_peer = [&] {
      int count = 0;
      EVP_EncryptInit_ex2(context.get(), peer, key.data(), iv.data(), nullptr);
      EVP_EncryptUpdate(context.get(), message.data(), &count, message.data(),
                        static_cast<int>(message.size()));
    };
    transform();
    std::swap(copy, message);
    transform_with_peer();
    RequireSame(Named(name, size), copy, message);
    Compare(Named(name, size), goal, Repeated(size.Bytes, transform),
            Repeated(size.Bytes, transform_with_peer));
  }
}

void ComparePoly1305(double goal = 1.10, std::string_view suffix = "") {
  const std::string name = "poly1305" + std::string(suffix);
  TPoly1305::TKey key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
  const TOwned<EVP_MAC, EVP_MAC_free> poly1305(EVP_MAC_fetch(nullptr, "POLY1305", nullptr));
  const TMacContext context(EVP_MAC_CTX_new(poly1305.get()));
  for (const TSize& size : kSizes) {
    const TBytes message(size.Bytes, 5);
    TPoly1305::TTag tag, peer_tag;
    const auto compute = [&] { tag = TPoly1305(key).Finish(message); };
    const auto compute_with_peer = [&] {
      size_t count = 0;
      EVP_MAC_init(context.get(), key.data(), key.size(), nullptr);
      EVP_MAC_update(context.get(), message.data(), message.size());
      EVP_MAC_final(context.get(), peer_tag.data(), &count, peer_tag.size());
    };
    compute();
    compute_with_peer();
    RequireSame(Named(name, size), tag, peer_tag);
    Compare(Named(name, size), goal, Repeated(size.Bytes, compute),
            Repeated(size.Bytes, compute_with_peer));
  }
}

// The legacy block ciphers in ECB and in both directions of CBC (libcrypto has none of them in
// CTR), and RC4's stream.
template <class Cipher>
void CompareLegacy(std::string_view name, const std::string& peer_name) {
  constexpr double kGoal = 1.25;
  CompareModeSizes(std::string(name) + "-ecb", kGoal, Cipher(), cmECB, kEncrypt,
                   (peer_name + "-ECB").c_str(), kLegacyRoundBytes);
  CompareModeSizes(std::string(name) + "-cbc-encrypt", kGoal, Cipher(), cmCBC, kEncrypt,
                   (peer_name + "-CBC").c_str(), kLegacyRoundBytes);
  CompareModeSizes(std::string(name) + "-cbc-decrypt", kGoal, Cipher(), cmCBC, kDecrypt,
                   (peer_name + "-CBC").c_str(), kLegacyRoundBytes);
}

void CompareLegacyCiphers() {
  CompareLegacy<TCipher_1DES>("des", "DES");
  CompareLegacy<TCipher_3DES>("3des", "DES-EDE3");
  CompareLegacy<TCipher_Blowfish>("blowfish", "BF");
  CompareLegacy<TCipher_Cast128>("cast-128", "CAST5");
  CompareLegacy<TCipher_RC2>("rc2", "RC2");
  CompareModeSizes("rc4", 1.25, TCipher_RC4(), cmECB, kEncrypt, "RC4", kLegacyRoundBytes);
}

void CompareHashes() {
  CompareHash("sha-1", 1.10, THash_SHA1(), "SHA1");
  CompareHash("sha-224", 1.10, THash_SHA2_224(), "SHA2-224");
  CompareHash("sha-256", 1.10, THash_SHA2_256(), "SHA2-256");
  CompareHash("sha-384", 1.10, THash_SHA2_384(), "SHA2-384");
  CompareHash("sha-512", 1.10, THash_SHA2_512(), "SHA2-512");
  CompareHash("sha-512-256", 1.10, THash_SHA2_512_256(), "SHA2-512/256");
  CompareHash("blake2b-512", 1.10, THash_Blake2b(), "BLAKE2B-512");
  CompareHash("md5", 1.25, THash_MD5(), "MD5");
  CompareHash("md4", 1.25, THash_MD4(), "MD4");
  // libcrypto has no MD2 in any provider here, so MD2 has no row.
}

void CompareMacs() {
  CompareHmac("hmac-sha-1", 1.10, HashClassOf<THash_SHA1>, "SHA1");
  CompareHmac("hmac-sha-224", 1.10, HashClassOf<THash_SHA2_224>, "SHA2-224");
  CompareHmac("hmac-sha-256", 1.10, HashClassOf<THash_SHA2_256>, "SHA2-256");
  CompareHmac("hmac-sha-384", 1.10, HashClassOf<THash_SHA2_384>, "SHA2-384");
  CompareHmac("hmac-sha-512", 1.10, HashClassOf<THash_SHA2_512>, "SHA2-512");
  CompareHmac("hmac-sha-512-256", 1.10, HashClassOf<THash_SHA2_512_256>, "SHA2-512/256");
  CompareHmac("hmac-md5", 1.25, HashClassOf<THash_MD5>, "MD5");
  CompareHmac("hmac-md4", 1.25, HashClassOf<THash_MD4>, "MD4");
  CompareSsl3Mac("ssl3-mac-md5", 1.25, haMD5, "MD5");
  CompareSsl3Mac("ssl3-mac-sha-1", 1.10, haSHA1, "SHA1");
}

}  // namespace
}  // namespace xelvantis::bench

// An argument times only the rows whose names hold it, as in `bench-crypto aes-128-cbc`.
int main(int argc, char** argv) {
  using namespace xelvantis;
  using namespace xelvantis::bench;
  if (argc > 1) TimeOnlyRowsHolding(argv[1]);
  // MD4 and the old ciphers live in the legacy provider, which leaves the default one out unless
  // it is named as well.
  if (!OSSL_PROVIDER_load(nullptr, "legacy") || !OSSL_PROVIDER_load(nullptr, "default")) {
    std::fprintf(stderr, "libcrypto's legacy provider would not load\n");
    return 1;
  }
  RunInPasses([] {
    CompareAeadSizes("aes-128-gcm", 1.10, TCipher_Rijndael(), EVP_aes_128_gcm());
    CompareAeadSizes("aes-192-gcm", 1.10, TCipher_Rijndael(), EVP_aes_192_gcm());
    CompareAeadSizes("aes-256-gcm", 1.10, TCipher_Rijndael(), EVP_aes_256_gcm());
    CompareAeadSizes("chacha20-poly1305", 1.10, TCipher_Chacha20Poly1305(),
                     EVP_chacha20_poly1305());
    CompareAesModes();
    CompareChacha20();
    ComparePoly1305();
    CompareHashes();
    CompareMacs();
    CompareLegacyCiphers();

    // AES as a processor without VAES runs it, against the same libcrypto, whose AES-GCM on 256-bit
    // vectors (where it has one) stays in: a peer at least as quick as on such a processor.
    if (UseCpuFeature(cfVectorAes)) {
      AllowVectorAes(false);
      CompareAeadSizes("aes-128-gcm-no-vaes", 1.10, TCipher_Rijndael(), EVP_aes_128_gcm());
      CompareAeadSizes("aes-192-gcm-no-vaes", 1.10, TCipher_Rijndael(), EVP_aes_192_gcm());
      CompareAeadSizes("aes-256-gcm-no-vaes", 1.10, TCipher_Rijndael(), EVP_aes_256_gcm());
      CompareAesModes("-no-vaes", /*chained=*/false);
      AllowVectorAes(true);
    }

    // The portable paths, for information: they have no goal. A processor without 256-bit vectors
    // takes them for ChaCha20, Poly1305's long messages and SHA-512, and one without the SHA
    // instructions for SHA-1 and SHA-256.
    constexpr double kNoGoal = std::numeric_limits<double>::infinity();
    AllowCpuFeatures(false);
    TCipher_Rijndael aes;
    CompareAead("aes-128-gcm-portable", kNoGoal, aes, EVP_aes_128_gcm(), kRecordSize);
    TCipher_Chacha20Poly1305 chacha;
    CompareAead("chacha20-poly1305-portable", kNoGoal, chacha, EVP_chacha20_poly1305(),
                kRecordSize);
    CompareMode("aes-128-cbc-encrypt-portable", kNoGoal, aes, cmCBC, kEncrypt,
                FetchCipher("AES-128-CBC"), kRecordSize, kRoundBytes);
    CompareMode("aes-128-cbc-decrypt-portable", kNoGoal, aes, cmCBC, kDecrypt,
                FetchCipher("AES-128-CBC"), kRecordSize, kRoundBytes);
    CompareChacha20(kNoGoal, "-portable");
    ComparePoly1305(kNoGoal, "-portable");
    CompareHash("sha-1-portable", kNoGoal, THash_SHA1(), "SHA1");
    CompareHash("sha-256-portable", kNoGoal, THash_SHA2_256(), "SHA2-256");
    CompareHash("sha-512-portable", kNoGoal, THash_SHA2_512(), "SHA2-512");
    AllowCpuFeatures(true);
  });
}
