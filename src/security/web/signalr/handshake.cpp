/*
 * Writes and reads the two JSON messages that open a hub connection, each one ended by a record
 * separator. Both writers go through WriteHandshake, which puts an optional text and a number into
 * one object. Both parsers first take a whole record off the buffer, then let
 * TJsonUtils::ReadObject walk its members and hand each name to a callback; a member that the
 * callback turns down is skipped. No state is kept between calls.
 */
#include "security/web/signalr/handshake.h"

#include "foundation/base/errors.h"
#include "runtime/format/format.h"
#include "security/tls/pipe/adapters.h"
#include "security/web/json/text_writer.h"
#include "security/web/signalr/json_utils.h"
#include "security/web/signalr/members.h"
#include "security/web/signalr/messages.h"

namespace xelvantis {
namespace {

using namespace hub_members;
using namespace hub_texts;

// Each handshake message is a text, left out when there is none, and a number.
void WriteHandshake(TScPipeWriter& output, std::string_view text_name, const std::string* text,
                    std::string_view number_name, int32_t number) {
  TScPipeWriterStream stream(output);
  TJSONTextWriter writer(stream);
  writer.WriteBeginObject(0);
  if (text) {
    writer.WriteMemberName(text_name);
    writer.WriteQuoted(*text, /*escape=*/true);
  }
  writer.WriteMemberName(number_name);
  writer.WriteInt32(number);
  writer.WriteEndObject();
  // The separator must come last, because the receiver takes all bytes before it as one message.
  TScTextMessageFormatter::WriteRecordSeparator(output);
}

}  // namespace

void TScHandshakeProtocol::WriteRequestMessage(const TScHandshakeRequestMessage& request,
                                               TScPipeWriter& output) {
  WriteHandshake(output, kProtocol, &request.Protocol, kVersion, request.Version);
}

void TScHandshakeProtocol::WriteResponseMessage(const TScHandshakeResponseMessage& response,
                                                TScPipeWriter& output) {
  // An empty error means success and is passed as null, so that a successful response holds just
  // the minor version.
  WriteHandshake(output, kError, response.Error.empty() ? nullptr : &response.Error, kMinorVersion,
                 response.MinorVersion);
}

std::optional<TScHandshakeRequestMessage> TScHandshakeProtocol::TryParseRequestMessage(
    TScReadOnlySequence& buffer) {
  const auto payload = TScTextMessageParser::TryParseMessage(buffer);
  if (!payload) return std::nullopt;
  // The payload is copied into one block because the error texts below quote it as a whole.
  // `content` is a view into this stream, which must therefore outlive its uses.
  TMemoryStream stream(payload->ToArray());
  const std::string_view content = AsText(stream.Bytes());

  // The empty protocol and kAbsent mark members that have not been read, as the check after the
  // loop expects.
  TScHandshakeRequestMessage request({}, kAbsent);
  const auto read_member = [&](TJSONTextReader& reader, const std::string& name) {
    if (name == kProtocol) request.Protocol = TJsonUtils::ReadAsString(reader, name);
    if (name == kVersion) request.Version = TJsonUtils::ReadAsInt32(reader, name);
    return name == kProtocol || name == kVersion;
  };
  TJsonUtils::ReadObject(stream, read_member, [&](std::string_view token) {
    return Format(kUnexpectedInRequest, token, content);
  });

  // An empty protocol counts as missing. If both members are missing, the protocol is the one that
  // gets reported.
  if (request.Protocol.empty() || request.Version == kAbsent) {
    throw InvalidDataException(
        Format(kMissingProperty, request.Protocol.empty() ? kProtocol : kVersion) +
        Format(kMessageContent, content));
  }
  return request;
}

std::optional<TScHandshakeResponseMessage> TScHandshakeProtocol::TryParseResponseMessage(
    TScReadOnlySequence& buffer) {
  const auto payload = TScTextMessageParser::TryParseMessage(buffer);
  if (!payload) return std::nullopt;
  TScReadOnlyStream stream(*payload);

  // A response without a minor version keeps this 0, and one without an error counts as a success,
  // so an empty object is accepted.
  TScHandshakeResponseMessage response(0);
  const auto read_member = [&](TJSONTextReader& reader, const std::string& name) {
    // A type member belongs to the ordinary hub messages, so the other side has not answered with
    // a handshake.
    if (name == kType) throw InvalidDataException(kExpectedHandshake);
    if (name == kError) response.Error = TJsonUtils::ReadAsString(reader, name);
    if (name == kMinorVersion) response.MinorVersion = TJsonUtils::ReadAsInt32(reader, name);
    return name == kError || name == kMinorVersion;
  };
  TJsonUtils::ReadObject(stream, read_member, [](std::string_view token) {
    return Format(kUnexpectedInResponse, token);
  });
  return response;
}

}  // namespace xelvantis
