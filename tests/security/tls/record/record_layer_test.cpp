#include "security/tls/record/record_layer.h"

#include <gmock/gmock.h>

#include "crypto/vectors.h"
#include "security/core/curve25519/curve25519.h"
#include "security/tls/handshake/handshake_layer.h"
#include "security/tls/memory_end.h"
#include "security/tls/protocol/tls13_protocol.h"
#include "security/tls/test_pki.h"
#include "support/hex.h"
#include "support/paths.h"

namespace xelvantis::test {
namespace {

// The client of RFC 8448, section 3. It sends the trace's ClientHello, takes the shared secret from
// the trace's private key, and then runs the key schedule and Finished as a client does, on what
// the record layer hands it.
class TTraceClient final : public THandshakeLayer {
 public:
  static inline TBytes ClientHello;

  TTraceClient(TRecordLayer& records, const TScSecurityOptions& options)
      : THandshakeLayer(records, options, /*is_server=*/false) {
    state_.Session.CipherAlgorithm = caAES_128_GCM_SHA256;
  }

  void StartHandshake() override {
    THandshakeMessage message(htClientHello);
    message.WriteBytes(TByteView(ClientHello).subspan(THandshakeMessage::kHeaderSize));
    Send(message);
  }

 private:
  bool Accepts(TScHandshakeType) const override { return true; }
  void RequestRenegotiation() override {}

  void ProcessMessage(TScHandshakeType type, TMessageReader& message) override {
    if (type == htFinished) return ProcessFinished(message);
    if (type == htServerHello) {
      // The version, the random, an empty session id, the suite, the method and the key_share
      // extension up to its key.
      message.Skip(2 + 32 + 1 + 2 + 1 + 2 + 4 + 4);
      server_share_ = Load<T32Bytes>(message.ReadBytes(32).data());
    }
    message.ReadRest();
  }

  void AfterMessage(TScHandshakeType type) override {
    if (type == htServerHello) {
      SetProtocol(spTls13);
      const T32Bytes private_key = Load<T32Bytes>(
          Hex("49af42ba7f7994852d713ef2784bcbcaa7911de26adc5642cb634540e7ea5005").data());
      Tls13().ComputeEarlySecret();
      Tls13().ComputeHandshakeSecrets(X25519(private_key, server_share_));
      ApplyKeys(kdWrite);
      ApplyKeys(kdRead);
    } else if (type == htFinished) {
      Tls13().ComputeApplicationSecrets();
      ApplyKeys(kdRead);
      SendFinished();
      ApplyKeys(kdWrite);
      CompleteHandshake();
    }
  }

  T32Bytes server_share_{};
};

TScSecurityOptions TraceOptions() {
  TScSecurityOptions options = TTestPki().Client();
  // The lowest version names the record of the first hello, which the trace has as TLS 1.0's.
  options.Protocols = {spTls1, spTls11, spTls12, spTls13};
  return options;
}

// Each record that the client sends is the trace's to the byte, and each of the server's opens to
// what the trace says it holds, from the hellos to the close_notify of either side.
TEST(RecordLayer, ReplaysTheSimpleHandshakeOfRfc8448) {
  std::vector<TVector> trace;
  ForEachVectorIn(SourceDir() / "tests/security/tls/record/rfc8448_simple_handshake.txt",
                  {{"sender", "record"}, {"data"}},
                  [&](const TVector& vector) { trace.push_back(vector); });
  ASSERT_EQ(trace.size(), 9U);
  TTraceClient::ClientHello = ToBytes(TByteView(trace[0].Bytes("record")).subspan(5));

  const TScSecurityOptions options = TraceOptions();
  TMemoryEnd client(options, HandshakeLayerClassOf<TTraceClient>);
  for (size_t i = 0; i < trace.size(); ++i) {
    SCOPED_TRACE(i);
    const TVector& step = trace[i];
    if (step.Text("sender") == "client") {
      // The hello and Finished go out by themselves; the last of the client's is close_notify.
      if (step.Has("data")) {
        ASSERT_TRUE(client.Layer.TrySendApplicationData(step.Bytes("data")));
      }
      if (i == trace.size() - 2) client.Layer.Shutdown();
      EXPECT_THAT(client.Take(), testing::ElementsAre(step.Bytes("record")));
    } else {
      client.Give({step.Bytes("record")});
      ASSERT_EQ(client.Error, std::nullopt);
      EXPECT_EQ(client.ReadAll(), step.Bytes("data"));
    }
    EXPECT_EQ(client.Established(), i >= 2);
  }
  EXPECT_TRUE(client.Layer.ShutdownReceived());
  EXPECT_EQ(client.Session().CipherAlgorithm, caAES_128_GCM_SHA256);
}

// What a peer may not send before any keys, and the alert that answers it.
TEST(RecordLayer, AnswersBadRecordsWithTheirAlerts) {
  TTestPki pki;
  const TBytes short_header = Hex("16 0303 0000");
  const struct {
    const char* Case;
    TBytes Record;
    TScAlertDescription Alert;
  } cases[] = {
      {"a body longer than the limit allows",
       MakeRecord(ctHandshake, TBytes(TRecordLayer::kMaxFragmentLength + 2049)), adRecordOverflow},
      {"a fragment longer than the limit", MakeRecord(ctHandshake, TBytes(16385)),
       adRecordOverflow},
      {"an unknown content type", MakeRecord(static_cast<TScContentType>(99), TBytes(1)),
       adUnexpectedMessage},
      {"application data during the handshake", MakeRecord(ctApplicationData, TBytes(1)),
       adUnexpectedMessage},
      {"an empty handshake record", short_header, adDecodeError},
      {"a fatal alert", MakeRecord(ctAlert, Hex("02 28")), adCloseNotify},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TMemoryEnd client(pki.Client());
    ASSERT_THAT(client.Take(), testing::SizeIs(1));
    client.Give({c.Record});
    if (c.Alert == adCloseNotify) {
      EXPECT_EQ(client.Error, seFailureAlert);
      EXPECT_THAT(client.Take(), testing::IsEmpty());  // Nothing answers a fatal alert.
      continue;
    }
    EXPECT_EQ(client.Alert, c.Alert);
    const TRecords sent = client.Take();
    ASSERT_THAT(sent, testing::SizeIs(1));
    EXPECT_EQ(sent[0], MakeRecord(ctAlert, TBytes{alFatal, static_cast<uint8_t>(c.Alert)}));
  }
}

// Data goes out in fragments of the largest size, and comes in whole however the records fall.
TEST(RecordLayer, FragmentsWhatItSendsAndJoinsWhatItReceives) {
  TTestPki pki;
  for (const TScSSLProtocol protocol : {spTls12, spTls13}) {
    SCOPED_TRACE(protocol);
    TMemoryPair pair(Only(pki.Client(), protocol), Only(pki.Server(), protocol));
    ASSERT_TRUE(pair.Run());
    const TBytes data = Pattern(2 * TRecordLayer::kMaxFragmentLength + 100);
    ASSERT_TRUE(pair.Client.Layer.TrySendApplicationData(data));
    const TRecords records = pair.Client.Take();
    ASSERT_THAT(records, testing::SizeIs(3));
    EXPECT_GT(records[0].size(), TRecordLayer::kMaxFragmentLength);
    EXPECT_EQ(records[0].size(), records[1].size());
    EXPECT_LT(records[2].size(), 200U);

    // One byte at a time: the layer waits for the rest of each record.
    for (const TBytes& record : records) {
      for (const uint8_t byte : record) pair.Server.Give({{byte}});
    }
    EXPECT_EQ(pair.Server.Error, std::nullopt);
    EXPECT_EQ(pair.Server.ReadAll(), data);
  }
}

}  // namespace
}  // namespace xelvantis::test
