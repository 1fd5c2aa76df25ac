#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "crypto/error.h"
#include "crypto/hash/blake2b.h"
#include "crypto/hash/md5_sha1.h"
#include "crypto/hash/ssl3_mac.h"
#include "crypto/vectors.h"
#include "foundation/base/memory/buffers.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

const struct {
  THashClass Class;
  const char* PeerName;
  const char* Vectors;
  const char* MacVectors;
} kHashes[] = {
    {HashClassOf<THash_MD5>, "MD5", "hashes/MD5/rfc-1321.txt", "HMAC/rfc-2202-md5.txt"},
    {HashClassOf<THash_SHA1>, "SHA1", "hashes/SHA1/*Msg.rsp", "HMAC/rfc-2202-sha1.txt"},
    {HashClassOf<THash_SHA2_224>, "SHA224", "hashes/SHA2/SHA224*Msg.rsp", "HMAC/*sha224.txt"},
    {HashClassOf<THash_SHA2_256>, "SHA256", "hashes/SHA2/SHA256*Msg.rsp", "HMAC/*sha256.txt"},
    {HashClassOf<THash_SHA2_384>, "SHA384", "hashes/SHA2/SHA384*Msg.rsp", "HMAC/*sha384.txt"},
    {HashClassOf<THash_SHA2_512>, "SHA512", "hashes/SHA2/SHA512[LS]*Msg.rsp", "HMAC/*sha512.txt"},
    {HashClassOf<THash_SHA2_512_256>, "SHA512-256", "hashes/SHA2/SHA512_256*Msg.rsp", nullptr},
    {HashClassOf<THash_Blake2b>, "BLAKE2b512", "hashes/blake2/blake2b.txt", nullptr},
    {HashClassOf<TMD5SHA1CryptoServiceProvider>, "MD5-SHA1", nullptr, nullptr},
};

TBytes PeerDigest(const char* name, TByteView message) {
  TBytes digest(EVP_MAX_MD_SIZE);
  size_t size = 0;
  EVP_Q_digest(nullptr, name, nullptr, message.data(), message.size(), digest.data(), &size);
  digest.resize(size);
  return digest;
}

TBytes Joined(std::initializer_list<TBytes> parts) {
  TBytes joined;
  for (const TBytes& part : parts) Append(joined, part);
  return joined;
}

TEST(Hash, MatchesPublishedVectors) {
  OnBothPaths([] {
    for (const auto& row : kHashes) {
      if (!row.Vectors) continue;
      const auto hash = row.Class();
      ForEachVector(row.Vectors, {{"len", "msg", "md"}}, [&](const TVector& vector) {
        const TBytes message = vector.Number("len") == 0 ? TBytes() : vector.Bytes("msg");
        EXPECT_EQ(hash->ComputeHash(message), vector.Bytes("md"));
        EXPECT_EQ(hash->GetHashSize(), hash->HashValue().size());
      });
    }
  });
}

TEST(Hash, Md2AndMd4MatchTheirRfcs) {
  std::string digits;
  for (int i = 0; i < 8; ++i) digits += "1234567890";
  const std::string cases[][3] = {
      {"", "8350e5a3e24c153df2275c9f80692773", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"abc", "da853b0d3f88d99b30283a69e6ded6bb", "a448017aaf21d8525fc10ae87aa6729d"},
      {digits, "d5976f79d83d3a0dc9806c3c66f3efd8", "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  THash_MD2 md2;
  THash_MD4 md4;
  for (const auto& [message, md2_digest, md4_digest] : cases) {
    EXPECT_EQ(BytesToHex(md2.ComputeHash(AsBytes(message))), md2_digest);
    EXPECT_EQ(BytesToHex(md4.ComputeHash(AsBytes(message))), md4_digest);
  }
}

TEST(Hash, AgreesWithOpenSslOnUnevenPieces) {
  OnBothPaths([] {
    for (const auto& row : kHashes) {
      const auto hash = row.Class();
      for (size_t size = 0; size <= 520; ++size) {
        const TBytes message = SampleBytes(size);
        TByteView rest = message;
        for (size_t piece = size % 7; piece <= rest.size(); piece = (piece * 5 + 1) % 193) {
          hash->Update(rest.first(piece));
          rest = rest.subspan(piece);
        }
        ASSERT_EQ(hash->ComputeHash(rest), PeerDigest(row.PeerName, message))
            << row.PeerName << " " << size;
      }
    }
  });
}

// A block that waits for the rest of its bytes is compressed with the whole blocks of the piece
// that fills it, in one run: the piece may fill it and leave none, one or many whole blocks, as a
// record's MAC does after its 13-byte header.
TEST(Hash, AgreesWithOpenSslWhereAPieceFillsAWaitingBlockAndGoesOn) {
  OnBothPaths([] {
    for (const auto& row : kHashes) {
      const auto hash = row.Class();
      for (const size_t first : {1, 13, 127}) {
        for (const size_t rest : {115, 130, 243, 371, 1024, 1037, 4096 + 13}) {
          const TBytes message = SampleBytes(first + rest);
          hash->Update(TByteView(message).first(first));
          ASSERT_EQ(hash->ComputeHash(TByteView(message).subspan(first)),
                    PeerDigest(row.PeerName, message))
              << row.PeerName << " " << first << "+" << rest;
        }
      }
    }
  });
}

// HMAC starts each message from copies of its pads' states, so a copy must go on as the original.
TEST(Hash, ACopiedStateGoesOnAsTheOriginalWouldAndOnlyWithinItsClass) {
  const TBytes message = SampleBytes(300);
  for (const auto& row : kHashes) {
    for (const size_t split : {0, 1, 64, 130}) {
      const auto original = row.Class(), copy = row.Class();
      original->Update(TByteView(message).first(split));
      const TBytes before = copy->ComputeHash();
      copy->Update(TByteView(message).first(7));
      if (!copy->CopyStateFrom(*original)) {
        EXPECT_EQ(copy->ComputeHash(), PeerDigest(row.PeerName, TByteView(message).first(7)))
            << row.PeerName << " changed when it copied nothing";
        continue;
      }
      EXPECT_EQ(ToBytes(copy->HashValue()), before) << row.PeerName;
      EXPECT_EQ(copy->ComputeHash(TByteView(message).subspan(split)),
                PeerDigest(row.PeerName, message))
          << row.PeerName << " " << split;
    }
  }
  THash_SHA2_256 sha256;
  THash_SHA2_224 sha224;
  sha256.Update(AsBytes("abc"));
  EXPECT_FALSE(sha224.CopyStateFrom(sha256));
  EXPECT_EQ(sha224.ComputeHash(), PeerDigest("SHA224", {}));
  EXPECT_TRUE(THash_SHA1().CopyStateFrom(THash_SHA1()));
  EXPECT_TRUE(THash_MD5().CopyStateFrom(THash_MD5()));
  EXPECT_FALSE(THash_MD5().CopyStateFrom(THash_MD4()));
}

TEST(Hash, TransformBlockCopiesItsInputAndTheDigestOutlivesInitialize) {
  THash_SHA1 hash;
  TBytes copy(3);
  EXPECT_EQ(hash.TransformBlock(AsBytes("ab"), copy), 2U);
  EXPECT_EQ(copy, (TBytes{'a', 'b', 0}));
  EXPECT_THROW(hash.TransformBlock(AsBytes("too long"), copy), Exception);
  hash.TransformFinal(AsBytes("c"));
  hash.Initialize();
  EXPECT_EQ(ToBytes(hash.HashValue()), PeerDigest("SHA1", AsBytes("abc")));
  EXPECT_EQ(hash.ComputeHashRange(AsBytes("abc"), 1, 1), PeerDigest("SHA1", AsBytes("b")));
}

TEST(Hash, CountsLengthsBeyondFourGibibytes) {
  // Skips the compression and gives the length field of the last block as its digest.
  class TLengthProbe : public TBlockHash {
   public:
    TLengthProbe() : TBlockHash(8, 64) {}
    void Initialize() override {}

   private:
    void Transform(TByteView blocks) override { last_ = blocks.last(8); }
    size_t HashFinal(TDigest& digest) override {
      Finish(std::endian::big);
      CopyBytes(last_, digest.data());
      return last_.size();
    }
    TByteView last_;
  } probe;
  const TBytes mebibyte(1 << 20);
  for (int i = 0; i < 4097; ++i) probe.Update(mebibyte);
  EXPECT_EQ(BytesToHex(probe.ComputeHash()), "0000000800800000");
}

TEST(Blake2b, KeysAndDigestLengthsAgreeWithPython) {
  THash_Blake2b hash;
  std::string ours;
  for (const size_t length : {1, 32, 64}) {
    for (const size_t key_size : {0, 5, 64}) {
      for (const size_t size : {0, 128, 129}) {
        hash.InitializeWithSize(length);
        hash.InitializeKey(TBytes(key_size, 'k'));
        ours += BytesToHex(hash.ComputeHash(TBytes(size, 'm'))) + "\n";
      }
    }
    EXPECT_EQ(hash.GetHashSize(), 64U);
  }
  EXPECT_EQ(ours, RunCommand(Python(R"(
import hashlib, itertools
for length, key, size in itertools.product((1, 32, 64), (0, 5, 64), (0, 128, 129)):
    print(hashlib.blake2b(b'm' * size, digest_size=length, key=b'k' * key).hexdigest())
)")));
  EXPECT_RAISES(hash.InitializeWithSize(0), Exception, "Invalid input arguments");
  EXPECT_RAISES(hash.InitializeWithSize(65), Exception, "Invalid input arguments");
  EXPECT_RAISES(hash.SetKey(TBytes(65)), Exception, "Invalid input arguments");
}

TEST(Hmac, MatchesPublishedVectors) {
  for (const auto& row : kHashes) {
    if (!row.MacVectors) continue;
    ForEachVector(row.MacVectors, {{"len", "key", "msg", "md"}}, [&](const TVector& vector) {
      THMAC mac(row.Class, vector.Bytes("key"));
      EXPECT_EQ(mac.ComputeHash(vector.Bytes("msg")), vector.Bytes("md"));
      EXPECT_EQ(mac.ComputeHash(vector.Bytes("msg")), vector.Bytes("md")) << "when reused";
    });
  }
}

TEST(Hmac, AgreesWithOpenSslOnKeysAroundTheBlockSize) {
  const TBytes keys = SampleBytes(129);
  for (const auto& row : kHashes) {
    if (!row.Vectors) continue;
    for (const int key_size : {0, 64, 65, 128, 129}) {
      THMAC mac(row.Class, TByteView(keys).first(key_size));
      TBytes expected(mac.GetHashSize());
      HMAC(EVP_get_digestbyname(row.PeerName), keys.data(), key_size, nullptr, 0, expected.data(),
           nullptr);
      EXPECT_EQ(mac.ComputeHash(), expected) << row.PeerName << " " << key_size;
    }
  }
  EXPECT_RAISES(THMAC(nullptr, TBytes()), Exception, "Invalid input arguments");
}

TEST(Ssl3Mac, PlacesTheSecretAsRfc6101Does) {
  const TBytes secret = SampleBytes(48), data = SampleBytes(100, 2);
  const auto expected = [&](const char* hash, size_t pad, bool data_first) {
    const TBytes key = Joined({secret, TBytes(pad, 0x36)});
    const TBytes inner = PeerDigest(hash, data_first ? Joined({data, key}) : Joined({key, data}));
    return PeerDigest(hash, Joined({secret, TBytes(pad, 0x5c), inner}));
  };
  TSsl3RecordMAC record(haSHA1, secret);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(record.ComputeHash(data), expected("SHA1", 40, false));
  EXPECT_RAISES(TSsl3RecordMAC(haMD2, secret), Exception,
                "TSsl3RecordMAC.Create.\r\nInvalid HashAlg: 8");

  TMD5SHA1CryptoServiceProvider handshake;
  handshake.IsTLS = false;
  EXPECT_RAISES(handshake.ComputeHash(), EScError, "Invalid input arguments");
  handshake.SetMasterSecret(secret);
  EXPECT_EQ(handshake.ComputeHash(data),
            Joined({expected("MD5", 48, true), expected("SHA1", 40, true)}));
}

}  // namespace
}  // namespace xelvantis::test
