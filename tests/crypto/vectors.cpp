#include "crypto/vectors.h"

#include <glob.h>
#include <gtest/gtest.h>

#include <random>

#include "crypto/cpu.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"
#include "support/paths.h"

namespace xelvantis::test {
namespace {

constexpr char kVectorRoot[] = "/usr/lib/python3/dist-packages/cryptography_vectors/";

std::vector<std::string> MatchingFiles(const std::string& pattern) {
  glob_t found{};
  glob((kVectorRoot + pattern).c_str(), 0, nullptr, &found);
  std::vector<std::string> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  globfree(&found);
  return paths;
}

std::vector<TVector> ReadVectors(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<TVector> vectors;
  std::string first_name;
  for (std::string_view line : SplitLines(text)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    const size_t equals = std::min(line.find('='), line.size());
    const std::string name = LowerCase(Trim(line.substr(0, equals)));
    if (vectors.empty()) first_name = name;
    if (name == first_name) vectors.emplace_back();
    vectors.back().Fields[name] = Trim(line.substr(std::min(equals + 1, line.size())));
  }
  return vectors;
}

}  // namespace

TBytes TVector::Bytes(const std::string& name) const {
  if (!Has(name)) return {};
  const std::string& value = Fields.at(name);
  if (value.starts_with('"')) return ToBytes(value.substr(1, value.size() - 2));
  return TryFromHex(value).value();
}

void ForEachVector(const std::string& pattern, const std::function<void(const TVector&)>& check) {
  size_t count = 0;
  for (const std::string& path : MatchingFiles(pattern)) {
    for (const TVector& vector : ReadVectors(path)) {
      if (testing::Test::HasFailure()) return;
      ++count;
      check(vector);
      EXPECT_FALSE(testing::Test::HasFailure())
          << path << ": " << testing::PrintToString(vector.Fields);
    }
  }
  EXPECT_NE(count, 0U) << "no vectors in " << pattern << "; install python3-cryptography-vectors";
}

void OnBothPaths(const std::function<void()>& check) {
  check();
  SCOPED_TRACE("on the portable path");
  AllowCpuFeatures(false);
  const TScopeExit restore([] { AllowCpuFeatures(true); });
  check();
}

TBytes SampleBytes(size_t size, unsigned seed) {
  std::minstd_rand generator(seed);
  TBytes bytes(size);
  for (uint8_t& byte : bytes) byte = generator() >> 8;
  return bytes;
}

}  // namespace xelvantis::test
