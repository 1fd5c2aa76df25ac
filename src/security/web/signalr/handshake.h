#pragma once

#include "security/web/signalr/framing.h"
#include "security/web/signalr/hub_messages.h"

namespace xelvantis {

// The two messages that open a hub connection.
struct TScHandshakeProtocol {
  // They do not flush.
  static void WriteRequestMessage(const TScHandshakeRequestMessage& request, TScPipeWriter& output);
  static void WriteResponseMessage(const TScHandshakeResponseMessage& response,
                                   TScPipeWriter& output);

  // They take one message off `buffer`; nothing while it is incomplete. A bad one is taken too, and
  // throws InvalidDataException or JSONException.
  static std::optional<TScHandshakeRequestMessage> TryParseRequestMessage(
      TScReadOnlySequence& buffer);
  static std::optional<TScHandshakeResponseMessage> TryParseResponseMessage(
      TScReadOnlySequence& buffer);
};

}  // namespace xelvantis
