/*
 * Pins down how SSH options are read from text and how session records copy or borrow their parts,
 * without opening a connection. Lists and terminal settings are copied by Assign, and later
 * changes to a copied list must not show in its source. A client record, by contrast, refers to a
 * transport that someone else owns.
 */
#include "security/tls/ssh/session_info.h"

#include <gtest/gtest.h>

#include <tuple>

#include "crypto/error.h"

namespace xelvantis {
namespace {

TEST(SshOptions, SizesTakeTheGreatestCapitalUnitAndAreCutAfterIt) {
  // `cut` is what StrToSize leaves in its argument. A number without a unit counts in K, so "10"
  // is 10 * 1024 = 10240. " 10 MB" loses what follows the M, and 0.00244140625K is 2.5 bytes,
  // which gives 2.
  const struct {
    const char* text;
    int64_t size;
    const char* cut;
  } cases[] = {
      {"", 0, ""},
      {"10", 10240, "10"},
      {"1.5G", 1610612736, "1.5G"},
      {"2G", 2147483648, "2G"},
      {" 10 MB", 10485760, " 10 M"},
      {"0.00244140625K", 2, "0.00244140625K"},
  };
  for (const auto& expected : cases) {
    std::string text = expected.text;
    EXPECT_EQ(StrToSize(text), expected.size) << text;
    EXPECT_EQ(text, expected.cut);
  }
  // A small m is no unit. "1M2G" is split at the G, and "1M2" is not a number; "G" has no number
  // at all, and 1e30G does not fit in 64 bits.
  for (std::string text : {"1m", "1M2G", "G", "1e30G"})
    EXPECT_THROW(StrToSize(text), EConvertError) << text;
}

TEST(SshOptions, PresetsTerminalAndIdentificationHaveTheirFixedValues) {
  std::vector<int64_t> sizes;
  for (const std::string_view preset : kSizePresets) {
    std::string text(preset);
    sizes.push_back(StrToSize(text));
  }
  EXPECT_EQ(sizes, (std::vector<int64_t>{int64_t{256} << 20, int64_t{512} << 20, int64_t{1} << 30,
                                         int64_t{2} << 30}));

  TScTerminalInfo terminal;
  EXPECT_EQ(std::tie(terminal.Cols, terminal.Rows, terminal.Width, terminal.Height),
            std::make_tuple(80, 25, 640, 480));
  EXPECT_EQ(terminal.TerminalType, "vt100");
  // "vt100" is a fallback: the stored type stays empty until one is set.
  EXPECT_EQ(terminal.StoredTerminalType(), std::nullopt);
  TScTerminalInfo xterm;
  xterm.Cols = 132;
  xterm.TerminalType = "xterm";
  terminal.Assign(xterm);
  EXPECT_EQ(terminal.Cols, 132);
  EXPECT_EQ(terminal.StoredTerminalType(), "xterm");

  EXPECT_EQ(TSshUtils::VersionString(false), "SSH-2.0-Vokrin_10.5");
  EXPECT_EQ(TSshUtils::VersionString(true), "SSH-1.5-Vokrin-1.0");
}

TEST(SshOptions, AlgorithmListsAreEditedAsTextAndCopiedByValue) {
  TScSSHCiphers ciphers;
  ciphers.SetAsString("aes256-gcm@openssh.com,3des-cbc");
  ciphers[1].SetAsString(" aes128-ctr\n");
  EXPECT_EQ(ciphers[0].Algorithm(), saAES256_gcm);
  EXPECT_EQ(ciphers.GetAsString(), "aes256-gcm@openssh.com,aes128-ctr");
  EXPECT_THROW(ciphers.SetAsString("rot13"), EScError);

  TScSSHKeyExchangeAlgorithms exchanges, copy;
  exchanges.SetAsString("curve25519-sha256@libssh.org");
  copy.Assign(exchanges);
  // Setting the libssh.org name yields both names, since they stand for the same exchange.
  EXPECT_EQ(copy.GetAsString(), "curve25519-sha256,curve25519-sha256@libssh.org");

  TScSSHHMacAlgorithms macs, macs_copy;
  macs.SetAsString("hmac-sha2-256-etm@openssh.com, hmac-sha1");
  macs_copy.Assign(macs);
  macs_copy[1].SetAlgorithm(hmacMD5);
  macs_copy[0].SetAsString("hmac-sha2-512");
  EXPECT_EQ(macs.GetAsString(), "hmac-sha2-256-etm@openssh.com,hmac-sha1");
  EXPECT_EQ(macs_copy.GetAsString(), "hmac-sha2-512,hmac-md5");
  EXPECT_THROW(macs_copy[0].SetAsString("hmac-rot13"), EScError);
  // The refused name left the earlier algorithm in place.
  EXPECT_EQ(macs_copy[0].Algorithm(), hmacSHA2_512);

  TScSSHCiphers ciphers_copy;
  ciphers_copy.Assign(ciphers);
  EXPECT_EQ(ciphers_copy.GetAsString(), ciphers.GetAsString());
}

TEST(SshSession, AChannelKeepsTheUserTextThatItsClientHad) {
  TScSSHClientInfo client;
  TScSSHConnectionInfoUtils::SetUserText2(client, "home");
  TScSSHChannelInfo channel(client);
  TScSSHConnectionInfoUtils::SetUserText2(client, "elsewhere");
  EXPECT_EQ(channel.UserText2, "home");

  // Number returns a reference, so the entry can be assigned through it.
  TScSSHChannelInfoUtils::Number(channel, 1) = 7;
  EXPECT_EQ(channel.SpareNumbers[1], 7);
  TScSFTPSessionInfo session;
  EXPECT_THROW(TScSFTPSessionInfoUtils::Text(session, 2), std::out_of_range);
}

TEST(SshSession, AClientRecordBorrowsItsTransportAndTellsWhenItGoes) {
  TCRVioTcp vio(nullptr, "", "host", 22);
  int destroyed = 0;
  {
    TScSSHClientInfo client;
    client.OnDestroy = [&](TCRListItem&) { ++destroyed; };
    // Without a transport, Connection still returns an object that can be asked, with an empty
    // host name.
    EXPECT_EQ(client.Connection().GetHostname(), "");
    TScSSHConnectionInfoUtils::SetConnection(client, vio);
    EXPECT_EQ(client.Connection().GetHostname(), "host");
  }
  EXPECT_EQ(destroyed, 1);
  // The transport outlives the record, so no close handler may remain that refers to it.
  EXPECT_FALSE(vio.GetOnClose());
}

}  // namespace
}  // namespace xelvantis
