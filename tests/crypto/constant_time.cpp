#include "crypto/constant_time.h"

#include <cstdio>

#include "crypto/cpu.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define XELVANTIS_MEMCHECK 1
#endif

namespace xelvantis::test {

void MarkSecret([[maybe_unused]] const void* data, [[maybe_unused]] size_t size) {
#ifdef XELVANTIS_MEMCHECK
  VALGRIND_MAKE_MEM_UNDEFINED(data, size);
#endif
}

void MarkPublic([[maybe_unused]] const void* data, [[maybe_unused]] size_t size) {
#ifdef XELVANTIS_MEMCHECK
  VALGRIND_MAKE_MEM_DEFINED(data, size);
#endif
}

int CheckConstantTime(std::initializer_list<TSecretCase> cases) {
#ifdef XELVANTIS_MEMCHECK
  if (!RUNNING_ON_VALGRIND) {
#endif
    std::fprintf(stderr, "run this under valgrind's memcheck (package valgrind)\n");
    return 2;
#ifdef XELVANTIS_MEMCHECK
  }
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
