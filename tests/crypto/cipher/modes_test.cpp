// The modes against OpenSSL on long and uneven input, and the rules that are this library's own.

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/mman.h>

#include <iterator>
#include <vector>

#include "crypto/byte_utils.h"
#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/chacha/chacha20_poly1305.h"
#include "crypto/cipher/chacha/poly1305.h"
#include "crypto/cipher/legacy/blowfish.h"
#include "crypto/cipher/legacy/cast128.h"
#include "crypto/cipher/legacy/des.h"
#include "crypto/cipher/legacy/rc2.h"
#include "crypto/cipher/legacy/rc4.h"
#include "crypto/error.h"
#include "crypto/vectors.h"
#include "foundation/base/memory/buffers.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

// One of OpenSSL's ciphers, without padding.
class TPeer {
 public:
  // The cipher is chosen first with no key or IV, since the lengths of both can be set only on a
  // context that has its cipher, and must be set before the key and the IV are read. An AEAD
  // cipher has to be told of a nonce that is not 12 bytes long.
  TPeer(const char* name, TByteView key, TByteView iv, bool encrypt = true) {
    using TProvider = std::unique_ptr<OSSL_PROVIDER, decltype(&OSSL_PROVIDER_unload)>;
    // Loaded once, at the first peer, and kept until the program ends. RC4, Blowfish, CAST-128,
    // single DES and RC2 live in OpenSSL's legacy provider; the last argument keeps the default
    // provider available beside it for AES and ChaCha20.
    static const TProvider legacy(OSSL_PROVIDER_try_load(nullptr, "legacy", 1),
                                  OSSL_PROVIDER_unload);
    // The key's length is set first, for the ciphers that take several.
    Require(
        legacy &&
            EVP_CipherInit(context_.get(), EVP_get_cipherbyname(name), nullptr, nullptr, encrypt) &&
            EVP_CIPHER_CTX_set_key_length(context_.get(), key.size()) &&
            (!IsAead() || EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_SET_IVLEN,
                                              static_cast<int>(iv.size()), nullptr)) &&
            EVP_CipherInit(context_.get(), nullptr, key.data(), iv.data(), encrypt),
        name);
    EVP_CIPHER_CTX_set_padding(context_.get(), 0);
  }

  // Works in place, and each call goes on from the state that the last one left. In ECB and CBC
  // the data must be whole blocks: OpenSSL holds a partial block back, and its bytes would come
  // out unchanged.
  TBytes Transform(TBytes data) {
    // An empty vector may have a null pointer, which OpenSSL can take as something other than an
    // empty message.
    if (!data.empty())
      EVP_CipherUpdate(context_.get(), data.data(), &size_, data.data(), data.size());
    return data;
  }
  // The null output is what marks the input as additional data. It has to come before the first
  // Transform of the message.
  void AddAAD(TByteView aad) {
    if (!aad.empty()) EVP_CipherUpdate(context_.get(), nullptr, &size_, aad.data(), aad.size());
  }
  // Ends an encrypted message. The tag exists only after the final call, so the order of the two
  // calls is fixed, and the peer serves one message.
  TSymmetricAlgorithm::TTag Tag() {
    TSymmetricAlgorithm::TTag tag;
    EVP_CipherFinal(context_.get(), tag.data(), &size_);
    EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_GET_TAG, tag.size(), tag.data());
    return tag;
  }
  // Ends a decrypted message. The expected tag must be set before the final call, which compares
  // it and fails if it differs. The parameter is a copy because its bytes also serve as that
  // call's output buffer.
  bool Accepts(TSymmetricAlgorithm::TTag tag) {
    EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_SET_TAG, tag.size(), tag.data());
    return EVP_CipherFinal(context_.get(), tag.data(), &size_);
  }

 private:
  // Reads the cipher from the context, so it holds only after the first EVP_CipherInit; the order
  // of the conditions in the constructor sees to that.
  bool IsAead() const {
    return (EVP_CIPHER_get_flags(EVP_CIPHER_CTX_get0_cipher(context_.get())) &
            EVP_CIPH_FLAG_AEAD_CIPHER) != 0;
  }

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context_{EVP_CIPHER_CTX_new(),
                                                                           EVP_CIPHER_CTX_free};
  int size_ = 0;
};

// Ties OpenSSL's name of a cipher to the class, mode and key size that must give the same bytes.
// cmGCM selects the authenticated mode for ChaCha20-Poly1305 too.
struct TCase {
  const char* PeerName;
  TCipherClass Class;
  TCipherMode Mode;
  size_t KeySize;

  // The IV comes after the key because SetKey puts the IV back to zeros. The default seed has to
  // match that of SampleBytes, as many tests give the peer SampleBytes(KeySize) with no seed.
  std::unique_ptr<TSymmetricAlgorithm> Create(TByteView iv, unsigned key_seed = 1) const {
    auto cipher = Class();
    cipher->SetMode(Mode);
    cipher->SetKey(SampleBytes(KeySize, key_seed));
    cipher->SetIV(iv);
    return cipher;
  }
};

const TCase kAesCbc = {"aes-192-cbc", CipherClassOf<TCipher_Rijndael>, cmCBC, 24};
const TCase kAesCtr = {"aes-256-ctr", CipherClassOf<TCipher_Rijndael>, cmCTR, 32};
const TCase kAesGcm = {"aes-128-gcm", CipherClassOf<TCipher_Rijndael>, cmGCM, 16};
// Each key size runs its own count of rounds on each path, the 256-bit vectors' included.
const TCase kAesGcmKeySizes[] = {kAesGcm,
                                 {"aes-192-gcm", CipherClassOf<TCipher_Rijndael>, cmGCM, 24},
                                 {"aes-256-gcm", CipherClassOf<TCipher_Rijndael>, cmGCM, 32}};
const TCase kChaCha = {"chacha20-poly1305", CipherClassOf<TCipher_Chacha20Poly1305>, cmGCM, 32};
const TCase kRc4 = {"rc4", CipherClassOf<TCipher_RC4>, cmECB, 16};

// Encodes a copy and leaves the caller's data alone, but the cipher itself moves on, so two calls
// in a row continue one stream.
TBytes Encoded(TSymmetricAlgorithm& cipher, TBytes data) {
  cipher.Encode(data);
  return data;
}

TEST(Modes, StreamsInUnevenPiecesAgreeWithOpenSsl) {
  const TCase cases[] = {
      kAesCbc,
      kAesCtr,
      kRc4,
      {"aes-128-ecb", CipherClassOf<TCipher_Rijndael>, cmECB, 16},
      {"bf-cbc", CipherClassOf<TCipher_Blowfish>, cmCBC, 16},
      {"cast5-cbc", CipherClassOf<TCipher_Cast128>, cmCBC, 16},
      // Up to 10 bytes, CAST-128 runs 12 rounds.
      {"cast5-cbc", CipherClassOf<TCipher_Cast128>, cmCBC, 10},
      {"cast5-cbc", CipherClassOf<TCipher_Cast128>, cmCBC, 11},
      {"cast5-cbc", CipherClassOf<TCipher_Cast128>, cmCBC, 5},
      {"bf-cbc", CipherClassOf<TCipher_Blowfish>, cmCBC, 56},
      {"rc4", CipherClassOf<TCipher_RC4>, cmECB, 256},
      {"des-cbc", CipherClassOf<TCipher_1DES>, cmCBC, 8},
      {"des-ede-cbc", CipherClassOf<TCipher_3DES>, cmCBC, 16},
      {"rc2-cbc", CipherClassOf<TCipher_RC2>, cmCBC, 16},
      {"rc2-40-cbc", CipherClassOf<TCipher_RC2>, cmCBC, 5},
  };
  OnEveryAesPath([&] {
    for (const TCase& c : cases) {
      // Enough keys to reach every entry of the key schedules' tables.
      for (unsigned seed = 1; seed <= 40; ++seed) {
        // The IV's size serves as the block size as well, so every piece below is a whole number
        // of blocks.
        const size_t unit = c.Class()->GetIVSize();
        const TBytes iv = SampleBytes(unit, seed + 100);
        TPeer peer(c.PeerName, SampleBytes(c.KeySize, seed), iv);
        const auto encryptor = c.Create(iv, seed), decryptor = c.Create(iv, seed);
        // One pair of ciphers takes all four pieces, so the chain has to carry over from call to
        // call, and the empty piece must not disturb it. Seed 40 gives pieces of 1, 0, 120 and 9
        // blocks.
        for (const size_t units : {1U, 0U, seed * 3, 9U}) {
          const TBytes plain = SampleBytes(units * unit, seed + units);
          TBytes data(plain.size());
          encryptor->CreateEncryptor().TransformBlock(plain, data);
          ASSERT_EQ(data, peer.Transform(plain)) << c.PeerName;
          decryptor->CreateDecryptor().TransformFinalBuffer(data);
          ASSERT_EQ(data, plain) << c.PeerName;
        }
      }
    }
  });
}

// AES's CBC and CTR have paths of their own for each count of rounds, and CTR one that counts only
// the IV's last four bytes while they do not wrap: messages that end on, before and past that word,
// and the whole counter's, go both ways in one call and in pieces.
TEST(Modes, AesChainsAndCountersAgreeWithOpenSslAtEveryKeySizeAndAcrossTheCounterWords) {
  const auto counter = [](uint64_t high, uint64_t low) {
    TBytes iv(16);
    PutInt64BE(high, iv.data());
    PutInt64BE(low, iv.data() + 8);
    return iv;
  };
  // After the sample IV, the last four bytes start at 0xfffffff6, which leaves 10 blocks before
  // they wrap, just the 10 * 16 bytes below; then at 0xffffffef, which leaves 17, the count of 16
  // * 16 + 5 bytes with its partial block. The last IV wraps all 16 bytes to zero after 5 blocks.
  const TBytes ivs[] = {SampleBytes(16, 7), counter(5, 0xffffffff - 9),
                        counter(5, 0x1ffffffff - 16), counter(0xffffffffffffffff, ~uint64_t{4})};
  const std::pair<TCipherMode, std::string> modes[] = {{cmCBC, "-cbc"}, {cmCTR, "-ctr"}};
  OnEveryAesPath([&] {
    for (const size_t key_size : {16, 24, 32}) {
      for (const auto& [mode, suffix] : modes) {
        const std::string name = "aes-" + std::to_string(key_size * 8) + suffix;
        const TCase c = {name.c_str(), CipherClassOf<TCipher_Rijndael>, mode, key_size};
        for (const TBytes& iv : ivs) {
          for (const size_t size : {16, 10 * 16, 16 * 16 + 5, 129 * 16}) {
            const TBytes plain = SampleBytes(size, static_cast<unsigned>(size));
            TPeer peer(c.PeerName, SampleBytes(key_size), iv);
            const auto encryptor = c.Create(iv), decryptor = c.Create(iv);
            TBytes whole = plain, pieces = plain;
            encryptor->Encode(whole);
            // CBC masks a partial block its own way, which OpenSSL has not.
            const size_t compared = mode == cmCBC ? size / 16 * 16 : size;
            ASSERT_EQ(TBytes(whole.begin(), whole.begin() + compared),
                      peer.Transform(TBytes(plain.begin(), plain.begin() + compared)))
                << name << " " << size << " " << BytesToHex(iv);
            decryptor->Decode(whole);
            ASSERT_EQ(whole, plain) << name << " " << size;

            const auto first = c.Create(iv), second = c.Create(iv);
            // Half the message, rounded down to whole blocks, because a partial block ends its key
            // stream block and a split inside one would change the rest. 16 bytes split into 0 and
            // 16, 261 into 128 and 133.
            const size_t split = size / 32 * 16;
            first->Encode(TByteSpan(pieces).first(split));
            first->Encode(TByteSpan(pieces).subspan(split));
            TBytes expected = plain;
            second->Encode(expected);
            // Compared with a single call and not with the peer, so that CBC's partial block is
            // covered too.
            ASSERT_EQ(pieces, expected) << name << " in pieces " << size;
          }
        }
      }
    }
  });
}

TEST(Modes, AuthenticatedMessagesAgreeWithOpenSsl) {
  std::vector<TCase> cases(std::begin(kAesGcmKeySizes), std::end(kAesGcmKeySizes));
  cases.push_back(kChaCha);
  OnEveryAesPath([&] {
    for (const TCase& c : cases) {
      TBytes nonce = SampleBytes(12);
      // The last eight bytes start 16 steps short of their wrap, so the seventeenth message has
      // them at 0. The increments must carry through all eight and leave the first four bytes
      // alone.
      PutInt64BE(0xfffffffffffffff0, &nonce[4]);
      const auto cipher = c.Create(nonce);
      for (size_t size = 0; size < 1700; size += 13) {
        const TBytes plain = SampleBytes(size), aad = SampleBytes(size % 150, 2);
        TPeer peer(c.PeerName, SampleBytes(c.KeySize), nonce);
        peer.AddAAD(aad);
        // Set once for each message: the encryption, ComputeTag and the decryption all use this
        // data and the same nonce, which stays until IncrementInvocationCounter moves it on.
        cipher->SetAADRange(aad, 0, aad.size());
        TBytes data(size);
        cipher->TransformEncrypt(plain, data);
        ASSERT_EQ(data, peer.Transform(plain)) << c.PeerName << " " << size;
        const auto tag = peer.Tag();
        ASSERT_EQ(cipher->GetTag(), tag) << c.PeerName << " " << size;
        ASSERT_EQ(cipher->ComputeTag(data), tag);
        cipher->SetTag(tag);
        cipher->TransformDecrypt(data, data);
        ASSERT_EQ(data, plain);

        cipher->IncrementInvocationCounter();
        PutInt64BE(GetInt64BE(&nonce[4]) + 1, &nonce[4]);
      }
    }
  });
}

// A GCM nonce of any length from 1 to 16 bytes, all but 12 hashed into the first counter block,
// with and without data and additional data; a tag one bit off opens nothing. A longer nonce is
// refused.
TEST(Modes, GcmTakesEveryNonceLengthAsOpenSslDoes) {
  OnEveryAesPath([] {
    for (size_t length = 1; length <= 16; ++length) {
      const TBytes nonce = SampleBytes(length, static_cast<unsigned>(length));
      const auto cipher = kAesGcm.Create(nonce);
      for (const size_t size : {0, 1, 16, 17, 300}) {
        for (const size_t aad_size : {0, 5}) {
          SCOPED_TRACE(std::to_string(length) + " " + std::to_string(size) + " " +
                       std::to_string(aad_size));
          const TBytes plain = SampleBytes(size, 3), aad = SampleBytes(aad_size, 4);
          TPeer peer(kAesGcm.PeerName, SampleBytes(kAesGcm.KeySize), nonce);
          peer.AddAAD(aad);
          cipher->SetIV(nonce);
          cipher->SetAAD(aad);
          TBytes data = Encoded(*cipher, plain);
          ASSERT_EQ(data, peer.Transform(plain));
          auto tag = peer.Tag();
          ASSERT_EQ(cipher->GetTag(), tag);

          cipher->SetTag(tag);
          cipher->Decode(data);
          ASSERT_EQ(data, plain);
          // The lengths 1 to 16 each damage a different byte of the 16-byte tag.
          tag[length % tag.size()] ^= 0x10;
          cipher->SetTag(tag);
          // Decode has turned the data back into plain text, so it is sealed again. The damaged
          // tag was set before this and must outlast the encoding: Decode checks the tag it was
          // given, not the one just computed.
          data = Encoded(*cipher, plain);
          EXPECT_RAISES(cipher->Decode(data), EScError, "Encrypted data is corrupt");
        }
      }
    }
  });
  EXPECT_RAISES(kAesGcm.Create(SampleBytes(17)), Exception, "Invalid Initialization Vector");
}

TEST(Modes, GcmCountsLengthsBeyond512Mebibytes) {
  // 512 MiB are 2^32 bits, so at 513 MiB the bit length that GCM hashes no longer fits in 32 bits.
  constexpr size_t kPiece = 1 << 20, kSize = 513 * kPiece;
  // Anonymous pages that are only read give zeros without each taking memory of its own, so the
  // message costs little. ComputeTag takes it as ciphertext and writes nothing to it.
  void* zeros = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(zeros, MAP_FAILED);
  const auto tag = kAesGcm.Create(TBytes(12))->ComputeTag({static_cast<uint8_t*>(zeros), kSize});
  munmap(zeros, kSize);

  // Decrypts, so that the zeros are ciphertext on this side as well; when encrypting, the tag
  // would cover the encrypted zeros instead.
  TPeer peer(kAesGcm.PeerName, SampleBytes(16), TBytes(12), /*encrypt=*/false);
  for (size_t done = 0; done < kSize; done += kPiece) peer.Transform(TBytes(kPiece));
  EXPECT_TRUE(peer.Accepts(tag));
}

// GCM's counter is the block's last four bytes alone: past 2^32 - 1 it starts again at 0 and the
// nonce stays, on every path, also where a group of blocks straddles the wrap. The key stream is
// made here block by block, by the block function alone.
TEST(Modes, GcmCounterWrapsInItsLastFourBytesOnEveryPath) {
  TAesSchedule schedule;
  AesExpandKey(SampleBytes(32), schedule);
  TAesBlock start{};
  CopyToStart(SampleBytes(kAesCounterOffset), start);
  const TBytes plain = SampleBytes(600, 2);
  // The wrap comes after 6 blocks and after 15, and the 600 bytes take 38 blocks, the last of them
  // half used.
  for (const uint32_t first : {0xfffffffaU, 0xfffffff1U}) {
    PutIntBE(first, &start[kAesCounterOffset]);
    TBytes expected = plain;
    for (size_t i = 0; i < plain.size(); i += kAesBlockSize) {
      TAesBlock stream = start;
      // The cast makes the counter wrap: 0xfffffffa + 6 is 2^32 as a size_t and 0 here, with no
      // carry into the nonce.
      PutIntBE(static_cast<uint32_t>(first + i / kAesBlockSize), &stream[kAesCounterOffset]);
      AesEncrypt(schedule, stream);
      const size_t count = std::min(kAesBlockSize, plain.size() - i);
      XorBuffers(TByteSpan(expected).subspan(i, count), TByteView(stream).first(count));
    }
    OnEveryAesPath([&] {
      TBytes data = plain;
      AesApplyCounter(schedule, start, data);
      ASSERT_EQ(data, expected) << first;
    });
  }
}

TEST(Modes, AMessageThatFailsItsTagLeavesOnlyZeros) {
  for (const TCase& c : {kAesGcm, kChaCha}) {
    const auto cipher = c.Create(TBytes(12));
    const TBytes sealed = Encoded(*cipher, SampleBytes(40));
    const TBytes tag = ToBytes(cipher->GetTag());
    // Takes the data by value, so each case starts from intact ciphertext, and checks that Decode
    // wipes the buffer as well as throwing.
    const auto expect_refusal = [&](TBytes data) {
      EXPECT_THAT([&] { cipher->Decode(data); }, testing::Throws<EScError>(testing::Field(
                                                     &EScError::ErrorCode, seInvalidEncData)));
      EXPECT_THAT(data, testing::Each(0));
    };
    expect_refusal(sealed);  // No tag given.
    // The first and the last bit of the tag: a comparison that stopped short at either end would
    // let one of them through.
    for (const size_t bit : {0, 127}) {
      TBytes flipped = tag;
      flipped[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
      cipher->SetTag(flipped);
      expect_refusal(sealed);
    }
    // The right tag again, so that only the missing last byte can be the cause of the refusal.
    cipher->SetTag(tag);
    expect_refusal({sealed.begin(), sealed.end() - 1});
    // The first 12 bytes are correct, yet a shortened tag is refused.
    cipher->SetTag(TByteView(tag).first(12));
    expect_refusal(sealed);
    cipher->SetTag(tag);
    // The message was sealed without additional data, so even a single zero byte must change the
    // tag.
    cipher->SetAAD(TBytes(1));
    expect_refusal(sealed);
  }
}

TEST(Modes, ChaChaInCounterModeGivesThePlainPoly1305OfSsh) {
  TCipher_Chacha20Poly1305 cipher;
  cipher.SetMode(cmCTR);
  cipher.SetKey(SampleBytes(32));
  cipher.SetIV(TBytes(12, 7));
  // Encoding zeros gives the key stream itself, here its first two blocks of 64 bytes.
  const TBytes stream = Encoded(cipher, TBytes(128)), packet = SampleBytes(21);
  cipher.SetIV(TBytes(12, 7));
  // The one-time key is the start of the current block, and the tag covers the packet alone.
  // ComputeTag uses up that whole block, so the encoding after it starts at byte 64, just as it
  // does after IncrementCounter.
  EXPECT_EQ(cipher.ComputeTag(packet),
            TPoly1305(Load<TPoly1305::TKey>(stream.data())).Finish(packet));
  EXPECT_EQ(Encoded(cipher, TBytes(64)), TBytes(stream.begin() + 64, stream.end()));
  cipher.SetIV(TBytes(12, 7));
  cipher.IncrementCounter();
  EXPECT_EQ(Encoded(cipher, TBytes(64)), TBytes(stream.begin() + 64, stream.end()));
}

TEST(Modes, CbcMasksAPartialBlockWithTheEncryptedChain) {
  const auto encryptor = kAesCbc.Create({}), decryptor = kAesCbc.Create({});
  const TBytes plain = SampleBytes(21);
  // Chaining a block of zeros encrypts the chain itself.
  TBytes padded = plain;
  // The 21 bytes are one block and 5 more. The zeros in the second block make its ciphertext
  // E(C1), with C1 the first block's; XORed with the last 5 plain bytes, it gives what the library
  // must return. The empty IV above counts as zeros, like the peer's.
  std::fill(padded.begin() + 16, padded.end(), 0);
  padded.resize(32);
  TBytes expected = TPeer(kAesCbc.PeerName, SampleBytes(24), TBytes(16)).Transform(padded);
  XorBuffers(TByteSpan(expected).subspan(16), TByteView(plain).subspan(16));
  expected.resize(plain.size());

  // The second message goes on from the chain that the partial block left, so decoding the two in
  // the same order shows that both directions leave the same chain.
  TBytes first = Encoded(*encryptor, plain), second = Encoded(*encryptor, plain);
  EXPECT_EQ(first, expected);
  for (TBytes* data : {&first, &second}) {
    decryptor->Decode(*data);
    EXPECT_EQ(*data, plain);
  }
}

TEST(Modes, TheCounterCarriesThroughTheWholeBlockAndSkipsTheRestOfAPartialOne) {
  // The increment after the first block has to carry through all 16 bytes, to a counter of zeros.
  const TBytes counter(16, 0xff);
  const TBytes stream = TPeer(kAesCtr.PeerName, SampleBytes(32), counter).Transform(TBytes(32));
  const auto cipher = kAesCtr.Create(counter);
  EXPECT_EQ(Encoded(*cipher, TBytes(3)), TBytes(stream.begin(), stream.begin() + 3));
  // The 3 bytes used up the first block: its other 13 are dropped, and this call starts with the
  // second.
  EXPECT_EQ(Encoded(*cipher, TBytes(16)), TBytes(stream.begin() + 16, stream.end()));
}

TEST(Modes, KeysAndVectorsRestartTheStream) {
  const TBytes plain = SampleBytes(32);
  TBytes iv(16, 1);
  const auto cipher = kAesCbc.Create(iv);
  // A short IV replaces only the first bytes: the other 12 keep the value 1 that they had.
  cipher->SetIV(TBytes(4, 2));
  std::fill_n(iv.begin(), 4, 2);
  EXPECT_EQ(Encoded(*cipher, plain), Encoded(*kAesCbc.Create(iv), plain));
  // The same key once more, which still returns the IV to zeros and drops the chain.
  cipher->SetKey(SampleBytes(24));
  EXPECT_EQ(Encoded(*cipher, plain), Encoded(*kAesCbc.Create(TBytes(16)), plain));

  for (const TCase& c : {kAesCbc, kRc4}) {
    const auto restarted = c.Create(iv);
    TBytes data = plain;
    // Encodes the data, then goes back to the start, so the same plain text encodes alike again.
    // For RC4 the key stream itself has to restart.
    restarted->EncryptAndResetIV(data);
    EXPECT_EQ(Encoded(*restarted, plain), data);
  }
}

TEST(Modes, MisuseIsRefusedBeforeAnyDataChanges) {
  TBytes data(20);
  TCipher_Rijndael aes;
  aes.GenerateKey();
  EXPECT_RAISES(aes.SetIVRange({}), Exception, "Invalid Initialization Vector");
  EXPECT_RAISES(aes.SetIV(TBytes(17)), Exception, "Invalid Initialization Vector");
  EXPECT_RAISES(aes.GetTag(), Exception, "GCM mode must be used");
  // No direction has been chosen yet: TransformBuffer needs CreateEncryptor or CreateDecryptor
  // first.
  EXPECT_RAISES(aes.TransformBuffer(data), EScError, "Invalid operation");
  aes.SetMode(cmECB);
  EXPECT_RAISES(aes.Encode(data), Exception, "Invalid message length");
  EXPECT_RAISES(aes.Decode(data), Exception, "Invalid message length");
  // 20 bytes lie within the range that the message names, but AES takes only 16, 24 or 32.
  EXPECT_RAISES(
      aes.SetKey(data), Exception,
      "Length from Encryption key is invalid.\r\nKeysize for TCipher_Rijndael must be 16-32 bytes");
  // The refused key also cost the cipher its generated one. The missing key is reported although
  // 20 bytes would be a wrong length for ECB as well, so the key is checked first.
  EXPECT_RAISES(aes.Encode(data), Exception, "TCipher_Rijndael is not initialized. Set Key first");

  TCipher_Chacha20Poly1305 chacha;
  chacha.GenerateKey();
  EXPECT_RAISES(chacha.SetIV(TBytes(11)), Exception, "Invalid Initialization Vector");
  data.resize(70);
  chacha.GenerateIV();
  EXPECT_RAISES(chacha.Encode(data), Exception, "GCM mode must be used");
  EXPECT_RAISES(TCipher_RC4().SetMode(cmGCM), Exception,
                "GCM supports only symmetric block ciphers whose block size is 128 bits");
  EXPECT_RAISES(TCipher_3DES().SetMode(cmGCM), Exception, "GCM supports only");
  EXPECT_RAISES(kRc4.Create({})->ComputeTag(data), Exception, "GCM supports only");
  // The buffer held zeros from the start, so any refused call that had begun to encode it would
  // show here.
  EXPECT_THAT(data, testing::Each(0));
}

}  // namespace
}  // namespace xelvantis::test
