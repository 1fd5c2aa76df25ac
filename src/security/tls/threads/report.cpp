#include "security/tls/threads/report.h"

#include <cstdio>
#include <mutex>

#include "foundation/base/errors.h"
#include "runtime/format/format.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/per_process.h"
#include "security/tls/threads/messages.h"

namespace xelvantis {
namespace {

// A forked child keeps the handler, under a lock of its own.
struct TReporter {
  TPerProcess<std::mutex> mutex;
  TExceptionHandler handler;
};

void Report(const std::exception_ptr& error) {
  auto& reporter = Immortal<TReporter>();
  std::unique_lock lock(reporter.mutex.Get());
  const TExceptionHandler handler = reporter.handler;
  lock.unlock();
  try {
    if (handler) return handler(error);
  } catch (...) {
    // The first failure is the one worth showing.
  }
  std::fputs(Format(kUnhandledException, ExceptionMessage(error)).c_str(), stderr);
}

}  // namespace

void SetApplicationExceptionHandler(TExceptionHandler handler) {
  auto& reporter = Immortal<TReporter>();
  const std::lock_guard lock(reporter.mutex.Get());
  reporter.handler.swap(handler);
}

bool RunAndReport(const std::function<void()>& work) noexcept {
  try {
    work();
    return true;
  } catch (const EAbort&) {
    // Given up on purpose.
  } catch (...) {
    Report(std::current_exception());
  }
  return false;
}

}  // namespace xelvantis
