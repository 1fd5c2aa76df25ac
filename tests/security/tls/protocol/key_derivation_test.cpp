/*
 * Tests the key derivations of SSL 3.0 to TLS 1.3 against the openssl command, the handshake trace
 * of RFC 8448 and published HKDF vectors. The derivations are streams that yield bytes piece by
 * piece, so most tests read in uneven pieces to show that the cut does not change the output. The
 * TLS 1.3 test walks the key schedule, feeding each stage's secret into the next, and the last one
 * checks where finite streams end.
 */
#include "security/tls/protocol/key_derivation.h"

#include <gmock/gmock.h>

#include <map>

#include "crypto/hash/sha.h"
#include "crypto/vectors.h"
#include "runtime/text/text.h"
#include "security/core/fails_with.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

// Whole handshakes with other implementations show the rest; these are the sizes that they miss.
TEST(KeyDerivation, StreamsReadInPiecesAgreeWithOpenSsl) {
  // An odd length matters to the TLS 1.0 function, which splits the secret into two halves: of 33
  // bytes each half gets 17, and they share the middle one.
  const TBytes secret = Pattern(33);
  const auto expect = [&](TDeriveBytes&& stream, const std::string& kdf,
                          const std::string& digest) {
    // After 7 bytes the stream stands inside a digest block and must keep the remainder for the
    // next call. The total of 207 ends inside a block as well, for 16, 20, 32 and 48 byte digests.
    const TSecretBytes head = stream.GetBytes(7);
    const bool hkdf = kdf == "HKDF";
    std::vector<std::string> command = {"kdf", "-binary", "-keylen", "207"};
    // The TLS function simply joins label and seed, hence "labelseed" as one seed. HKDF has no
    // label and takes the seed as its info.
    for (const std::string& option :
         {"digest:" + digest, (hkdf ? "hexkey:" : "hexsecret:") + ToHex(secret),
          std::string(hkdf ? "info:seed" : "seed:labelseed"), std::string("mode:EXPAND_ONLY")}) {
      // Only HKDF has a mode. It must be expansion alone, because the stream takes its secret as
      // an already extracted key.
      if (hkdf || !option.starts_with("mode")) command.insert(command.end(), {"-kdfopt", option});
    }
    command.push_back(kdf);
    EXPECT_EQ(ToHex(Concatenate(head, stream.GetBytes(200))), ToHex(AsBytes(OpenSsl(command))));
  };
  const TByteView seed = AsBytes("seed");
  expect(TPseudoRandomDeriveBytes1(secret, "label", seed), "TLS1-PRF", "MD5-SHA1");
  // SHA-1 is asked for but SHA-256 expected: TLS 1.2 uses SHA-256 for the suites that were defined
  // with older hashes.
  expect(TPseudoRandomDeriveBytes12(secret, "label", seed, haSHA1), "TLS1-PRF", "SHA256");
  expect(TPseudoRandomDeriveBytes12(secret, "label", seed, haSHA2_384), "TLS1-PRF", "SHA384");
  expect(THMACDeriveKeyBytes(HashClassOf<THash_SHA2_256>, secret, seed), "HKDF", "SHA256");
}

// The full handshake of RFC 8448, section 3, with TLS_AES_128_GCM_SHA256. From the trace come the
// shared secret, the hashes of two transcripts and the application traffic secrets; every other
// value here is derived from the one before it.
TEST(KeyDerivation, TheTls13ScheduleGivesTheSecretsOfRfc8448) {
  const THashClass sha256 = HashClassOf<THash_SHA2_256>;
  const auto hex = [](std::string_view text) { return TryFromHex(text).value(); };
  const auto derive = [&](TByteView secret, std::string_view label, TByteView context) {
    return HkdfExpandLabel(sha256, secret, label, context, THash_SHA2_256::HashSize);
  };
  const auto expect_keys = [&](TByteView secret, std::string_view key, std::string_view iv) {
    // 16 bytes of key and 12 of nonce are what AES-128-GCM takes; the context is empty for both.
    EXPECT_EQ(ToBytes(HkdfExpandLabel(sha256, secret, "key", {}, 16)), hex(key));
    EXPECT_EQ(ToBytes(HkdfExpandLabel(sha256, secret, "iv", {}, 12)), hex(iv));
  };
  // Where a stage has no messages to cover, the schedule uses the hash of nothing, 32 bytes long,
  // and not an empty context.
  const TBytes empty_hash = THash_SHA2_256().ComputeHash();
  const TBytes hello_hash = hex("860C06EDC07858EE8E78F0E7428C58EDD6B43F2CA3E6E95F02ED063CF0E1CAD8");
  const TBytes client_finished_hash =
      hex("209145A96EE8E2A122FF810047CC952684658D6049E86429426DB87C54AD143D");

  // No pre-shared key takes part in this handshake, so the input is just a block of the hash's
  // size.
  const TSecretBytes early = HkdfExtract(sha256, {}, TBytes(32));
  EXPECT_EQ(ToBytes(early),
            hex("33AD0A1C607EC03B09E6CD9893680CE210ADF300AA1F2660E1B22E10F170F92A"));
  // The salt is the previous secret passed through "derived", and the new input is the shared
  // secret of the key exchange.
  const TSecretBytes handshake =
      HkdfExtract(sha256, derive(early, "derived", empty_hash),
                  hex("8BD4054FB55B9D63FDFBACF9F04B9F0D35E6D63F537563EFD46272900F89492D"));
  EXPECT_EQ(ToBytes(handshake),
            hex("1DC826E93606AA6FDC0AADC12F741B01046AA6B99F691ED221A9F0CA043FBEAC"));

  // Both sides use the same transcript hash, up to the server's hello, so the label alone keeps
  // their secrets apart.
  const TSecretBytes client_handshake = derive(handshake, "c hs traffic", hello_hash);
  const TSecretBytes server_handshake = derive(handshake, "s hs traffic", hello_hash);
  EXPECT_EQ(ToBytes(client_handshake),
            hex("B3EDDB126E067F35A780B3ABF45E2D8F3B1A950738F52E9600746A0E27A55A21"));
  EXPECT_EQ(ToBytes(server_handshake),
            hex("B67B7D690CC16C4E75E54213CB2D37B4E9C912BCDED9105D42BEFD59D391AD38"));
  expect_keys(client_handshake, "DBFAA693D1762C5B666AF5D950258D01", "5B04A2835A930925ECF17717");
  expect_keys(server_handshake, "3FCE516009C21727D0F2E4E86EE403BC", "5D7A78492F23BA6DBE14DCEA");

  // The last stage has no new secret to mix in; what it adds is the "derived" step and another
  // extraction.
  const TSecretBytes master =
      HkdfExtract(sha256, derive(handshake, "derived", empty_hash), TBytes(32));
  EXPECT_EQ(ToBytes(master),
            hex("18DF06843D13A08BF2A449844C5F8A478001BC4D4C627984D5A41DA8D0402919"));
  // This secret covers the transcript through the client's Finished, hence the second hash.
  EXPECT_EQ(ToBytes(derive(master, "res master", client_finished_hash)),
            hex("7DF235F2031D2A051287D02B0241B0BFDAF86CC856231F2D5ABA46C434EC196C"));
  // The application traffic secrets are taken from the trace, so here just the expansion into key
  // and nonce is checked.
  expect_keys(hex("9E40646CE79A7F9DC05AF8889BCE6552875AFA0B06DF0087F792EBB7C17504A5"),
              "17422DDA596ED5D9ACD890E3C63F5051", "5B78923DEE08579033E523D9");
  expect_keys(hex("A11AF9F05531F856AD47116B45A950328204B4F44BFB6B3A4B4F1F3FCB631643"),
              "9F02283B6C9C07EFC26BB9F2AC92E356", "CF782B88DD83549AADF1E984");
}

// RFC 5869's cases, an empty salt and info among them, and a long output read in uneven pieces.
TEST(KeyDerivation, HkdfGivesThePublishedKeys) {
  const std::map<std::string, THashClass> hashes = {{"SHA-1", HashClassOf<THash_SHA1>},
                                                    {"SHA-256", HashClassOf<THash_SHA2_256>}};
  size_t checked = 0;
  const auto check = [&](const TVector& vector) {
    // A hash name missing from the map throws, so such a vector cannot pass unnoticed.
    const THashClass hash = hashes.at(vector.Text("hash"));
    const TSecretBytes key = HkdfExtract(hash, vector.Bytes("salt"), vector.Bytes("ikm"));
    if (vector.Has("prk")) {
      EXPECT_EQ(ToBytes(key), vector.Bytes("prk"));
    }
    THMACDeriveKeyBytes stream(hash, key, vector.Bytes("info"));
    const size_t length = vector.Number("l");
    // A third first and then the rest: an output of 42 bytes is read as 14 and 28, neither a
    // multiple of a digest.
    const TSecretBytes head = stream.GetBytes(length / 3);
    EXPECT_EQ(ToBytes(Concatenate(head, stream.GetBytes(length - head.size()))),
              vector.Bytes("okm"));
    ++checked;
  };
  const TVectorKeys keys = {{"count", "hash", "ikm", "salt", "info", "l", "okm"}, {"prk"}};
  ForEachVector("KDF/rfc-5869-HKDF-*.txt", keys, check);
  ForEachVector("KDF/hkdf-generated.txt", keys, check);
  // Catches vectors that were skipped or files that were not found.
  EXPECT_EQ(checked, 8U);
}

TEST(KeyDerivation, FiniteStreamsEndInsteadOfRepeating) {
  TSsl3DeriveBytes ssl3(Pattern(48), Pattern(64));
  // SSL 3.0 salts its MD5 blocks with "A", "BB" and so on up to 26 letters, which gives 26 * 16 =
  // 416 bytes.
  ssl3.GetBytes(416);
  EXPECT_FAILS_WITH(ssl3.GetBytes(1), seSsl3PseudoRandomError);
  THMACDeriveKeyBytes hkdf(HashClassOf<THash_SHA2_256>, Pattern(32), {});
  // The HKDF block counter is one byte that starts at 1, so 255 blocks of 32 bytes, 8160 in all,
  // are the limit.
  hkdf.GetBytes(255 * 32);
  EXPECT_FAILS_WITH(hkdf.GetBytes(1), seInvalidInputArgs);
}

}  // namespace
}  // namespace xelvantis::test
