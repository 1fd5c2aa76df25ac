/*
 * Seals one fixed session into tickets and checks when they open again, under a clock that the
 * tests pass in as a number, so nothing waits for real time. The fixture supplies the options and
 * the session, and each test bends the options before it creates a ticket. The keys behind
 * GetTicketKeys are reached without the options, so the times given to it act on later opens too.
 */
#include "security/tls/protocol/session_tickets.h"

#include <gmock/gmock.h>

#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

constexpr int64_t kNow = 1'800'000'000;
constexpr int64_t kDay = 86400;

class SessionTickets : public testing::Test {
 protected:
  SessionTickets() {
    session_.Protocol = spTls13;
    session_.CipherAlgorithm = caAES_256_GCM_SHA384;
    session_.MasterSecret = ToSecret(Pattern(48));
  }

  bool Opens(TByteView ticket, int64_t now = kNow, std::optional<uint32_t> age = {}) {
    const auto opened = OpenTicket(options_, ticket, age, now);
    return opened && opened->Session.MasterSecret == session_.MasterSecret;
  }

  TScSecurityOptions options_;
  TScSSLSessionInfo session_;
};

TEST_F(SessionTickets, OpenOnlyUnchangedAndWithinTheirLifetime) {
  const TScNewSessionTicket ticket = CreateTicket(options_, session_, kNow);
  ASSERT_EQ(ticket.Ticket.size(), 192);
  // The age is in milliseconds with AgeAdd added, wrapping as 32 bits do: 600'000 is the 600
  // seconds that the default lifetime allows.
  EXPECT_TRUE(Opens(ticket.Ticket, kNow + 600, ticket.AgeAdd + 600'000));
  EXPECT_FALSE(Opens(ticket.Ticket, kNow + 601));
  EXPECT_FALSE(Opens(ticket.Ticket, kNow - 1));
  EXPECT_FALSE(Opens(ticket.Ticket, kNow, ticket.AgeAdd + 600'001));
  // Flips one bit in each byte in turn, and cuts the ticket to every shorter length, from 0 to 191
  // bytes.
  for (size_t i = 0; i < ticket.Ticket.size(); ++i) {
    TBytes changed = ticket.Ticket;
    changed[i] ^= 1;
    EXPECT_FALSE(Opens(changed) || Opens(TByteView(ticket.Ticket).first(i))) << i;
  }
  EXPECT_NE(CreateTicket(options_, session_, kNow).Nonce, ticket.Nonce);
}

TEST_F(SessionTickets, OutliveOneChangeOfKeysButNotTwo) {
  options_.SessionTicketLifetime = UINT32_MAX;
  const TScNewSessionTicket ticket = CreateTicket(options_, session_, kNow);
  EXPECT_EQ(ticket.Lifetime, 7 * kDay);
  const TBytes name = GetTicketKeys(kNow).Name;
  EXPECT_EQ(GetTicketKeys(kNow + kDay).Name, name);
  EXPECT_NE(GetTicketKeys(kNow + kDay + 1).Name, name);
  EXPECT_TRUE(Opens(ticket.Ticket));
  // Moving on three days drops the key. The open below still uses kNow, within the lifetime, so
  // only the missing key can fail it.
  GetTicketKeys(kNow + 3 * kDay);
  EXPECT_FALSE(Opens(ticket.Ticket));
}

TEST_F(SessionTickets, TheApplicationMaySupplyTheKeysOrTheFormat) {
  const TScTicketKey key{Pattern(16), ToSecret(Pattern(16))};
  options_.OnGetTicketKey = [&] { return key; };
  const TBytes ticket = CreateTicket(options_, session_, kNow).Ticket;
  // A key supplied for sealing is not used for opening until OnFindTicketKey returns it.
  EXPECT_FALSE(Opens(ticket));
  options_.OnFindTicketKey = [&](TByteView) { return key.Key; };
  EXPECT_TRUE(Opens(ticket));

  options_.OnEncodeTicket = [](const auto&, auto& fields) { fields.Ticket = {7}; };
  options_.OnDecodeTicket = [&](auto& fields, auto& session) {
    session = session_;
    return fields.Ticket == TBytes{7};
  };
  // A day exceeds the 600 seconds, yet this opens: with its own format the application decides
  // about expiry.
  EXPECT_TRUE(Opens(CreateTicket(options_, session_, kNow).Ticket, kNow + kDay));
  EXPECT_FALSE(Opens(ticket));
}

}  // namespace
}  // namespace xelvantis::test
