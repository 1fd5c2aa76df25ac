#pragma once

#include <exception>
#include <optional>

#include "foundation/base/lists/string_lists.h"
#include "runtime/errors/exception.h"
#include "security/web/mapping/serializable.h"

// What a SignalR client and a hub send each other. An argument, result or item may hold an object
// (ObjectToVariant), which lives as long as the message or any other holder does.
namespace xelvantis {

// For an application's own hub errors.
XELVANTIS_EXCEPTION(HubException, Exception);

// The type that a received value is expected to have. The class is for varObjectReference.
struct TExtTypeInfo {
  TVarType VarType = varEmpty;
  const TObjectClass* Class = nullptr;
};

using TExtTypeInfoArray = std::vector<TExtTypeInfo>;

class TScHubMessage {
 public:
  virtual ~TScHubMessage() = default;

  // For logs. The class name, unless the message has a form of its own.
  virtual std::string ToString() const;
};

using TScHubMessagePtr = std::unique_ptr<TScHubMessage>;

// A message that belongs to one invocation.
class TScHubInvocationMessage : public TScHubMessage {
 public:
  explicit TScHubInvocationMessage(std::string invocation_id)
      : InvocationId(std::move(invocation_id)) {}

  // Copies the pairs of `headers`; null removes the list.
  void SetHeaders(const TStrValueStringList* headers);

  std::optional<TStrValueStringList> Headers;
  std::string InvocationId;  // empty when no answer is expected
};

// A call of a method. An empty target throws ArgumentException.
class TScHubMethodInvocationMessage : public TScHubInvocationMessage {
 public:
  TScHubMethodInvocationMessage(std::string invocation_id, std::string target,
                                std::vector<Variant> arguments, bool arguments_as_array = false,
                                std::vector<std::string> stream_ids = {});
  // One that expects no answer.
  TScHubMethodInvocationMessage(std::string target, std::vector<Variant> arguments,
                                bool arguments_as_array)
      : TScHubMethodInvocationMessage({}, std::move(target), std::move(arguments),
                                      arguments_as_array) {}

  std::string Target;
  std::vector<std::string> StreamIds;
  std::vector<Variant> Arguments;
  bool ArgumentsAsArray;  // they travel as one array inside the argument list

 protected:
  std::string Describe(std::string_view kind) const;
};

class TScInvocationMessage : public TScHubMethodInvocationMessage {
 public:
  using TScHubMethodInvocationMessage::TScHubMethodInvocationMessage;

  std::string ToString() const override { return Describe("InvocationMessage"); }
};

// A call that is answered by a stream of items.
class TScStreamInvocationMessage : public TScHubMethodInvocationMessage {
 public:
  TScStreamInvocationMessage(std::string invocation_id, std::string target,
                             std::vector<Variant> arguments,
                             std::vector<std::string> stream_ids = {})
      : TScHubMethodInvocationMessage(std::move(invocation_id), std::move(target),
                                      std::move(arguments), /*arguments_as_array=*/false,
                                      std::move(stream_ids)) {}

  std::string ToString() const override { return Describe("StreamInvocation"); }
};

class TScCancelInvocationMessage : public TScHubInvocationMessage {
 public:
  using TScHubInvocationMessage::TScHubInvocationMessage;
};

// The end of an invocation. An error together with a result throws ArgumentException.
class TScCompletionMessage : public TScHubInvocationMessage {
 public:
  TScCompletionMessage(std::string invocation_id, std::string error, Variant result,
                       bool has_result);

  static TScCompletionMessage WithError(std::string invocation_id, std::string error);
  static TScCompletionMessage WithResult(std::string invocation_id, Variant result);
  static TScCompletionMessage Empty(std::string invocation_id);

  std::string ToString() const override;

  std::string Error;
  bool HasResult;
  Variant Result;
};

class TScStreamItemMessage : public TScHubInvocationMessage {
 public:
  TScStreamItemMessage(std::string invocation_id, Variant item)
      : TScHubInvocationMessage(std::move(invocation_id)), Item(std::move(item)) {}

  std::string ToString() const override;

  Variant Item;
};

// Stands for a received invocation whose arguments do not fit the target. It is never sent.
class TScInvocationBindingFailureMessage : public TScHubInvocationMessage {
 public:
  TScInvocationBindingFailureMessage(std::string invocation_id, std::string target,
                                     std::exception_ptr binding_failure)
      : TScHubInvocationMessage(std::move(invocation_id)),
        // NOLINTNEXTLINE(bugprone-throw-keyword-missing): the failure is kept, not raised.
        BindingFailure(std::move(binding_failure)),
        Target(std::move(target)) {}

  std::exception_ptr BindingFailure;
  std::string Target;
};

// Stands for a received stream item that is not of the expected type. It is never sent.
class TScStreamBindingFailureMessage : public TScHubMessage {
 public:
  TScStreamBindingFailureMessage(std::string id, std::exception_ptr binding_failure)
      // NOLINTNEXTLINE(bugprone-throw-keyword-missing): the failure is kept, not raised.
      : BindingFailure(std::move(binding_failure)), Id(std::move(id)) {}

  std::exception_ptr BindingFailure;
  std::string Id;
};

class TScHandshakeRequestMessage : public TScHubMessage {
 public:
  TScHandshakeRequestMessage(std::string protocol, int32_t version)
      : Protocol(std::move(protocol)), Version(version) {}

  std::string Protocol;
  int32_t Version;
};

class TScHandshakeResponseMessage : public TScHubMessage {
 public:
  explicit TScHandshakeResponseMessage(int32_t minor_version, std::string error = {})
      : Error(std::move(error)), MinorVersion(minor_version) {}

  std::string Error;  // empty on success
  int32_t MinorVersion;
};

class TScCloseMessage : public TScHubMessage {
 public:
  explicit TScCloseMessage(std::string error = {}) : Error(std::move(error)) {}

  std::string Error;  // empty for a normal close
};

class TScPingMessage : public TScHubMessage {
 public:
  // One that any thread may send. A received ping is a new object.
  static const TScPingMessage& Instance();
};

// The callbacks for the results of one invocation. What a callback throws is discarded.
class TScInvocationCaller {
 public:
  using TScOnWriteItem = std::function<void(TScInvocationCaller& sender, const Variant& item)>;
  using TScOnComplete = TScOnWriteItem;
  using TScOnFail =
      std::function<void(TScInvocationCaller& sender, const std::exception_ptr& error)>;

  virtual ~TScInvocationCaller() = default;

  virtual void DoWriteItem(const Variant& item);
  virtual void DoComplete(const Variant& item);
  virtual void DoFail(const std::exception_ptr& error);

  TScOnWriteItem OnWriteItem;
  TScOnComplete OnComplete;
  TScOnFail OnFail;
};

}  // namespace xelvantis
