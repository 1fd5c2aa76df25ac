#pragma once

#include <exception>
#include <functional>

namespace xelvantis {

using TExceptionHandler = std::function<void(std::exception_ptr error)>;

// Takes the failures of timers and event handlers, which have no caller to go to. It may be called
// on any thread. Without one, a line is written to standard error.
void SetApplicationExceptionHandler(TExceptionHandler handler);

// Runs `work` and reports whatever it throws, except EAbort. False when it threw.
bool RunAndReport(const std::function<void()>& work) noexcept;

}  // namespace xelvantis
