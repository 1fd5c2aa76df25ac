#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/paths.h"
#include "support/process.h"

namespace xelvantis::test {

// A new, empty database for the embedded engine. Make the first one before any client library is
// loaded: it gives this process its private Firebird root. Any user name attaches.
class TFirebirdDatabase {
 public:
  // `clauses` are those of CREATE DATABASE.
  explicit TFirebirdDatabase(std::string_view clauses = "default character set UTF8");

  std::string Path() const { return dir_ / "test.gdb"; }

  // Runs and commits a script with Firebird's own isql and returns what it prints, as lines of
  // "NAME value". The embedded engine locks the file: nothing else may be attached.
  std::string Isql(std::string_view script) const;

 private:
  TTempDir dir_;
};

// A real server on 127.0.0.1. It opens any TFirebirdDatabase by its path.
class TFirebirdServer {
 public:
  static constexpr char kUser[] = "SYSDBA";
  static constexpr char kPassword[] = "open;sesame";

  TFirebirdServer();

  int Port() const { return port_; }

  // Ends the server as a crash would, and starts it again on the same port.
  void Kill() { process_.reset(); }
  void Start();

 private:
  TTempDir root_;
  int port_;
  std::optional<TChildProcess> process_;
};

}  // namespace xelvantis::test
