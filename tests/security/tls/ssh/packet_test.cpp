/*
 * Checks the SSH packet codec and the socket thread that feeds it. TSuite puts the same keys into
 * a sender and a receiver; Encoded yields wire bytes, which are decoded from memory or sent
 * through a TPlainSocket to a peer that echoes them. Cipher state and packet numbers run on from
 * one packet to the next, so a receiver has to see the packets of its sender from the first one
 * and in order. TRecorder keeps payloads, errors and the disconnect in one log, so a single
 * comparison proves their order too.
 */
#include "security/tls/ssh/packet.h"

#include <gtest/gtest.h>

#include <numeric>

#include "crypto/error.h"
#include "runtime/text/text.h"
#include "runtime/threads/event.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/tls/loopback.h"
#include "security/tls/ssh/plain_socket.h"
#include "support/process.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Constant padding makes the wire bytes repeatable, so they can be compared with the reference
// byte for byte.
struct TFixedPadding : IScRandom {
  void Seed(TByteView) override {}
  void Random(TByteSpan buffer) override { std::fill(buffer.begin(), buffer.end(), 0xAA); }
};

// Counting(3, 101) gives 101, 102, 103; after 255 the bytes go on from 0.
TBytes Counting(size_t size, uint8_t first = 1) {
  TBytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

struct TSuite {
  TScSymmetricAlgorithm cipher;
  TScHMACAlgorithm mac;

  std::string Name() const {
    return Format("%s %s", CipherFactory::CipherAlgorithmToSSHName(cipher),
                  CipherFactory::HMACAlgorithmToSSHName(mac));
  }

  // With the keys of reference_packets.py.
  template <class Target>
  void Install(Target& target) const {
    // The key counts up from `first` and the IV from 101. Target is either a bare packet or a
    // handler, so both ends get identical state.
    const auto make = [&](size_t key_size, uint8_t first) {
      return CipherFactory::CreateCipher(cipher, Counting(key_size, first),
                                         Counting(CipherFactory::GetIVSize(cipher), 101));
    };
    // This cipher needs two keys, here the halves of one 64-byte run: bytes 33 to 64, then 1 to
    // 32. It authenticates by itself, so no HMAC is given.
    if (cipher == saChacha20Poly1305)
      return target.SetCipher(make(32, 33), make(32, 1), nullptr, /*encrypt_then_mac=*/true);
    // Blowfish accepts keys of many lengths; SSH uses 16 bytes.
    const bool blowfish = cipher == saBlowfish_cbc || cipher == saBlowfish_ctr;
    auto keyed = make(blowfish ? 16 : CipherFactory::GetKeySize(cipher), 1);
    // GCM makes its own tag, so the suite's MAC has no effect here.
    if (keyed->GetMode() == cmGCM)
      return target.SetCipher(std::move(keyed), nullptr, nullptr, /*encrypt_then_mac=*/true);
    // The "-etm" in the MAC's SSH name decides whether the MAC covers the encrypted packet or the
    // plain one.
    target.SetCipher(std::move(keyed), nullptr, CipherFactory::CreateHMAC(mac, Counting(16)),
                     Name().find("-etm") != std::string::npos);
  }
};

// Copies the wire bytes out, so they outlive the next Encode. Each call also moves the sender's
// state on by one packet.
std::string Encoded(TSsh2Packet& sender, TByteView payload) {
  TFixedPadding padding;
  sender.Encode(payload, padding);
  return std::string(AsText(sender.Wire()));
}

// False means that the packet is incomplete; a refused packet raises instead. The buffer is new in
// each call, so bytes after the first packet are dropped.
bool Decodes(TSsh2Packet& receiver, std::string_view wire) {
  TDataPacket data;
  data.Append(AsBytes(wire));
  int needed = 0;
  return receiver.TryDecode(data, needed);
}

struct TRecorder : TSsh2DataHandler {
  void PacketReceived(const TSsh2Packet& packet) override {
    log.emplace_back(AsText(packet.Payload()));
  }
  void HandleError(const std::exception& error) override { log.push_back(error.what()); }
  void Disconnected() override {
    log.push_back("disconnected");
    // Set after the log entry, so a thread that waited for the event finds the log complete.
    disconnected.SetEvent();
  }

  std::vector<std::string> log;
  TEvent disconnected;
};

TEST(SshPacket, EveryCipherAndMacMatchesAnotherImplementationBothWays) {
  std::vector<TSuite> suites;
  std::string names;
  // Counts through both enumerations from 0, so the values must be contiguous. A cipher or MAC
  // added after these last ones would go untested.
  for (int cipher = 0; cipher <= saTripleDES_cbc; ++cipher) {
    for (int mac = 0; mac <= hmacMD5; ++mac) {
      suites.push_back({TScSymmetricAlgorithm(cipher), TScHMACAlgorithm(mac)});
      names += suites.back().Name() + '\n';
    }
  }
  // One Python run serves all suites: it gets one name per line and answers with one line of hex
  // for each, in the same order.
  const std::string output = RunCommand(
      Python(ReadFile(SourceDir() / "tests/security/tls/ssh/reference_packets.py")), names);
  const auto references = SplitLines(output);
  ASSERT_EQ(references.size(), suites.size());

  for (size_t i = 0; i < suites.size(); ++i) {
    SCOPED_TRACE(suites[i].Name());
    const TBytes reference = *TryFromHex(references[i]);
    TSsh2Packet sender;
    suites[i].Install(sender);
    std::string wire;
    std::vector<std::string> payloads;
    // Forty consecutive sizes meet every remainder of 8-byte and 16-byte blocks, and so every
    // padding length these call for. One sender encodes them all, which also checks the state
    // carried between packets.
    for (size_t size = 1; size <= 40; ++size) {
      wire += Encoded(sender, AsBytes(payloads.emplace_back(AsText(Counting(size)))));
    }
    ASSERT_EQ(ToHex(AsBytes(wire)), ToHex(reference));

    TRecorder receiver;
    suites[i].Install(receiver);
    TDataPacket data;
    // Feeding single bytes makes the receiver stop and resume at every possible split.
    for (const uint8_t& byte : reference) {
      data.Append({&byte, 1});
      receiver.ProcessData(data);
    }
    ASSERT_EQ(receiver.log, payloads);
  }
}

TEST(SshPacket, AHandlerGivesOnePacketAtATimeAndLeavesItsErrorsToTheCaller) {
  const TSuite suite{saAES128_ctr, hmacSHA2_256};
  TSsh2Packet sender;
  suite.Install(sender);
  const std::string first = Encoded(sender, AsBytes("first"));
  const std::string wire = first + Encoded(sender, AsBytes("second"));

  TRecorder receiver;
  suite.Install(receiver);
  TDataPacket data;
  int needed = 0;
  // One byte short of a packet gives null and tells through `needed` that more must come.
  data.Append(AsBytes(wire.substr(0, first.size() - 1)));
  EXPECT_EQ(receiver.GetPacket(data, needed), nullptr);
  EXPECT_GT(needed, 0);
  data.Append(AsBytes(wire.substr(first.size() - 1)));
  std::vector<std::string> payloads;
  while (const TSsh2Packet* packet = receiver.GetPacket(data, needed)) {
    payloads.emplace_back(AsText(packet->Payload()));
  }
  EXPECT_THAT(payloads, ElementsAre("first", "second"));
  EXPECT_TRUE(receiver.log.empty());

  std::string damaged = Encoded(sender, AsBytes("third"));
  // Flips a bit in the last byte, which belongs to the MAC.
  damaged[damaged.size() - 1] ^= 1;
  data.Append(AsBytes(damaged));
  // GetPacket passes the error on and does not mark the handler as failed. ProcessData meets the
  // same bytes, keeps the error to itself, returns 0 and sets Failed.
  EXPECT_RAISES(receiver.GetPacket(data, needed), EScError, "hash verification");
  EXPECT_FALSE(receiver.Failed());
  EXPECT_EQ(receiver.ProcessData(data), 0);
  EXPECT_TRUE(receiver.Failed());
}

TEST(SshPacket, NoChangedByteIsAccepted) {
  for (const TSuite suite : {TSuite{saAES128_ctr, hmacSHA1},
                             {saTripleDES_cbc, hmacSHA2_256_etm},
                             {saAES256_gcm, {}},
                             {saChacha20Poly1305, {}}}) {
    TSsh2Packet sender;
    suite.Install(sender);
    const std::string wire = Encoded(sender, Counting(20));
    for (size_t i = 0; i < wire.size(); ++i) {
      // A changed length can claim a longer packet. Without the zeros the receiver would just ask
      // for more bytes and refuse nothing.
      std::string changed = wire + std::string(kMaxSshPacketSize, '\0');
      changed[i] ^= 0x10;
      // A new receiver each time, since the keys must stand at the first packet again.
      TSsh2Packet receiver;
      suite.Install(receiver);
      // Past the length the MAC must speak first, lest a complaint about the padding tell anything.
      const char* error = i < 4 || suite.cipher == saAES256_gcm ? "" : "hash verification";
      EXPECT_RAISES(Decodes(receiver, changed), EScError, error) << suite.Name() << ", byte " << i;
    }
  }
}

TEST(SshPacket, RefusesAbsurdLengthsAndPadding) {
  // The limit is 133120, and length plus its own 4 bytes must fill 8-byte blocks. 133124 is
  // aligned but too large; 13 makes 17, which is not aligned. FFFFFFFC plus 4 would wrap to 0 in
  // 32 bits. The last two have a good length of 12, but 3 bytes of padding are below the minimum
  // of 4, and 11 leave 12 - 1 - 11 = 0 bytes of payload.
  const std::pair<const char*, const char*> cases[] = {
      {"00000000", "Packet size 0 is invalid"},
      {"00020804", "Packet size 133124 is invalid"},
      {"FFFFFFFC", "Packet size 4294967292 is invalid"},
      {"0000000D", "Packet size 13 is invalid"},
      {"0000000C030000000000000000000000", "padding length"},
      {"0000000C0B0000000000000000000000", "padding length"},
  };
  for (const auto& test : cases) {
    TSsh2Packet receiver;
    EXPECT_RAISES(Decodes(receiver, AsText(*TryFromHex(test.first))), EScError, test.second);
  }
}

// The library has no working compressor. This one reads each byte as 1000 of itself.
struct TExpander : IScCompression {
  // Claims success with nothing written, which the encoder has to treat as a failure.
  bool Compress(TByteView, TByteSpan, size_t& written, bool) override { return (written = 0) == 0; }
  bool Decompress(TByteView& source, TByteSpan dest, size_t& written) override {
    for (written = 0; written < dest.size() && !source.empty();) {
      dest[written++] = source[0];
      // `copies` lives on between calls, so a byte cut off by a full `dest` resumes later. With
      // room for 1500 and source "ab", the first call writes 1000 a and 500 b, the next one the
      // other 500 b.
      if (++copies % 1000 == 0) source = source.subspan(1);
    }
    return source.empty();
  }
  void ResetCompressor() override {}
  void ResetDecompressor() override {}

  size_t copies = 0;
};

TEST(SshPacket, CompressionIsBoundedAndItsFailuresAreErrors) {
  TSsh2Packet plain, packet;
  packet.SetCompression(std::make_unique<TExpander>());
  ASSERT_TRUE(Decodes(packet, Encoded(plain, AsBytes("ab"))));
  EXPECT_EQ(AsText(packet.Payload()), std::string(1000, 'a') + std::string(1000, 'b'));
  // 134 bytes would grow to 134000. The reported 133121 is one above the limit, so the size is
  // refused there and not after the whole expansion.
  EXPECT_RAISES(Decodes(packet, Encoded(plain, Counting(134))), EScError,
                "Packet size 133121 is invalid");
  EXPECT_RAISES(Encoded(packet, AsBytes("lost")), EScError,
                "Packet compression failed: no complete output");

  TSsh2Packet refusing;
  refusing.SetCompression(std::make_unique<TScZCompression>());
  EXPECT_RAISES(Encoded(refusing, AsBytes("x")), EScError, "compression failed");
  EXPECT_RAISES(Decodes(refusing, Encoded(plain, AsBytes("x"))), EScError, "decompression failed");
}

void Echo(TScriptPeer& peer) { peer.Echo(); }

TEST(PlainSocketThread, DeliversPacketsThenReportsDamageOnceAndCloses) {
  const TLoopbackServer server(Echo);
  const auto vio = server.Connect();
  int closes = 0;
  vio->SetOnClose([&](TCRVio&) { ++closes; });
  const TSuite suite = {saChacha20Poly1305, {}};
  TRecorder recorder;
  suite.Install(recorder);
  TSsh2Packet sender;
  suite.Install(sender);
  const std::string large(100000, 'x');
  {
    // The socket ends with this block, before the log and the count are read.
    TPlainSocket socket(*vio, &recorder);
    socket.BeginReceive();
    for (const std::string& payload : {large, std::string("small")}) {
      sender.Encode(AsBytes(payload), RandomSource());
      sender.Send(socket);
    }
    std::string damaged = Encoded(sender, AsBytes("damaged"));
    damaged.back() ^= 1;
    // Both packets go out in one write, so "later" is likely to arrive with the damaged one. It
    // must not be delivered after the failure.
    socket.Write(AsBytes(damaged + Encoded(sender, AsBytes("later"))));
    ASSERT_TRUE(Eventually([&] { return socket.IsDisconnected(); }));
    EXPECT_THROW(socket.Write(AsBytes("x")), SocketException);
  }
  EXPECT_THAT(recorder.log,
              ElementsAre(large, "small", HasSubstr("hash verification"), "disconnected"));
  EXPECT_EQ(closes, 1);
}

TEST(PlainSocketThread, ClosesFromEitherSideInTheMiddleOfAPacket) {
  const TLoopbackServer server(Echo);
  for (int round = 0; round < 60; ++round) {
    const auto vio = server.Connect();
    vio->SetTimeout(0);
    TRecorder recorder;
    TSsh2Packet sender;
    {
      TPlainSocket socket(*vio, &recorder);
      // 20 bytes cannot hold a payload of 50, so the receiver is left in the middle of a packet.
      socket.Write(AsBytes(Encoded(sender, Counting(50)).substr(0, 20)));
      vio->WaitForData(-1);
      socket.BeginReceive();
      Eventually([&] { return vio->GetAvailable() == 0; });
      // The rounds take turns: the socket's destructor alone, a Close before it, or a Shutdown
      // before it. The log must show one disconnect and no error in each case.
      if (round % 3 == 1) vio->Close();
      if (round % 3 == 2) vio->Shutdown();
    }
    EXPECT_THAT(recorder.log, ElementsAre("disconnected"));
  }
}

TEST(PlainSocketThread, RefusesAHandlerThatAsksForTooMuch) {
  struct TGreedy : TRecorder {
    // The result is the number of bytes wanted next. One above the limit must be refused before
    // anything is reserved or read for it.
    int ProcessData(TDataPacket&) override { return kMaxSshPacketSize + 1; }
  } greedy;
  const TLoopbackServer server([](TScriptPeer& peer) { peer.Send("x"); });
  const auto vio = server.Connect();
  TPlainSocket socket(*vio, &greedy);
  socket.BeginReceive();
  greedy.disconnected.WaitFor();
  EXPECT_THAT(greedy.log, ElementsAre("Packet size 133121 is invalid", "disconnected"));
}

TEST(PlainSocket, ReadsSynchronouslyUntilThePeerCloses) {
  const TLoopbackServer server([](TScriptPeer& peer) { peer.Send("abcdef"); });
  const auto vio = server.Connect();
  TPlainSocket socket(*vio, nullptr);
  EXPECT_EQ(AsText(socket.Read(2).Unread()), "ab");
  // With "ab" still unread, Read(0) returns it again and fetches nothing. Once the offset marks it
  // as consumed, the next Read(0) brings the rest.
  TDataPacket& data = socket.Read(0);
  EXPECT_EQ(AsText(data.Unread()), "ab");
  data.ReadOffset = data.WriteOffset;
  EXPECT_EQ(AsText(socket.Read(0).Unread()), "cdef");
  // Asks for a byte beyond the unread "cdef", which the closed peer can no longer send.
  EXPECT_RAISES(socket.Read(1), EScError, "Socket closed");
}

TEST(IPEndPoint, ShowsEitherFamilyAndThePortAsStored) {
  const TIPEndPoint ipv4(ResolveEndPoint("10.0.0.1", 22, ivIPv4).Get());
  EXPECT_EQ(ipv4.Address(), "10.0.0.1");
  // The port is stored in network order: 22 is 0x0016, and its bytes read on a little-endian
  // machine give 0x1600, or 5632.
  EXPECT_EQ(ipv4.Port(), 5632);
  EXPECT_EQ(TIPEndPoint(ResolveEndPoint("::1", 22, ivIPv6).Get()).Address(), "0:0:0:0:0:0:0:1");
  EXPECT_EQ(TIPEndPoint().Address(), "");
}

}  // namespace
}  // namespace xelvantis::test
