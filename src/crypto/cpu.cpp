#include "crypto/cpu.h"

#include <array>
#include <atomic>

#ifdef __x86_64__
#include <cpuid.h>
#endif

namespace xelvantis {
namespace {

using TCpuFeatures = std::array<bool, cfWideMultiply + 1>;

std::atomic<bool> features_allowed = true;

TCpuFeatures DetectFeatures() {
  TCpuFeatures present{};
#ifdef __x86_64__
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse4.1")) return present;
  constexpr unsigned kExtendedFeaturesLeaf = 7;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  present[cfWideMultiply] = __get_cpuid_count(kExtendedFeaturesLeaf, 0, &eax, &ebx, &ecx, &edx) &&
                            (ebx & bit_BMI2) != 0 && (ebx & bit_ADX) != 0;
  present[cfAes] = __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul");
  present[cfSha] =
      __get_cpuid_count(kExtendedFeaturesLeaf, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_SHA);
  present[cfVector] = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#endif
  return present;
}

}  // namespace

bool UseCpuFeature(TCpuFeature feature) {
  static const TCpuFeatures present = DetectFeatures();
  return present[feature] && features_allowed.load(std::memory_order_relaxed);
}

void AllowCpuFeatures(bool allowed) { features_allowed = allowed; }

}  // namespace xelvantis
