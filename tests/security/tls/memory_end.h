#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "security/tls/record/record_layer.h"

namespace xelvantis::test {

using TRecords = std::vector<TBytes>;

// One side of a connection with no transport at all: a test carries its records by hand.
class TMemoryEnd {
 public:
  // Null stands for the class that the options ask for. A client says its hello at once.
  explicit TMemoryEnd(TScSecurityOptions options, THandshakeLayerClass layer_class = nullptr);

  // The records that it has sent since the last call.
  TRecords Take();
  // Does nothing once it has failed.
  void Give(const TRecords& records);
  TBytes ReadAll();
  bool Established() const { return !Error && Layer.GetSessionInfo().has_value(); }
  TScSSLSessionInfo Session() const { return Layer.GetSessionInfo().value(); }

  const TScSecurityOptions Options;
  TRecordLayer Layer;
  std::optional<TScErrorCode> Error;
  std::optional<TScAlertDescription> Alert;  // The one that went with the error.

 private:
  TRecordMessage incoming_;
  TReceiveBuffer received_{1000};
};

// A client and a server.
struct TMemoryPair {
  // May change the records of a flight; flights count from 0, the client's being the even ones.
  using TTamper = std::function<void(int flight, TRecords& records)>;

  TMemoryPair(TScSecurityOptions client, TScSecurityOptions server)
      : Client(std::move(client)), Server(std::move(server)) {}

  // Carries flights until neither side has more to say. True when both are then established.
  bool Run(const TTamper& tamper = {}) { return Converse(Client, Server, tamper); }
  static bool Converse(TMemoryEnd& client, TMemoryEnd& server, const TTamper& tamper = {});
  // Whether data gets through in both directions.
  bool CarriesData();

  TMemoryEnd Client;
  TMemoryEnd Server;
};

TBytes MakeRecord(TScContentType type, TByteView body);
TByteView BodyOf(const TBytes& record);

// The hello that is alone in a plain record, taken apart so that a test can change it.
struct THello {
  explicit THello(const TBytes& record, TExtensionBlock servers_block = ebServerHello);
  TBytes Record(TExtensionBlock block) const;

  TScHandshakeType Type;
  uint16_t Version;
  TBytes Random, SessionId, Suites, Compression;
  TTLSHelloExtensions Extensions;
};

}  // namespace xelvantis::test
