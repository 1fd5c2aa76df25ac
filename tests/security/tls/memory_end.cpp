/*
 * Runs TLS handshakes in memory, without sockets. A TMemoryEnd drives one handshake layer: Take
 * cuts its output into records, and Give feeds it records from the other end. Converse passes
 * these flights to and fro, and lets a test alter them on the way. THello takes a hello record
 * apart and writes it again, so that a test can change a single field.
 */
#include "security/tls/memory_end.h"

#include "security/tls/handshake/client_handshake.h"
#include "security/tls/handshake/server_handshake.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

constexpr size_t kHeaderSize = TRecordMessageInfo::kHeaderSize;

THandshakeLayerClass ClassFor(const TScSecurityOptions& options) {
  return options.IsServer ? HandshakeLayerClassOf<TServerHandshakeLayer>
                          : HandshakeLayerClassOf<TClientHandshakeLayer>;
}

}  // namespace

// The layer is built from the member Options, as the parameter has been moved from by then. The
// handshake starts at once, so a client's first Take yields its hello.
TMemoryEnd::TMemoryEnd(TScSecurityOptions options, THandshakeLayerClass layer_class)
    : Options(std::move(options)), Layer(Options, layer_class ? layer_class : ClassFor(Options)) {
  Layer.StartHandshake();
}

TRecords TMemoryEnd::Take() {
  TBytes bytes;
  Layer.Flush([&](TByteView data) { Append(bytes, data); });
  TRecords records;
  // Each step takes a header and the length that it states: a body of 2 bytes makes a record of 7.
  // The layer's output must therefore consist of whole records.
  for (TByteView rest = bytes; !rest.empty(); rest = rest.subspan(records.back().size())) {
    records.push_back(
        ToBytes(rest.first(kHeaderSize + TRecordMessageInfo::ReadHeader(rest).RecordLength)));
  }
  return records;
}

void TMemoryEnd::Give(const TRecords& records) {
  // After a failure further input is ignored, so Error and Alert keep telling of the first one.
  if (Error) return;
  for (const TBytes& record : records) {
    CopyBytes(record, incoming_.EnsureFree(record.size()).data());
    incoming_.Commit(record.size());
  }
  try {
    // All records are in the buffer by now, so the layer meets them as one piece of input.
    Layer.ProcessIncoming(incoming_, received_);
  } catch (const EScError& error) {
    Error = error.ErrorCode;
    if (const auto* alert = dynamic_cast<const EScAlertError*>(&error)) Alert = alert->Description;
  }
}

TBytes TMemoryEnd::ReadAll() {
  TBytes bytes(received_.Available());
  received_.Read(bytes);
  return bytes;
}

bool TMemoryPair::Converse(TMemoryEnd& client, TMemoryEnd& server, const TTamper& tamper) {
  // Even flights are the client's. Silent turns count as flights too, so the number always tells
  // the sender. Two silences in a row mean that neither end has more to say; after only one, the
  // other may still speak.
  for (int flight = 0, silences = 0; silences < 2; ++flight) {
    const bool clients = flight % 2 == 0;
    TRecords records = (clients ? client : server).Take();
    silences = records.empty() ? silences + 1 : 0;
    if (tamper && !records.empty()) tamper(flight, records);
    (clients ? server : client).Give(records);
  }
  return client.Established() && server.Established();
}

bool TMemoryPair::CarriesData() {
  // This is more than the 16384 bytes that one record holds, so each side sends at least two.
  const TBytes data = Pattern(20000);
  return Client.Layer.TrySendApplicationData(data) && Server.Layer.TrySendApplicationData(data) &&
         Run() && Client.ReadAll() == data && Server.ReadAll() == data;
}

TBytes MakeRecord(TScContentType type, TByteView body) {
  TBytes record(kHeaderSize);
  // 0x0303 is the code of TLS 1.2, which TLS 1.3 records carry as well.
  TRecordMessageInfo{type, 0x0303, body.size()}.WriteHeader(record);
  Append(record, body);
  return record;
}

TByteView BodyOf(const TBytes& record) { return TByteView(record).subspan(kHeaderSize); }

THello::THello(const TBytes& record, TExtensionBlock servers_block) {
  TMessageReader outer(BodyOf(record), "hello");
  Type = TScLayersHelper::ToHandshakeType(outer.ReadInt8());
  const bool clients = Type == htClientHello;
  TMessageReader message = outer.ReadVector24(0, TMessageReader::kMax24);
  Version = message.ReadInt16();
  Random = ToBytes(message.ReadBytes(kRandomSize));
  SessionId = ToBytes(message.ReadBuf8(0, TMessageReader::kMax8));
  // A client sends lists of suites and compression methods, each with its length in front. A
  // server sends its one choice of each, in 2 bytes and 1 byte, without a length.
  Suites = ToBytes(clients ? message.ReadBuf16(0, TMessageReader::kMax16) : message.ReadBytes(2));
  Compression =
      ToBytes(clients ? message.ReadBuf8(0, TMessageReader::kMax8) : message.ReadBytes(1));
  Extensions = TTLSHelloExtensions::Parse(message, clients ? ebClientHello : servers_block);
}

// The lengths are worked out anew from the fields, so a changed hello is still well framed.
TBytes THello::Record(TExtensionBlock block) const {
  THandshakeMessage message(Type);
  message.WriteInt16(Version);
  message.WriteBytes(Random);
  message.WriteBuf8(SessionId);
  Type == htClientHello ? message.WriteBuf16(Suites) : message.WriteBytes(Suites);
  Type == htClientHello ? message.WriteBuf8(Compression) : message.WriteBytes(Compression);
  Extensions.Write(message, block);
  return MakeRecord(ctHandshake, message.Complete());
}

}  // namespace xelvantis::test
