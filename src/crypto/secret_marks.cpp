/*
 * Passes marks on to memcheck when its header was there at build time and the switch is on.
 */
#include "crypto/secret_marks.h"

#include <atomic>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define XELVANTIS_MEMCHECK 1
#endif

namespace xelvantis {
namespace {

// Relaxed order is enough, because the flag publishes no other data; threads may notice a change
// slightly later.
std::atomic<bool> marks_on{false};

}  // namespace

void SetSecretMarks(bool on) { marks_on.store(on, std::memory_order_relaxed); }

void MarkAsSecret([[maybe_unused]] const void* data, [[maybe_unused]] size_t size) {
#ifdef XELVANTIS_MEMCHECK
  if (marks_on.load(std::memory_order_relaxed)) VALGRIND_MAKE_MEM_UNDEFINED(data, size);
#endif
}

void MarkAsPublic([[maybe_unused]] const void* data, [[maybe_unused]] size_t size) {
#ifdef XELVANTIS_MEMCHECK
  if (marks_on.load(std::memory_order_relaxed)) VALGRIND_MAKE_MEM_DEFINED(data, size);
#endif
}

}  // namespace xelvantis
