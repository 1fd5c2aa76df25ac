/*
 * Databases and servers are made by running a script and Firebird's own tools as child processes.
 * Both constructors first set up one private root for the whole process, because the children find
 * it through environment variables that they inherit when they start.
 */
#include "support/firebird.h"

#include <cstdlib>

#include "support/ports.h"

namespace xelvantis::test {
namespace {

std::string Script() { return SourceDir() / "scripts/firebird.sh"; }

// Dir is built before the constructor's body runs, so the script has a folder to fill. The
// variables are set only if the script succeeds.
struct TPrivateRoot {
  TPrivateRoot() {
    RunCommand({{Script(), "root", Dir.Path()}});
    setenv("FIREBIRD", Dir.Path().c_str(), 1);
    setenv("FIREBIRD_LOCK", Dir.Path().c_str(), 1);
  }

  TTempDir Dir;
};

// The static makes the root once, even with several threads, and its folder is removed when the
// process exits normally.
void UsePrivateRoot() { static const TPrivateRoot root; }

}  // namespace

TFirebirdDatabase::TFirebirdDatabase(std::string_view clauses) {
  UsePrivateRoot();
  RunCommand({{Script(), "create", Path(), std::string(clauses)}});
}

std::string TFirebirdDatabase::Isql(std::string_view script) const {
  return RunCommand({{"isql-fb", "-quiet", "-bail", "-charset", "UTF8", "-user", "SYSDBA", Path()},
                     "firebird" XELVANTIS_FIREBIRD_VERSION "-utils"},
                    "set list on;\n" + std::string(script) + "\ncommit;\n");
}

TFirebirdServer::TFirebirdServer() : port_(FreePort()) {
  UsePrivateRoot();
  Start();
}

void TFirebirdServer::Start() {
  // emplace destroys a process that is still held before it starts the new one, so the port is
  // given up first.
  process_.emplace(TCommand{{Script(), "serve", root_.Path(), std::to_string(port_)},
                            "firebird" XELVANTIS_FIREBIRD_VERSION "-server",
                            {std::string("FIREBIRD_PASSWORD=") + kPassword}});
  process_->WaitForPort(port_);
}

}  // namespace xelvantis::test
