#pragma once

#include <span>

namespace xelvantis::test {

// One of what the library makes on its first use in a process and keeps, or a lock of the process
// that guards it: `Use` makes or uses it and tells whether it gave the right answer.
struct TFirstUseRow {
  const char* Name;
  bool (*Use)();
  // Run in the fresh process before its thread starts, for what the C library itself cannot be
  // forked in the middle of, such as loading a shared library.
  void (*Before)() = nullptr;
};

// Forks, for each row and each of a range of delays, a fresh process whose thread runs the row
// while the process forks, from just before it to just after: the child's own run must finish,
// whatever the thread was doing, and give the right answer. A test that calls it runs in a process
// where none of the rows has run yet.
void ExpectForksServeFirstUses(std::span<const TFirstUseRow> rows);

}  // namespace xelvantis::test
