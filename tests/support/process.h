#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/paths.h"

namespace xelvantis::test {

// A program with its arguments, and the Debian package to name when the program is missing.
struct TCommand {
  std::vector<std::string> Arguments;
  std::string Package = {};
  std::vector<std::string> Environment = {};  // NAME=value, on top of ours
};

// A running program whose output goes to a file. It is killed, with its own children, when this
// object goes, and also when the thread that started it dies.
class TChildProcess {
 public:
  explicit TChildProcess(const TCommand& command);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Standard input stays open until CloseInput or Wait.
  void Write(std::string_view input);
  void CloseInput();

  // What the program has written so far.
  std::string Output() const;
  std::string Errors() const;

  // These throw, quoting what the program wrote, when it ends first or takes too long.
  void WaitForOutput(std::string_view text);  // on either stream
  void WaitForPort(int port);                 // until it listens, without using up a connection

  // Returns the exit status, or 128 plus the signal that ended the program.
  int Wait();
  void Kill(int signal = SIGKILL);
  bool Running();

 private:
  [[noreturn]] void Fail(std::string_view what) const;

  std::string name_;
  TTempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
};

// Runs a program to its end and returns its standard output. Throws when it fails.
std::string RunCommand(const TCommand& command, std::string_view input = {});

// The first `size` bytes of what `work` gives in a child forked from this process, which has the
// parent's memory as it was at the fork. Throws when they do not all come.
std::vector<uint8_t> InForkedChild(const std::function<std::vector<uint8_t>()>& work, size_t size);

// A script for Debian's own interpreter, which sees the python3-* packages.
TCommand Python(std::string script, const std::vector<std::string>& arguments = {});

}  // namespace xelvantis::test
