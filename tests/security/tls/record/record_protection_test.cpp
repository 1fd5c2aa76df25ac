#include "security/tls/record/record_protection.h"

#include <gmock/gmock.h>

#include "crypto/hash/ssl3_mac.h"
#include "security/core/suites/cipher_suites.h"
#include "security/tls/test_pki.h"
#include "security/tls/wire/alerts.h"

namespace xelvantis::test {
namespace {

// Both ends of one direction under TLS_AES_128_GCM_SHA256.
std::unique_ptr<TRecordProtection> Tls13End() {
  auto cipher = TCipherSuites::Definition(caAES_128_GCM_SHA256).CipherClass();
  cipher->SetMode(cmGCM);
  cipher->SetKey(Pattern(16));
  return std::make_unique<TRecordProtection>(spTls13, std::move(cipher), Pattern(12), nullptr);
}

// TLS 1.3 ends a plaintext with its real content type, which any number of zeros may follow
// (RFC 8446, section 5.4). Sealed with the type ctUnknown, the plaintext of a case ends in one
// more zero, so each case says the whole of what the receiver finds.
TEST(RecordProtection, ATls13PlaintextEndsWithItsTypeAndThenOnlyZeros) {
  struct TCase {
    TBytes Plain;
    std::optional<TScErrorCode> Error;
  };
  // Without a type, or as change_cipher_spec, it is unexpected (RFC 8446, sections 5.4 and 5).
  const TCase cases[] = {{{'h', 'i', ctApplicationData, 0, 0}, {}},
                         {{'h', 'i', ctHandshake}, {}},
                         {{}, seCorruptMessage},
                         {{0, 0, 0}, seCorruptMessage},
                         {{'h', 'i', ctChangeCipherSpec}, seCorruptMessage}};
  for (const TCase& item : cases) {
    SCOPED_TRACE(testing::PrintToString(item.Plain));
    const auto sender = Tls13End();
    const auto receiver = Tls13End();
    TRecordMessageInfo header{ctUnknown, 0x0303, item.Plain.size()};
    TBytes body(item.Plain.size() + TRecordProtection::kMaxOverhead);
    sender->Seal(header, item.Plain, body);
    body.resize(header.RecordLength);
    EXPECT_EQ(header.ContentType, ctApplicationData);
    try {
      const TPlainRecord record = receiver->Open(header, body);
      EXPECT_FALSE(item.Error);
      EXPECT_EQ(record.ContentType, item.Plain[2]);
      EXPECT_EQ(ToBytes(record.Fragment), (TBytes{'h', 'i'}));
    } catch (const EScAlertError& error) {
      EXPECT_EQ(error.ErrorCode, item.Error);
      EXPECT_EQ(error.Description, adUnexpectedMessage);
    }
  }
}

// SSL 3.0 does not say what the padding holds, but it must be shorter than a block (RFC 6101,
// section 5.2.3.2). The record is built by hand: our sender always pads as little as it can.
TEST(RecordProtection, Ssl3PaddingMayNotFillABlock) {
  constexpr size_t kBlock = 16;
  const TBytes key = Pattern(16), iv = Pattern(kBlock), mac_key = Pattern(20);
  const auto cipher = [&] {
    auto created = TCipherSuites::Definition(caRSA_AES_128_CBC_SHA).CipherClass();
    created->SetMode(cmCBC);
    created->SetKey(key);
    created->SetIV(iv);
    return created;
  };
  const TBytes fragment = {'h', 'i', '!'};
  for (const size_t padding : {kBlock - 8, 2 * kBlock - 8}) {
    SCOPED_TRACE(padding);
    TSsl3RecordMAC mac(haSHA1, mac_key);
    TBytes sequence_type_length = {0, 0, 0, 0, 0, 0, 0, 0, ctApplicationData, 0, 3};
    mac.Update(sequence_type_length);
    TBytes body = fragment;
    Append(body, mac.TransformFinalBlock(fragment));
    Append(body, TBytes(padding, 0xAA));
    body.push_back(static_cast<uint8_t>(padding));
    ASSERT_EQ(body.size() % kBlock, 0u);
    cipher()->Encode(body);

    TRecordProtection receiver(spSsl3, cipher(), {},
                               std::make_unique<TSsl3RecordMAC>(haSHA1, mac_key));
    const TRecordMessageInfo header{ctApplicationData, 0x0300, body.size()};
    if (padding < kBlock) {
      EXPECT_EQ(ToBytes(receiver.Open(header, body).Fragment), fragment);
    } else {
      try {
        receiver.Open(header, body);
        ADD_FAILURE() << "opened";
      } catch (const EScAlertError& error) {
        EXPECT_EQ(error.Description, adBadRecordMac);
      }
    }
  }
}

}  // namespace
}  // namespace xelvantis::test
