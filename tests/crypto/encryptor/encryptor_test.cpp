/*
 * Checks that values encrypted for storage decrypt to the same plain bytes, and that damaged, cut
 * or foreign ones are refused or left alone. The tests share a fixture whose encryptor starts with
 * a password and default settings; some tests change its settings and others sweep every
 * combination. Helpers run a stored value through decryption as bytes and as a BLOB. The stored
 * layout is compared with a separate Python model, so a mistake made alike in encrypting and
 * decrypting still shows.
 */
#include "crypto/encryptor/encryptor.h"

#include "crypto/vectors.h"
#include "foundation/blob/blob.h"
#include "runtime/text/text.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using enum TDecryptStatus;

constexpr std::string_view kPassword = "pässwörd \U0001F511";

// GoogleTest builds a new fixture for each test, so changes to settings, key or password do not
// reach the next one.
class Encryptor : public testing::Test {
 protected:
  Encryptor() { encryptor_.SetPassword(kPassword); }

  // Visits every header, cipher and hash.
  void ForEachSetting(const std::function<void()>& visit) {
    // The index is a mixed-radix number of 3 headers, 4 hashes and 7 ciphers, 84 settings in all.
    // Setting 17 gives header 17 % 3 = 2, hash 17 / 3 % 4 = 1 and cipher 17 / 12 = 1. The last
    // setting stays in force after the loop.
    for (int setting = 0; setting < 3 * 7 * 4; ++setting) {
      SCOPED_TRACE(setting);
      encryptor_.DataHeader = static_cast<TCREncDataHeader>(setting % 3);
      encryptor_.HashAlgorithm = static_cast<TCRHashAlgorithm>(setting / 3 % 4);
      encryptor_.SetEncryptionAlgorithm(static_cast<TCREncryptionAlgorithm>(setting / 12));
      visit();
    }
  }

  // Decryption works in place on the by-value copy, which is then cut to the reported size, so the
  // caller's stored value stays as it was.
  TBytes Decrypted(TBytes stored, TDataType type = dtBytes) {
    const TDecryptResult result = TCREncryptorUtils::DecryptFunc(encryptor_)(stored, type);
    EXPECT_EQ(result.Status, kDecrypted);
    stored.resize(result.Size);
    return stored;
  }

  static Ref<TBlob> BlobOf(TByteView bytes, size_t piece_size) {
    auto blob = MakeRef<TBlob>();
    blob->SetAsBytes(bytes);
    blob->Defrag(piece_size);
    return blob;
  }

  // Expects the same error, and no change, from the value as bytes and as a BLOB.
  template <class Error>
  void ExpectRefusal(const TBytes& stored, const std::string& message) {
    // Decryption overwrites its input, so comparing with the original afterwards shows that a
    // refusal leaves no half-decrypted bytes. Pieces of 10 bytes do not line up with cipher
    // blocks.
    TBytes data = stored;
    EXPECT_RAISES(encryptor_.DecryptValue(data, dtBytes), Error, message);
    EXPECT_EQ(data, stored);
    const auto blob = BlobOf(stored, 10);
    EXPECT_RAISES(encryptor_.DecryptValue(*blob), Error, message);
    EXPECT_EQ(blob->AsBytes(), stored);
  }

  TCREncryptor encryptor_;
  // These 19 bytes are no multiple of an 8- or 16-byte block, so the last block is partly filled.
  const TBytes plain_ = ToBytes("4111 1111 1111 1111");
};

TEST_F(Encryptor, StoredFormatAgreesWithAnIndependentModelInBothDirections) {
  const size_t sizes[] = {0, 1, 4, 8, 23, 24, 100};
  std::string input;
  ForEachSetting([&] {
    for (const size_t size : sizes) {
      const TBytes plain = SampleBytes(size);
      // Each line is one case for the model. The x before each hex field keeps a token there even
      // when the plain value is empty.
      input +=
          Format("%d %d %d x%s x%s x%s\n", encryptor_.DataHeader, encryptor_.EncryptionAlgorithm(),
                 encryptor_.HashAlgorithm, ToHex(AsBytes(kPassword)), ToHex(plain),
                 ToHex(encryptor_.EncryptBuffer(plain)));
    }
  });
  const std::string output =
      RunCommand(Python(ReadFile(SourceDir() / "tests/crypto/encryptor/format_model.py")), input);
  const auto lines = Split(output, '\n');
  size_t line = 0;
  ForEachSetting([&] {
    // The model answers with one hex value per case in input order, so this loop must visit
    // settings and sizes exactly as the first one did. A missing line makes at() throw.
    for (const size_t size : sizes)
      EXPECT_EQ(Decrypted(TryFromHex(lines.at(line++)).value()), SampleBytes(size));
  });
}

TEST_F(Encryptor, EachFieldTypeCarriesTheValueItsOwnWay) {
  const auto encrypt = TCREncryptorUtils::EncryptFunc(encryptor_);
  // An empty value takes 16 bytes of tag, 8 of IV, 8 that end in the length and 20 of digest.
  // These 52 bytes are rounded up to 56, or 112 hex digits.
  EXPECT_EQ(encrypt({}, dtString).Size, 112U) << "by default: tag, SHA-1 and 8-byte blocks";
  EXPECT_NE(encryptor_.EncryptBuffer(plain_), encryptor_.EncryptBuffer(plain_));

  // Without a header there is no random part and no growth: 19 bytes stay 19, and repeated calls
  // agree, which the comparisons below rely on.
  encryptor_.DataHeader = ehNone;
  const TBytes binary = encryptor_.EncryptBuffer(plain_);
  const std::string hex = ToHex(binary);
  const std::u16string wide = ToUtf16(hex);
  // The size counts characters for strings, so UTF-16 hex is 38 long, but bytes for BLOBs, where
  // the same text takes 76.
  const std::tuple<TDataType, Variant, size_t> cases[] = {
      {dtBytes, binary, 19},
      {dtString, hex, 38},
      {dtWideString, wide, 38},
      {dtTextBlob, ToBytes(hex), 38},
      {dtWideTextBlob, ToBytes(AsBytes(wide)), 76},
  };
  for (const auto& [type, value, size] : cases) {
    EXPECT_TRUE(encrypt(plain_, type).Value == value) << type;
    EXPECT_EQ(encrypt(plain_, type).Size, size) << type;
  }

  for (const TCREncDataHeader header : {ehTagAndHash, ehNone}) {
    encryptor_.DataHeader = header;
    // The digits after the terminator are valid hex, so reading past the zero would add two bytes
    // to the value instead of failing.
    const std::string text = ToHex(encryptor_.EncryptBuffer(plain_)), slot = text + '\0' + "ABCD";
    EXPECT_EQ(Decrypted(ToBytes(slot), dtString), plain_);
    EXPECT_EQ(Decrypted(ToBytes(AsBytes(ToUtf16(slot))), dtWideString), plain_);
    EXPECT_EQ(Decrypted(ToBytes(LowerCase(text)), dtTextBlob), plain_);
    EXPECT_EQ(Decrypted(ToBytes(AsBytes(ToUtf16(text))), dtWideTextBlob), plain_);
  }
  EXPECT_RAISES(encrypt(plain_, dtBlob), Exception, "Data type can't be encrypted: 31");
  EXPECT_RAISES(Decrypted(plain_, dtInt32), Exception, "Data type can't be encrypted: 9");
}

TEST_F(Encryptor, DecryptsBlobsWhateverTheirPieces) {
  ForEachSetting([&] {
    // Pieces of 1 and 31 bytes split the tag, IV and blocks, and the largest case spans many
    // pieces.
    for (const auto& [size, piece_size] : {std::pair(0, 5), {70, 1}, {70, 31}, {17'000, 1001}}) {
      const TBytes plain = SampleBytes(size);
      const auto blob = BlobOf(encryptor_.EncryptBuffer(plain), piece_size);
      blob->EnableCache();
      EXPECT_EQ(encryptor_.DecryptValue(*blob), (TDecryptResult{plain.size(), kDecrypted}));
      EXPECT_EQ(blob->AsBytes(), plain);
      // The decrypted content counts as the original value, so a rollback must not bring the
      // ciphertext back.
      EXPECT_FALSE(blob->CanRollback());
    }
  });
}

TEST_F(Encryptor, LeavesUntaggedValuesAlone) {
  // The 31-digit text is one digit short of the 32 that a 16-byte tag takes in hex.
  for (const std::string text :
       {"", "plain", "C544E5292C9C42A5B94FE2791270290", "C544E5292C9C42A5B94FE27912702902AA"}) {
    const TDecryptResult untouched{text.size(), kNotEncrypted};
    TBytes data = ToBytes(text), wide = ToBytes(AsBytes(ToUtf16(text)));
    EXPECT_EQ(encryptor_.DecryptValue(data, dtString), untouched);
    EXPECT_EQ(encryptor_.DecryptValue(data, dtBytes), untouched);
    EXPECT_EQ(encryptor_.DecryptValue(wide, dtWideString), untouched);
    EXPECT_EQ(encryptor_.DecryptValue(*BlobOf(data, 3)), untouched);
    EXPECT_EQ(data, ToBytes(text));
  }
}

TEST_F(Encryptor, DropsTheZeroPaddingOfAFixedLengthColumn) {
  TBytes stored;
  // Each encryption differs, so the loop soon finds one whose last ciphertext byte is itself zero.
  // Dropping every trailing zero would then lose part of the value.
  encryptor_.DataHeader = ehTag;
  while (stored.empty() || stored.back() != 0) stored = encryptor_.EncryptBuffer(plain_);
  stored.resize(stored.size() + 21);
  EXPECT_EQ(Decrypted(stored), plain_);

  encryptor_.DataHeader = ehTagAndHash;
  // Once the zeros are dropped at most 30 bytes count, which is below the 52 that a tag and digest
  // need.
  std::fill(stored.begin() + 30, stored.end(), 0);
  EXPECT_RAISES(Decrypted(stored), Exception, "Invalid encrypted data size");
}

TEST_F(Encryptor, RefusesCutChangedAndOversizedValues) {
  const TBytes stored = encryptor_.EncryptBuffer(plain_);
  for (size_t size = 16; size < stored.size(); ++size) {
    // 52 is the smallest size with a tag, IV, length and SHA-1 digest. Of the cut sizes only 56
    // and 64 pass both conditions, so only those get as far as being decrypted.
    const bool whole_blocks = size >= 52 && size % 8 == 0;
    ExpectRefusal<Exception>(
        {stored.begin(), stored.begin() + size},
        whole_blocks ? "Encrypted data is corrupt" : "Invalid encrypted data size");
  }
  const auto changed = [&](size_t index, uint8_t bits) {
    TBytes copy = stored;
    copy[index] ^= bits;
    return copy;
  };
  // In CBC the IV's last four bytes flip those of the stored length.
  ExpectRefusal<EInvalidEncData>(changed(23, 0x80), "Encrypted data is corrupt");
  // The length 19 becomes 51, more than the 72 stored bytes can hold. Flipping bit 1 instead gives
  // 18, which fits, so only the digest catches it below.
  ExpectRefusal<EInvalidEncData>(changed(20, 0x20), "Encrypted data is corrupt");
  for (const size_t index : {size_t{20}, size_t{35}, stored.size() - 1}) {
    ExpectRefusal<EInvalidHash>(changed(index, 1), "Encrypted data is corrupt - Invalid hash");
  }
  TBytes oversized = stored;
  // The added block is not zero, so it is not dropped as column padding, and it keeps the size a
  // whole number of blocks.
  Append(oversized, TBytes(8, 1));
  ExpectRefusal<EInvalidHash>(oversized, "Invalid hash");
  encryptor_.SetPassword("another");
  // A wrong key yields a random length, so either the length check or the digest may fail from run
  // to run. Only the common base class and message start are certain.
  ExpectRefusal<Exception>(stored, "Encrypted data is corrupt");
}

TEST_F(Encryptor, EachByteOfAnEightBitPasswordIsACharacterOfItsOwn) {
  encryptor_.SetPassword("\xFF");
  // If bytes that are not valid UTF-8 all became one replacement character, FF and FE would give
  // the same key.
  const TBytes stored = encryptor_.EncryptBuffer(plain_);
  encryptor_.SetPassword("\xFE");
  ExpectRefusal<Exception>(stored, "Encrypted data is corrupt");
  encryptor_.SetPassword(u"\u00FF");
  EXPECT_EQ(Decrypted(stored), plain_);

  // A wide password is taken as it is.
  encryptor_.SetPassword(u"\U0001F511");
  const TBytes wide = encryptor_.EncryptBuffer(plain_);
  encryptor_.SetPassword("\xF0\x9F\x94\x91");
  ExpectRefusal<Exception>(wide, "Encrypted data is corrupt");
}

// Whatever the cipher's block and the digest's size, a changed byte after the tag is refused or, in
// the filler, left unnoticed; it never gives other plain bytes.
TEST_F(Encryptor, UnderADigestNoChangedByteGivesAnotherValue) {
  ForEachSetting([&] {
    // This return leaves only the current setting; the sweep goes on.
    if (encryptor_.DataHeader != ehTagAndHash) return;
    const TBytes stored = encryptor_.EncryptBuffer(plain_);
    // The tag is skipped because a change there makes the value count as not encrypted.
    for (size_t index = 16; index < stored.size(); ++index) {
      TBytes data = stored;
      data[index] ^= 0x41;
      const auto blob = BlobOf(data, 1 + index % 13);
      for (const auto& decrypt : std::initializer_list<std::function<TBytes()>>{
               [&] { return Decrypted(data); },
               [&] {
                 EXPECT_EQ(encryptor_.DecryptValue(*blob).Status, kDecrypted);
                 return blob->AsBytes();
               }}) {
        try {
          EXPECT_EQ(decrypt(), plain_) << index;
        } catch (const Exception&) {
        }
      }
    }
  });
}

TEST_F(Encryptor, WithoutAHeaderRefusesTextThatIsNotHexadecimalToItsEnd) {
  encryptor_.DataHeader = ehNone;
  const std::string text = ToHex(TCREncryptorUtils::EncryptBufferFunc(encryptor_)(plain_));
  EXPECT_EQ(Decrypted(ToBytes(text + "   "), dtString), plain_) << "a CHAR column's padding";
  // An odd digit count and digits after the padding are refused rather than cut off.
  for (const std::string& bad : {std::string("plain"), text + "0", text + " 00"}) {
    EXPECT_RAISES(Decrypted(ToBytes(bad), dtString), EInvalidEncData, "Encrypted data is corrupt");
    EXPECT_THROW(Decrypted(ToBytes(AsBytes(ToUtf16(bad))), dtWideTextBlob), EInvalidEncData);
  }
}

TEST_F(Encryptor, CanSkipOrAcceptAValueWithAWrongDigest) {
  TBytes stored = encryptor_.EncryptBuffer(plain_);
  // The last block holds digest bytes and none of the value, so the value itself still decrypts
  // correctly.
  stored.back() ^= 1;
  encryptor_.InvalidHashAction = ihIgnoreError;
  EXPECT_EQ(Decrypted(stored), plain_);
  EXPECT_EQ(encryptor_.DecryptValue(*BlobOf(stored, 7)),
            (TDecryptResult{plain_.size(), kDecrypted}));

  encryptor_.InvalidHashAction = ihSkipData;
  const auto blob = BlobOf(stored, 7);
  EXPECT_EQ(encryptor_.DecryptValue(*blob), (TDecryptResult{0, kSkipped}));
  EXPECT_EQ(blob->GetSize(), 0U);
  EXPECT_EQ(encryptor_.DecryptValue(stored, dtBytes), (TDecryptResult{0, kSkipped}));
}

TEST_F(Encryptor, AKeyAndAPasswordReplaceEachOther) {
  // One block under a zero IV is the bare cipher.
  encryptor_.DataHeader = ehNone;
  encryptor_.SetEncryptionAlgorithm(eaAES128);
  // The range starts at index 1 and takes 16 bytes, leaving out the 1 at either end.
  encryptor_.SetKeyRange(TBytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1, 16);
  EXPECT_EQ(ToHex(encryptor_.EncryptBuffer(TBytes(16))), "66E94BD4EF8A2C3B884CFA59CA342B2E");
  EXPECT_EQ(encryptor_.Password(), u"");

  // AES takes keys of 16, 24 or 32 bytes, so 20 is refused although it lies within the range. The
  // failed call also leaves no usable key, as the next line shows.
  EXPECT_RAISES(encryptor_.SetKey(TBytes(20)), Exception, "must be 16-32 bytes");
  EXPECT_RAISES(encryptor_.EncryptBuffer(plain_), Exception, "must be 16-32 bytes");
  encryptor_.SetPassword("a");
  // The refused empty password also discards "a", so decrypting afterwards fails for want of a
  // key.
  EXPECT_RAISES(encryptor_.SetPassword(""), Exception, "Key is invalid. Set Key or Password first");
  EXPECT_RAISES(Decrypted(plain_), Exception, "Key is invalid");
}

TEST_F(Encryptor, SavesItsPasswordComplementedAndReadsBothForms) {
  TCREncryptor loaded;
  EXPECT_FALSE(loaded.DefineProperties().at(1).Write);
  loaded.DefineProperties().at(0).Read("Ab");
  const auto properties = loaded.DefineProperties();
  EXPECT_FALSE(properties[0].Write);
  EXPECT_EQ(properties[1].Name, "EncryptedPassword");
  // Each UTF-16 unit is complemented and written low byte first: 'A' is 0041, its complement FFBE,
  // saved as BEFF.
  EXPECT_EQ(properties[1].Write(), "BEFF9DFF");
  properties[1].Read(encryptor_.DefineProperties()[1].Write());
  EXPECT_EQ(loaded.Password(), encryptor_.Password());
  loaded.SetPassword(u"\U0001F511");
  // A character beyond 16 bits is saved as its two surrogates: D83D becomes 27C2 and DD11 becomes
  // 22EE.
  EXPECT_EQ(loaded.DefineProperties()[1].Write(), "C227EE22");
}

}  // namespace
}  // namespace xelvantis::test
