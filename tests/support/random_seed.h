#pragma once

#include <gtest/gtest.h>

#include <string>

namespace xelvantis::test {

// The seed of a randomized test. It is GoogleTest's random seed when `--gtest_random_seed` (or
// GTEST_RANDOM_SEED) gives one, so that a run can explore new cases, and a fixed number otherwise,
// so that every plain run is the same. While it lives, a failure names the seed to run again with.
class TRandomSeed {
 public:
  static constexpr unsigned kDefault = 301;

  TRandomSeed() : value_(Choose()), trace_(__FILE__, __LINE__, Note(value_)) {}
  TRandomSeed(const TRandomSeed&) = delete;
  TRandomSeed& operator=(const TRandomSeed&) = delete;

  unsigned Value() const { return value_; }

 private:
  static unsigned Choose() {
    if (GTEST_FLAG_GET(random_seed) == 0) return kDefault;
    return static_cast<unsigned>(testing::UnitTest::GetInstance()->random_seed());
  }
  static std::string Note(unsigned value) {
    return "run again with --gtest_random_seed=" + std::to_string(value);
  }

  unsigned value_;
  testing::ScopedTrace trace_;
};

}  // namespace xelvantis::test
