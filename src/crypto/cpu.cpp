/*
 * Decides at run time which faster processor paths the algorithms may take. Detection fills one
 * array that is kept in a function-local static, and UseCpuFeature combines an entry of it with
 * atomic switches on each call. The switches start as allowed and can only narrow the answer,
 * while AssumeCpuFeature writes to the array itself.
 */
#include "crypto/cpu.h"

#include <array>
#include <atomic>

#ifdef __x86_64__
#include <cpuid.h>
#endif

#include "runtime/threads/first_use.h"

namespace xelvantis {
namespace {

using TCpuFeatures = std::array<bool, cfMultiplyAdd52 + 1>;

std::atomic<bool> features_allowed = true;
std::atomic<bool> avx512_allowed = true;
std::atomic<bool> vector_aes_allowed = true;
std::atomic<bool> vector_allowed = true;

constexpr bool NeedsAvx512(TCpuFeature feature) { return feature == cfMultiplyAdd52; }

TCpuFeatures DetectFeatures() {
  TCpuFeatures present{};
#ifdef __x86_64__
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse4.1")) return present;
  constexpr unsigned kExtendedFeaturesLeaf = 7;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // A zero from __get_cpuid_count means that the processor lacks this leaf; the && then stops
  // before ebx is looked at.
  present[cfWideMultiply] = __get_cpuid_count(kExtendedFeaturesLeaf, 0, &eax, &ebx, &ecx, &edx) &&
                            (ebx & bit_BMI2) != 0 && (ebx & bit_ADX) != 0;
  // Has to be set before cfVectorAes, which is built on this entry.
  present[cfAes] = __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul");
  present[cfSha] =
      __get_cpuid_count(kExtendedFeaturesLeaf, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_SHA);
  present[cfVector] = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  // Valgrind hides these too, so that its checks take the 128-bit path.
  present[cfVectorAes] = present[cfAes] && __builtin_cpu_supports("avx2") &&
                         __get_cpuid_count(kExtendedFeaturesLeaf, 0, &eax, &ebx, &ecx, &edx) &&
                         (ecx & bit_VAES) != 0 && (ecx & bit_VPCLMULQDQ) != 0;
  // Also false where the system does not save the vector registers, or under valgrind, which
  // hides AVX-512 from the programs that it runs.
  present[cfMultiplyAdd52] =
      __builtin_cpu_supports("avx512ifma") && __builtin_cpu_supports("avx512vl");
#endif
  return present;
}

// The reference is to the shared array of plain bools, so a write through it must not overlap a
// read in another thread.
TCpuFeatures& PresentFeatures() {
  static constinit TFirstUse<TCpuFeatures> present(DetectFeatures);
  return present.Get();
}

}  // namespace

// Relaxed loads are enough, as no other data is published through a switch. Each narrow switch
// touches its own feature: after AllowVector(false), cfVector is refused but cfVectorAes can still
// pass.
bool UseCpuFeature(TCpuFeature feature) {
  return PresentFeatures()[feature] && features_allowed.load(std::memory_order_relaxed) &&
         (!NeedsAvx512(feature) || avx512_allowed.load(std::memory_order_relaxed)) &&
         (feature != cfVectorAes || vector_aes_allowed.load(std::memory_order_relaxed)) &&
         (feature != cfVector || vector_allowed.load(std::memory_order_relaxed));
}

void AllowCpuFeatures(bool allowed) { features_allowed = allowed; }

void AllowAvx512(bool allowed) { avx512_allowed = allowed; }

void AllowVectorAes(bool allowed) { vector_aes_allowed = allowed; }

void AllowVector(bool allowed) { vector_allowed = allowed; }

void AssumeCpuFeature(TCpuFeature feature) { PresentFeatures()[feature] = true; }

}  // namespace xelvantis
