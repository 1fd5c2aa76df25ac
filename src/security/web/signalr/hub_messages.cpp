/*
 * Implements the hub messages: their checks on construction, their log texts, and the delivery of
 * results to callbacks. Constructors move their arguments into the members and then refuse
 * combinations that no message may have. The ToString methods build on TextOf, so an empty or null
 * value looks the same in every log text that shows one. The three Do methods of
 * TScInvocationCaller share CallQuietly, which keeps a failing callback away from the code that
 * delivers.
 */
#include "security/web/signalr/hub_messages.h"

#include "foundation/base/errors.h"
#include "runtime/errors/class_name.h"
#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"
#include "security/web/signalr/messages.h"

namespace xelvantis {
namespace {

constexpr char kNull[] = "<null>";

std::string TextOf(const Variant& value) {
  return value.IsEmptyOrNull() ? kNull : value.AsString();
}

// The argument type is a parameter so that items and exception pointers can share this code. A
// callback that was not set is skipped.
template <class Callback, class Argument>
void CallQuietly(const Callback& callback, TScInvocationCaller& sender, const Argument& argument) {
  try {
    if (callback) callback(sender, argument);
  } catch (const std::exception&) {
    // One failing callback must not stop the delivery of other results.
  }
}

}  // namespace

// For a polymorphic object typeid gives the dynamic type, so a class without its own override,
// such as TScPingMessage, is still logged under its own name.
std::string TScHubMessage::ToString() const { return ClassName(typeid(*this)); }

void TScHubInvocationMessage::SetHeaders(const TStrValueStringList* headers) {
  // An existing list is reused and a missing one is created first. When `headers` is this
  // message's own list there is nothing to do, and copying a list onto itself is avoided.
  if (!headers) {
    Headers.reset();
  } else if (!Headers || headers != &*Headers) {
    headers->AssignTo(Headers ? *Headers : Headers.emplace());
  }
}

TScHubMethodInvocationMessage::TScHubMethodInvocationMessage(std::string invocation_id,
                                                             std::string target,
                                                             std::vector<Variant> arguments,
                                                             bool arguments_as_array,
                                                             std::vector<std::string> stream_ids)
    : TScHubInvocationMessage(std::move(invocation_id)),
      Target(std::move(target)),
      StreamIds(std::move(stream_ids)),
      Arguments(std::move(arguments)),
      ArgumentsAsArray(arguments_as_array) {
  // The check reads the member, since the parameter `target` has been moved from by now.
  if (Target.empty()) throw ArgumentException("Target");
}

// Arguments 1 and null, for example, appear as [ 1, <null> ].
std::string TScHubMethodInvocationMessage::Describe(std::string_view kind) const {
  std::vector<std::string> arguments;
  arguments.reserve(Arguments.size());
  for (const Variant& argument : Arguments) arguments.push_back(TextOf(argument));
  return Format(R"(%s { InvocationId: "%s", Target: "%s", Arguments: [ %s ], StreamIds: [ %s ] })",
                kind, InvocationId, Target, Join(arguments, ", "), Join(StreamIds, ", "));
}

TScCompletionMessage::TScCompletionMessage(std::string invocation_id, std::string error,
                                           Variant result, bool has_result)
    : TScHubInvocationMessage(std::move(invocation_id)),
      Error(std::move(error)),
      HasResult(has_result),
      Result(std::move(result)) {
  // HasResult is tested rather than the value, so even a null result may not go with an error.
  if (!Error.empty() && HasResult) throw ArgumentException(hub_texts::kErrorAndResult);
}

// An empty error gives the same message as Empty.
TScCompletionMessage TScCompletionMessage::WithError(std::string invocation_id, std::string error) {
  return {std::move(invocation_id), std::move(error), {}, /*has_result=*/false};
}

// A null result still counts as a result, which keeps it apart from a method that returns nothing.
TScCompletionMessage TScCompletionMessage::WithResult(std::string invocation_id, Variant result) {
  return {std::move(invocation_id), {}, std::move(result), /*has_result=*/true};
}

TScCompletionMessage TScCompletionMessage::Empty(std::string invocation_id) {
  return {std::move(invocation_id), {}, {}, /*has_result=*/false};
}

// WithResult("7", 5) gives Completion { InvocationId: "7", Error: <null>, Result: 5 }; without a
// result the last part is left out.
std::string TScCompletionMessage::ToString() const {
  return Format(R"(Completion { InvocationId: "%s", Error: %s%s })", InvocationId,
                Error.empty() ? kNull : '"' + Error + '"',
                HasResult ? ", Result: " + TextOf(Result) : "");
}

std::string TScStreamItemMessage::ToString() const {
  return Format(R"(StreamItem { InvocationId: "%s", Item: %s })", InvocationId, TextOf(Item));
}

const TScPingMessage& TScPingMessage::Instance() {
  // constinit makes the compiler reject a holder that would need initialization at run time. The
  // ping itself is reached through Get.
  static constinit TFirstUse<TScPingMessage> instance;
  return instance.Get();
}

void TScInvocationCaller::DoWriteItem(const Variant& item) {
  CallQuietly(OnWriteItem, *this, item);
}

void TScInvocationCaller::DoComplete(const Variant& item) { CallQuietly(OnComplete, *this, item); }

void TScInvocationCaller::DoFail(const std::exception_ptr& error) {
  CallQuietly(OnFail, *this, error);
}

}  // namespace xelvantis
