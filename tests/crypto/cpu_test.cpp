#include "crypto/cpu.h"

#include <gtest/gtest.h>

#include <array>

#include "runtime/scope_exit.h"

namespace xelvantis::test {
namespace {

constexpr std::array kFeatures = {cfAes, cfSha, cfVector, cfWideMultiply, cfMultiplyAdd52};

std::array<bool, kFeatures.size()> FeaturesInUse() {
  std::array<bool, kFeatures.size()> in_use{};
  for (size_t i = 0; i < kFeatures.size(); ++i) in_use[i] = UseCpuFeature(kFeatures[i]);
  return in_use;
}

// Without AVX-512 only the 52-bit multiply-add goes; each switch leaves the other's choice alone.
TEST(CpuFeatures, LeaveOutAvx512AloneOrEverything) {
  const TScopeExit restore([] {
    AllowCpuFeatures(true);
    AllowAvx512(true);
  });
  const auto present = FeaturesInUse();
  auto without_avx512 = present;
  without_avx512[cfMultiplyAdd52] = false;
  constexpr std::array<bool, kFeatures.size()> none{};

  AllowAvx512(false);
  EXPECT_EQ(FeaturesInUse(), without_avx512);
  AllowCpuFeatures(false);
  EXPECT_EQ(FeaturesInUse(), none);
  AllowCpuFeatures(true);
  EXPECT_EQ(FeaturesInUse(), without_avx512);
  AllowAvx512(true);
  EXPECT_EQ(FeaturesInUse(), present);
}

}  // namespace
}  // namespace xelvantis::test
