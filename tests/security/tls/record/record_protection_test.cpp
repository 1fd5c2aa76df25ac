#include "security/tls/record/record_protection.h"

#include <gmock/gmock.h>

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
      EXPECT_EQ(error.Description, adBadRecordMac);
    }
  }
}

}  // namespace
}  // namespace xelvantis::test
