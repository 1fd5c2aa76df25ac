#include "crypto/constant_time.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "crypto/cpu.h"
#include "crypto/secret_marks.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define XELVANTIS_MEMCHECK 1
#endif

namespace xelvantis::test {
namespace {

// Whether the system lists each of `flags` for the processor.
bool ProcessorHas(std::initializer_list<std::string_view> flags) {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line) && !line.starts_with("flags")) continue;
  std::istringstream listed(line);
  const std::set<std::string> have{std::istream_iterator<std::string>(listed), {}};
  return std::all_of(flags.begin(), flags.end(),
                     [&](std::string_view flag) { return have.contains(std::string(flag)); });
}

}  // namespace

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
  // Valgrind hides adcx and adox from the processor's identification, but runs them.
  if (ProcessorHas({"bmi2", "adx"})) AssumeCpuFeature(cfWideMultiply);
  std::fprintf(stderr, "the processor's paths: %s\n",
               UseCpuFeature(cfWideMultiply) ? "the wide multiply" : "none of the wide multiply");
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
