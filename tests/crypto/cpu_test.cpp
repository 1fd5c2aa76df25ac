#include "crypto/cpu.h"

#include <gtest/gtest.h>

#include <array>

#include "runtime/scope_exit.h"

namespace xelvantis::test {
namespace {

constexpr std::array kFeatures = {cfAes,          cfSha,       cfVector,
                                  cfWideMultiply, cfVectorAes, cfMultiplyAdd52};

std::array<bool, kFeatures.size()> FeaturesInUse() {
  std::array<bool, kFeatures.size()> in_use{};
  for (size_t i = 0; i < kFeatures.size(); ++i) in_use[i] = UseCpuFeature(kFeatures[i]);
  return in_use;
}

// Each narrow switch leaves out its own paths alone and leaves the others' choice alone; the
// general one leaves out everything, and gives back what the narrow ones allow.
TEST(CpuFeatures, LeaveOutAvx512OrVectorAesOrVectorsAloneOrEverything) {
  const TScopeExit restore([] {
    AllowCpuFeatures(true);
    AllowAvx512(true);
    AllowVectorAes(true);
    AllowVector(true);
  });
  const auto present = FeaturesInUse();
  const struct {
    void (*Allow)(bool);
    TCpuFeature LeftOut;
  } switches[] = {
      {AllowAvx512, cfMultiplyAdd52}, {AllowVectorAes, cfVectorAes}, {AllowVector, cfVector}};
  for (const auto& s : switches) {
    auto without = present;
    without[s.LeftOut] = false;
    constexpr std::array<bool, kFeatures.size()> none{};

    s.Allow(false);
    EXPECT_EQ(FeaturesInUse(), without);
    AllowCpuFeatures(false);
    EXPECT_EQ(FeaturesInUse(), none);
    AllowCpuFeatures(true);
    EXPECT_EQ(FeaturesInUse(), without);
    s.Allow(true);
    EXPECT_EQ(FeaturesInUse(), present);
  }
}

}  // namespace
}  // namespace xelvantis::test
