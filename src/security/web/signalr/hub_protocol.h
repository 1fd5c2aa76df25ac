#pragma once

#include "runtime/enum_set.h"
#include "security/web/signalr/framing.h"
#include "security/web/signalr/hub_messages.h"

namespace xelvantis {

enum TScTransferFormat { tfBinary, tfText };
using TScTransferFormats = TEnumSet<TScTransferFormat>;

struct TScTransferFormatHelper {
  static std::string_view ToString(TScTransferFormat format) {
    return format == tfBinary ? "Binary" : "Text";
  }
};

struct TScParameterTypes {
  TExtTypeInfoArray Types;
  bool ArgumentsAsArray = false;  // the arguments travel as one array and share the first type
};

// The application's knowledge of the types that received values are to have.
class IScInvocationBinder {
 public:
  virtual ~IScInvocationBinder() = default;

  // Nothing for an unknown target, whose invocation then comes without arguments.
  virtual std::optional<TScParameterTypes> GetParameterTypes(const std::string& target) = 0;
  virtual TExtTypeInfo GetReturnType(const std::string& invocation_id) = 0;
  virtual TExtTypeInfo GetStreamItemType(const std::string& invocation_id) = 0;
};

// An encoding of hub messages. The transport is the application's.
class TScHubProtocol {
 public:
  virtual ~TScHubProtocol() = default;

  // Takes one message off `input`. Null while it is incomplete, which leaves `input` as it was, and
  // for a message of an unknown type. A bad message is taken too, and throws.
  virtual TScHubMessagePtr TryParseMessage(TScReadOnlySequence& input,
                                           IScInvocationBinder& binder) = 0;

  virtual void WriteMessage(const TScHubMessage& message, TStream& stream) = 0;
  virtual TBytes GetMessageBytes(const TScHubMessage& message) = 0;
  virtual bool IsVersionSupported(int32_t version) const = 0;

  const std::string Name;
  const int32_t Version;
  const TScTransferFormat TransferFormat;

 protected:
  TScHubProtocol(std::string name, int32_t version, TScTransferFormat transfer_format)
      : Name(std::move(name)), Version(version), TransferFormat(transfer_format) {}
};

// Version 1 of the JSON hub protocol. Bad input throws InvalidDataException, except that arguments
// and stream items that do not fit their types come back as binding-failure messages. A message
// that cannot be written leaves the stream untouched.
class TScJsonHubProtocol : public TScHubProtocol {
 public:
  TScJsonHubProtocol() : TScHubProtocol("json", 1, tfText) {}

  // An incomplete message is searched for its end only in the bytes that were added since the last
  // call, when `input` begins where it began then; those bytes must stay as they were.
  TScHubMessagePtr TryParseMessage(TScReadOnlySequence& input,
                                   IScInvocationBinder& binder) override;
  void WriteMessage(const TScHubMessage& message, TStream& stream) override;
  TBytes GetMessageBytes(const TScHubMessage& message) override;
  bool IsVersionSupported(int32_t version) const override { return version == Version; }

 private:
  TScRecordSearch search_;
};

}  // namespace xelvantis
