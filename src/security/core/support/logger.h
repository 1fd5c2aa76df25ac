#pragma once

#include <functional>
#include <mutex>
#include <string_view>

#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "runtime/threads/per_process.h"

namespace xelvantis {

class TScLogger;

using TScLogMessageEvent = std::function<void(TScLogger& sender, std::string_view message)>;
using TScLogErrorEvent =
    std::function<void(TScLogger& sender, std::string_view message, const Exception* error)>;

// Passes messages of three levels, and errors, to the application's handlers: one at a time,
// whichever threads log. A handler may log in its turn, and what it throws reaches the caller. Set
// the handlers before the logger is shared.
class TScLogger {
 public:
  virtual ~TScLogger() = default;

  virtual void LogMessage1(std::string_view message) { Dispatch(OnMessage1, message); }
  virtual void LogMessage2(std::string_view message) { Dispatch(OnMessage2, message); }
  virtual void LogMessage3(std::string_view message) { Dispatch(OnMessage3, message); }
  virtual void LogError(std::string_view message, const Exception* error) {
    Dispatch(OnLogError, message, error);
  }

  TScLogMessageEvent OnMessage1, OnMessage2, OnMessage3;
  TScLogErrorEvent OnLogError;

 private:
  template <class THandler, class... TArguments>
  void Dispatch(const THandler& handler, TArguments... arguments) {
    const std::scoped_lock lock(mutex_.Get());
    if (handler) handler(*this, arguments...);
  }

  // A forked child keeps the handlers, under a lock of its own.
  TPerProcess<std::recursive_mutex> mutex_;
};

// The logger of the process.
TScLogger& GlobalLogger();

// Logging to a logger that may be null. The Fmt forms take the placeholders of Format.
class Log {
 public:
  Log() = delete;

  static void Message1(TScLogger* logger, std::string_view message);
  static void Message2(TScLogger* logger, std::string_view message);
  static void Message3(TScLogger* logger, std::string_view message);
  // The exception's own message follows on a second line.
  static void Error(TScLogger* logger, std::string_view message, const Exception* error = nullptr);

  using TArguments = std::initializer_list<TFormatArgument>;
  static void Message1Fmt(TScLogger* logger, std::string_view format, TArguments arguments);
  static void Message2Fmt(TScLogger* logger, std::string_view format, TArguments arguments);
  static void Message3Fmt(TScLogger* logger, std::string_view format, TArguments arguments);
  static void ErrorFmt(TScLogger* logger, std::string_view format, TArguments arguments,
                       const Exception* error = nullptr);
};

// Appends the local time, a tab and the message as one line to the file `.\log.log` (the backslash
// is part of the name) in the working folder. Throws EStreamError when that fails.
void WriteToLogFile(std::string_view message);

}  // namespace xelvantis
