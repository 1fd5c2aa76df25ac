/*
 * Decides for each client call reported to it whether it goes on to Firebird or fails with a
 * chosen status vector. Rules come in through standin_fault_set; DecideFault counts the call,
 * tries the rules and writes the failure, and the other exports read the counts and the last
 * failing function or reset them. One mutex guards this shared state, so calls from several
 * threads are counted in one sequence. A lost connection stays lost until standin_fault_reset.
 */
#include "faults.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "binding/client/client_codes.h"

namespace standin {

using namespace xelvantis;

std::atomic<bool> faults_in_use = false;

namespace {

constexpr size_t kStatusLength = 20;

// Fires at the matching call numbered Call, counted from 1 since the rule was added, and with
// kFaultOnwards at later ones too. A Call of 3 lets two calls pass.
struct TRule {
  std::string Function;
  long Call;
  int Mode;
  std::vector<TStatus> Status;
  long Seen = 0;
};

struct TFaults {
  std::mutex Lock;
  std::vector<TRule> Rules;
  std::map<std::string, long, std::less<>> Calls;
  long AllCalls = 0;
  bool Lost = false;
  std::string Fired;  // the function that the last failure fell on
  // Status vectors point at their texts, which must outlive every vector handed out.
  std::deque<std::string> Texts;
};

TFaults& Faults() {
  static auto* const faults = new TFaults;  // never destroyed: a client call may come at exit
  return *faults;
}

// The functions that free what a handle names; a lost connection lets them reach Firebird, so
// that the engine lets go of it too.
bool Releases(std::string_view function) {
  for (const std::string_view name :
       {"isc_detach_database", "isc_drop_database", "isc_rollback_transaction",
        "isc_dsql_free_statement", "isc_close_blob", "isc_cancel_blob", "isc_cancel_events",
        "isc_service_detach"}) {
    if (function == name) return true;
  }
  return false;
}

void Copy(const std::vector<TStatus>& from, TStatus* to) {
  // Writes all 20 entries, so the target must hold that many. The source never holds more, as Kept
  // leaves room for the end.
  std::fill(to, to + kStatusLength, kArgEnd);
  std::copy(from.begin(), from.end(), to);
}

// The vector of `status` with its texts copied, or empty when it does not fit.
std::vector<TStatus> Kept(const TStatus* status, std::deque<std::string>& texts) {
  std::vector<TStatus> kept;
  const auto keep = [&](const char* text, size_t length) {
    // Adding at the end of a deque leaves its other strings in place, so pointers in earlier
    // vectors stay valid.
    texts.emplace_back(text, length);
    return reinterpret_cast<TStatus>(texts.back().c_str());
  };
  if (status[0] != kArgGds || status[1] == 0) return {};
  for (size_t at = 0; status[at] != kArgEnd;) {
    const TStatus kind = status[at];
    const size_t width = kind == kArgCountedString ? 3 : 2;
    if (at + width >= kStatusLength) return {};  // no room left for the end
    kept.push_back(kind);
    const TStatus value = status[at + width - 1];
    const auto* text = reinterpret_cast<const char*>(value);
    const bool is_text = kind == kArgCountedString || kind == kArgString ||
                         kind == kArgInterpreted || kind == kArgSqlState;
    if (is_text && text == nullptr) return {};
    if (kind == kArgCountedString) {
      kept.push_back(status[at + 1]);
      kept.push_back(keep(text, static_cast<size_t>(status[at + 1])));
    } else {
      kept.push_back(is_text ? keep(text, std::strlen(text)) : value);
    }
    at += width;
  }
  kept.push_back(kArgEnd);
  return kept;
}

}  // namespace

TFaultAction DecideFault(const char* function, TStatus* failure) {
  TFaults& faults = Faults();
  const std::lock_guard lock(faults.Lock);
  ++faults.AllCalls;
  ++faults.Calls[function];
  const std::vector<TStatus> lost = {kArgGds, kIscLostDbConnection, kArgEnd};
  const TFaultAction fail =
      Releases(function) ? TFaultAction::kForwardAndFail : TFaultAction::kFail;
  // Comes before the rules, so their Seen counts stand still while the connection is lost, though
  // the call itself is counted.
  if (faults.Lost) {
    faults.Fired = function;
    Copy(lost, failure);
    return fail;
  }
  const TRule* fired = nullptr;
  for (TRule& rule : faults.Rules) {
    if (rule.Function != "*" && rule.Function != function) continue;
    ++rule.Seen;
    const bool fires =
        rule.Seen == rule.Call || (rule.Seen > rule.Call && (rule.Mode & kFaultOnwards) != 0);
    // The rule added first wins, but the loop goes on so that later rules count this call too.
    if (fires && !fired) fired = &rule;
  }
  if (!fired) return TFaultAction::kForward;
  faults.Fired = function;
  if ((fired->Mode & kFaultLost) != 0) {
    faults.Lost = true;
    Copy(lost, failure);
    return fail;
  }
  // Unlike a loss, a rule's own status keeps even a releasing function from being forwarded.
  Copy(fired->Status, failure);
  return TFaultAction::kFail;
}

}  // namespace standin

using standin::Faults;
using standin::TStatus;

EXPORT int standin_fault_set(const char* function, long call, int mode, const TStatus* status) {
  standin::TFaults& faults = Faults();
  const std::lock_guard lock(faults.Lock);
  std::vector<TStatus> kept;
  if (!(mode & kFaultLost)) {
    // A null or unfit vector gives -1 and adds no rule. A loss needs none, as DecideFault supplies
    // its own.
    kept = status ? standin::Kept(status, faults.Texts) : std::vector<TStatus>{};
    if (kept.empty()) return -1;
  }
  faults.Rules.push_back({function, call, mode, std::move(kept)});
  standin::faults_in_use = true;
  return 0;
}

// Leaves Texts alone, because vectors already handed out still point into it.
EXPORT void standin_fault_reset() {
  standin::TFaults& faults = Faults();
  const std::lock_guard lock(faults.Lock);
  faults.Rules.clear();
  faults.Calls.clear();
  faults.AllCalls = 0;
  faults.Lost = false;
  faults.Fired.clear();
  standin::faults_in_use = true;
}

EXPORT long standin_fault_calls(const char* function) {
  standin::TFaults& faults = Faults();
  const std::lock_guard lock(faults.Lock);
  if (std::string_view(function) == "*") return faults.AllCalls;
  // Failed calls are included, since counting comes before the decision.
  const auto found = faults.Calls.find(function);
  return found == faults.Calls.end() ? 0 : found->second;
}

EXPORT size_t standin_fault_fired(char* name, size_t size) {
  standin::TFaults& faults = Faults();
  const std::lock_guard lock(faults.Lock);
  if (size > 0) {
    // Cuts the name to the buffer, but the result is its full length: with size 8,
    // isc_detach_database gives 7 characters and a terminator, and returns 19. Size 0 writes
    // nothing.
    const size_t copied = std::min(size - 1, faults.Fired.size());
    std::memcpy(name, faults.Fired.data(), copied);
    name[copied] = '\0';
  }
  return faults.Fired.size();
}
