/*
 * Forwards log calls to a logger that may be absent, and can also append lines to a file. The Log
 * functions test for null and then call the logger's virtual methods; the Fmt forms build their
 * text first and go through the plain forms. WriteToLogFile works apart from the loggers and their
 * handlers.
 */
#include "security/core/support/logger.h"

#include <filesystem>
#include <string>

#include "runtime/streams/stream.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/per_process.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {

TScLogger& GlobalLogger() { return Immortal<TScLogger>(); }

void Log::Message1(TScLogger* logger, std::string_view message) {
  if (logger != nullptr) logger->LogMessage1(message);
}

void Log::Message2(TScLogger* logger, std::string_view message) {
  if (logger != nullptr) logger->LogMessage2(message);
}

void Log::Message3(TScLogger* logger, std::string_view message) {
  if (logger != nullptr) logger->LogMessage3(message);
}

void Log::Error(TScLogger* logger, std::string_view message, const Exception* error) {
  if (logger == nullptr) return;
  std::string text(message);
  if (error != nullptr) text += "\r\n" + error->Message();
  logger->LogError(text, error);
}

// The text is formatted before Message1 tests for null, so the arguments must suit the format even
// without a logger.
void Log::Message1Fmt(TScLogger* logger, std::string_view format, TArguments arguments) {
  Message1(logger, FormatArguments(format, arguments));
}

void Log::Message2Fmt(TScLogger* logger, std::string_view format, TArguments arguments) {
  Message2(logger, FormatArguments(format, arguments));
}

void Log::Message3Fmt(TScLogger* logger, std::string_view format, TArguments arguments) {
  Message3(logger, FormatArguments(format, arguments));
}

void Log::ErrorFmt(TScLogger* logger, std::string_view format, TArguments arguments,
                   const Exception* error) {
  Error(logger, FormatArguments(format, arguments), error);
}

void WriteToLogFile(std::string_view message) {
  constexpr char kFileName[] = ".\\log.log";
  struct TLogFile {
    TPerProcess<std::mutex> Mutex;  // A forked child's is its own.
  };
  // Held until the line is written, so that threads of this process cannot both create the file or
  // mix their lines.
  const std::scoped_lock lock(Immortal<TLogFile>().Mutex.Get());

  std::error_code ignored;
  TFileStream file(kFileName,
                   std::filesystem::exists(kFileName, ignored) ? fmOpenReadWrite : fmCreate);
  // Moves past the existing lines, which the write could otherwise replace.
  file.Seek(0, soEnd);
  file.WriteBuffer(AsBytes(Format("%s\t%s\r\n", DateTimeToStr(Now()), message)));
}

}  // namespace xelvantis
