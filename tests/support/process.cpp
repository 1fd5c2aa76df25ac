/*
 * Runs programs as children, each in its own process group, with a socket for input and two files
 * for output, which can be read while the child still runs. Running() is where a child's end is
 * noticed and its status kept; the waiting methods poll it, and Kill and the destructor rely on
 * that status. RunCommand joins these steps for a program that runs to its end.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "support/ports.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

constexpr std::chrono::seconds kLongestRun{240};

// A name with a slash is used as it stands if it is executable. Otherwise the folders of PATH are
// tried in order, then /usr/sbin, which the PATH of an ordinary user may lack.
std::string FindProgram(const TCommand& command) {
  const std::string& name = command.Arguments.at(0);
  if (name.find('/') != std::string::npos && access(name.c_str(), X_OK) == 0) return name;
  const char* path = std::getenv("PATH");
  std::istringstream folders(std::string(path ? path : "/usr/bin") + ":/usr/sbin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string program = std::filesystem::path(folder) / name;
    if (access(program.c_str(), X_OK) == 0) return program;
  }
  throw std::runtime_error(name + " is missing: install the package " +
                           (command.Package.empty() ? name : command.Package));
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until execv
// has used them.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TChildProcess::TChildProcess(const TCommand& command) : name_(command.Arguments.at(0)) {
  // Everything is prepared first: the child of a threaded program must not allocate.
  std::vector<std::string> words = {"env"};
  // env takes the leading NAME=value words as variables and runs the first other word as the
  // program, so the order of these inserts matters.
  words.insert(words.end(), command.Environment.begin(), command.Environment.end());
  words.push_back(FindProgram(command));
  words.insert(words.end(), command.Arguments.begin() + 1, command.Arguments.end());
  const std::vector<char*> argv = NullTerminated(words);
  const std::string output = dir_ / "output";
  const std::string errors = dir_ / "errors";
  WriteFile(output, "");
  WriteFile(errors, "");

  // A socket rather than a pipe, so that writing to a dead child raises no SIGPIPE.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || (pid_ = fork()) < 0) {
    throw std::system_error(errno, std::generic_category(), name_);
  }
  if (pid_ == 0) {
    // Parent and child both set the group, because either may run first and Kill needs the group
    // to exist.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(ends[1], STDIN_FILENO);
    dup2(open(output.c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO);
    dup2(open(errors.c_str(), O_WRONLY | O_APPEND), STDERR_FILENO);
    // Also closes descriptors that were opened without the close-on-exec flag, so the program
    // can't hold another child's input open.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    execv("/usr/bin/env", argv.data());
    _exit(127);
  }
  setpgid(pid_, pid_);
  close(ends[1]);
  input_ = ends[0];
}

TChildProcess::~TChildProcess() {
  CloseInput();
  if (status_) return;
  Kill();
  // Collects the killed child, which would otherwise remain as a zombie, before the members are
  // destroyed.
  waitpid(pid_, nullptr, 0);
}

void TChildProcess::Write(std::string_view input) {
  // send may take only part of the input, so the rest is sent in further rounds.
  while (!input.empty()) {
    const ssize_t sent = send(input_, input.data(), input.size(), MSG_NOSIGNAL);
    if (sent < 0) Fail("does not read its input");
    input.remove_prefix(sent);
  }
}

void TChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  // The -1 makes a second call harmless; Wait and the destructor both close the input.
  input_ = -1;
}

std::string TChildProcess::Output() const { return ReadFile(dir_ / "output"); }

std::string TChildProcess::Errors() const { return ReadFile(dir_ / "errors"); }

void TChildProcess::WaitForOutput(std::string_view text) {
  const auto written = [&] { return (Output() + Errors()).find(text) != std::string::npos; };
  Eventually([&] { return written() || !Running(); });
  // Tests again because the wait also stops when the child ends or time runs out. Text written
  // just before the end still counts.
  if (!written()) Fail("never wrote \"" + std::string(text) + '"');
}

void TChildProcess::WaitForPort(int port) {
  Eventually([&] { return IsListening(port) || !Running(); });
  if (!IsListening(port)) Fail("never listened on port " + std::to_string(port));
}

int TChildProcess::Wait() {
  // A program that reads its input to the end would otherwise never finish.
  CloseInput();
  Eventually([&] { return !Running(); }, kLongestRun);
  if (!status_) Fail("does not end");
  return *status_;
}

void TChildProcess::Kill(int signal) {
  // The negative number signals the whole group, including processes that the child started. Once
  // the child has been collected its number may be used again, so nothing is sent.
  if (!status_) kill(-pid_, signal);
}

bool TChildProcess::Running() {
  int status = 0;
  // A child can be collected only once, so a known status is never asked for again. Death by
  // signal 9 is stored as 137, as a shell would report it.
  if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return !status_;
}

void TChildProcess::Fail(std::string_view what) const {
  throw std::runtime_error(name_ + " " + std::string(what) + ":\n" + Output() + Errors());
}

std::string RunCommand(const TCommand& command, std::string_view input) {
  TChildProcess child(command);
  child.Write(input);
  if (const int status = child.Wait(); status != 0) {
    throw std::runtime_error(command.Arguments[0] + " ended with status " + std::to_string(status) +
                             ":\n" + child.Errors());
  }
  return child.Output();
}

TCommand Python(std::string script, const std::vector<std::string>& arguments) {
  // -u turns off Python's buffering, so WaitForOutput sees a line as soon as it is printed.
  // Arguments added after the script reach it as sys.argv[1] onwards.
  TCommand command{{"/usr/bin/python3", "-I", "-u", "-X", "utf8", "-c", std::move(script)},
                   "python3"};
  command.Arguments.insert(command.Arguments.end(), arguments.begin(), arguments.end());
  return command;
}

std::vector<uint8_t> InForkedChild(const std::function<std::vector<uint8_t>()>& work, size_t size) {
  int ends[2];
  if (pipe(ends) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  const pid_t child = fork();
  if (child == 0) {
    // The work runs on the child's copy of memory, so its changes don't reach the parent; the
    // first `size` bytes of its result come back through the pipe.
    const std::vector<uint8_t> result = work();
    const bool written =
        result.size() >= size && write(ends[1], result.data(), size) == static_cast<ssize_t>(size);
    _exit(written ? 0 : 1);
  }
  // The parent must drop its own write end, or read would wait forever for a child that died
  // without writing.
  close(ends[1]);
  std::vector<uint8_t> result(size);
  const ssize_t count = child > 0 ? read(ends[0], result.data(), size) : -1;
  close(ends[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  if (count != std::ssize(result)) throw std::runtime_error("the forked child gave too little");
  return result;
}

}  // namespace xelvantis::test
