#pragma once

#include <functional>
#include <initializer_list>
#include <span>

namespace xelvantis::test {

// Checks of code that handles secrets, run under valgrind's memcheck. Bytes marked secret count
// there as undefined, so memcheck reports each branch, memory index or system call that depends on
// one, with the stack and the secret's origin. Outside valgrind the marks do nothing.
void MarkSecret(const void* data, size_t size);
// Undoes the mark where a result may leave, such as a tag sent out or the outcome of a comparison.
void MarkPublic(const void* data, size_t size);

template <class Range>
void MarkSecret(const Range& range) {
  MarkSecret(std::data(range), std::size(range) * sizeof(*std::data(range)));
}
template <class Range>
void MarkPublic(const Range& range) {
  MarkPublic(std::data(range), std::size(range) * sizeof(*std::data(range)));
}

// One use of a primitive: it marks its secrets, runs, and marks what it returns public.
struct TSecretCase {
  const char* Name;
  std::function<void()> Run;
  // False for code whose portable path is known to look tables up by secret bytes.
  bool Portable = true;
};

// The body of a check program: runs each case on the processor's paths and on the portable ones,
// and returns the exit status. Fails when not under memcheck, where it would check nothing.
int CheckConstantTime(std::initializer_list<TSecretCase> cases);

}  // namespace xelvantis::test
