#include "crypto/constant_time.h"

#include <cstdio>

#include "crypto/cpu.h"
#include "crypto/secret_marks.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define XELVANTIS_MEMCHECK 1
#endif

namespace xelvantis::test {

// The library's own marks, turned on by CheckConstantTime, also mark what a test gives it.
void MarkSecret(const void* data, size_t size) { MarkAsSecret(data, size); }
void MarkPublic(const void* data, size_t size) { MarkAsPublic(data, size); }

int CheckConstantTime(std::initializer_list<TSecretCase> cases) {
#ifdef XELVANTIS_MEMCHECK
  if (!RUNNING_ON_VALGRIND) {
#endif
    std::fprintf(stderr, "run this under valgrind's memcheck (package valgrind)\n");
    return 2;
#ifdef XELVANTIS_MEMCHECK
  }
  // The nonces and blinding factors that the code draws are secrets too.
  SetSecretMarks(true);
  bool leaks = false;
  for (const bool special : {true, false}) {
    AllowCpuFeatures(special);
    for (const TSecretCase& c : cases) {
      if (!special && !c.Portable) continue;
      const unsigned before = VALGRIND_COUNT_ERRORS;
      c.Run();
      if (VALGRIND_COUNT_ERRORS == before) continue;
      std::fprintf(stderr, "%s depends on a secret on the %s path\n", c.Name,
                   special ? "processor's" : "portable");
      leaks = true;
    }
  }
  AllowCpuFeatures(true);
  return leaks ? 1 : 0;
#endif
}

}  // namespace xelvantis::test
