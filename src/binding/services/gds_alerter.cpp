#include "binding/services/gds_alerter.h"

#include <algorithm>
#include <utility>

#include "access/command/command.h"
#include "binding/messages.h"
#include "binding/services/event_watcher.h"
#include "binding/services/messages.h"
#include "runtime/format/format.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr size_t kEventNameLimit = 64;
constexpr int kFirstVersionWithBlocks = 2;
constexpr char kPostEventSQL[] =
    "EXECUTE BLOCK (Name VARCHAR(1000) = :Name) AS\r\nBEGIN POST_EVENT Name; END";

// Such a thread waits for no other: two callbacks could be stopping each other.
thread_local bool on_alerter_thread = false;

// Nobody could catch what is thrown on this thread.
void Listen(TEventWatcher& watcher, const TCRAlerterErrorCallback& on_error) {
  on_alerter_thread = true;
  try {
    try {
      watcher.Run();
    } catch (const Exception& error) {
      watcher.Stop();
      if (on_error) on_error(error);
    }
  } catch (...) {
    watcher.Stop();
  }
}

}  // namespace

TGDSAlerter::~TGDSAlerter() {
  TGDSAlerter::Unregister();
  for (TGDSAlerterThread& thread : threads_) {
    thread.Watcher->Stop();
    if (thread.Thread.joinable()) thread.Thread.detach();
  }
}

TGDSConnection& TGDSAlerter::OpenConnection() const {
  auto* connection = dynamic_cast<TGDSConnection*>(Connection());
  if (connection == nullptr || !connection->GetConnected())
    throw Exception(SConnectionNotConnected);
  return *connection;
}

void TGDSAlerter::SendEvent(std::string_view name, std::string_view /*message*/) {
  TGDSConnection& connection = OpenConnection();
  if (!connection.IsFirebirdServerAtLeast(kFirstVersionWithBlocks)) {
    throw Exception(SSendEventNotSupported);
  }
  const std::unique_ptr<TCRCommand> command = connection.CreateCommand();
  command->SetTransaction(Transaction());
  command->SetSQL(kPostEventSQL);
  TParamDesc& param = command->Params[0];
  param.SetParamType(pdInput);
  param.SetDataType(connection.UseUnicode() ? dtWideString : dtString);
  param.SetValue(name);
  command->Execute();
}

void TGDSAlerter::CheckEventNames() {
  Require(!EventNames.empty(), "There are no event names");
  std::vector<std::string> kept;
  for (const std::string& name : EventNames) {
    const std::string_view trimmed = Trim(name);
    if (trimmed.size() >= kEventNameLimit)
      throw Exception(Format(SEventNameTooLong, kEventNameLimit));
    const auto same = [&](const std::string& other) { return SameText(Trim(other), trimmed); };
    if (!trimmed.empty() && std::none_of(kept.begin(), kept.end(), same)) kept.push_back(name);
  }
  EventNames = std::move(kept);
}

void TGDSAlerter::StartThread(std::vector<std::string> names) {
  const auto report = [on_event = OnEvent, on_count = OnEventCount](std::string_view name,
                                                                    int count) {
    if (on_event) on_event(name, {});
    if (on_count) on_count(name, count);
  };
  const auto watcher = std::make_shared<TEventWatcher>(OpenConnection(), std::move(names), report);
  threads_.push_back({watcher, {}});
  threads_.back().Thread =
      std::thread([watcher, on_error = OnError] { Listen(*watcher, on_error); });
}

void TGDSAlerter::Register() {
  try {
    const std::lock_guard lock(lock_);
    if (active_) return;
    CheckEventNames();
    active_ = true;
    for (auto first = EventNames.begin(); first != EventNames.end();) {
      const auto last =
          first + std::min<ptrdiff_t>(TEventWatcher::kMaxNames, EventNames.end() - first);
      StartThread({first, last});
      first = last;
    }
  } catch (...) {
    Unregister();
    throw;
  }
}

void TGDSAlerter::Unregister() {
  std::vector<TGDSAlerterThread> stopped;
  {
    const std::lock_guard lock(lock_);
    active_ = false;
    for (TGDSAlerterThread& thread : threads_) thread.Watcher->Stop();
    if (!on_alerter_thread) stopped.swap(threads_);
  }
  for (TGDSAlerterThread& thread : stopped) {
    if (thread.Thread.joinable()) thread.Thread.join();
  }
}

}  // namespace xelvantis
