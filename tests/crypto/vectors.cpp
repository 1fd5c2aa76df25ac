#include "crypto/vectors.h"

#include <glob.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crypto/cpu.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"
#include "support/paths.h"

namespace xelvantis::test {
namespace {

// Where Debian's python3-cryptography-vectors puts the published files.
constexpr char kVectorRoot[] = "/usr/lib/python3/dist-packages/cryptography_vectors/";

std::vector<std::string> MatchingFiles(const std::string& pattern) {
  glob_t found{};
  glob((kVectorRoot + pattern).c_str(), 0, nullptr, &found);
  std::vector<std::string> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  globfree(&found);
  return paths;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Each case of a file of "name = value" lines. A bare word is a key with an empty value.
std::vector<TVector> ReadNamedValues(const std::string& text) {
  std::vector<TVector> vectors;
  std::string first_name;
  std::string section;
  bool in_header = false;
  size_t number = 0;
  for (std::string_view line : SplitLines(text)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.starts_with('[') && line.ends_with(']')) {
      const std::string header(line.substr(1, line.size() - 2));
      section = in_header ? section + ',' + header : header;
      in_header = true;
      continue;
    }
    in_header = false;
    const size_t equals = std::min(line.find('='), line.size());
    const std::string name = LowerCase(Trim(line.substr(0, equals)));
    if (vectors.empty()) first_name = name;
    if (name == first_name) vectors.push_back({.Section = section, .Line = number});
    vectors.back().Fields[name] = Trim(line.substr(std::min(equals + 1, line.size())));
  }
  return vectors;
}

// Each line a case, its values in the order of the required keys.
std::vector<TVector> ReadColumns(const std::string& text, const TVectorKeys& keys,
                                 const std::string& path) {
  std::vector<TVector> vectors;
  size_t number = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++number;
    if (Trim(line).empty()) continue;
    const auto values = Split(line, keys.Separator);
    if (values.size() != keys.Required.size()) {
      ADD_FAILURE() << path << ":" << number << ": the case has " << values.size()
                    << " values, not " << keys.Required.size();
      continue;
    }
    TVector& vector = vectors.emplace_back(TVector{.Line = number});
    for (size_t i = 0; i < values.size(); ++i) vector.Fields[keys.Required[i]] = values[i];
  }
  return vectors;
}

// Adds a failure for each required key that `vector` lacks and each key of neither list.
bool HasTheKeys(const TVector& vector, const TVectorKeys& keys, const std::string& where) {
  bool good = true;
  for (const std::string& name : keys.Required) {
    if (vector.Has(name)) continue;
    ADD_FAILURE() << where << ": the case lacks the key " << name;
    good = false;
  }
  for (const auto& [name, value] : vector.Fields) {
    if (Contains(keys.Required, name) || Contains(keys.Optional, name)) continue;
    ADD_FAILURE() << where << ": the case has the unknown key " << name;
    good = false;
  }
  return good;
}

}  // namespace

const std::string& TVector::Text(const std::string& name) const {
  const auto found = Fields.find(name);
  if (found == Fields.end()) throw std::out_of_range("the case has no key " + name);
  return found->second;
}

TBytes TVector::Bytes(const std::string& name) const {
  if (!Has(name) && Optional.contains(name)) return {};
  const std::string& value = Text(name);
  if (value.starts_with('"')) return ToBytes(value.substr(1, value.size() - 2));
  return TryFromHex(value).value();
}

size_t ForEachVectorIn(const std::filesystem::path& path, const TVectorKeys& keys,
                       const std::function<void(const TVector&)>& check) {
  const std::string text = ReadFile(path);
  std::vector<TVector> vectors =
      keys.Separator ? ReadColumns(text, keys, path) : ReadNamedValues(text);
  for (TVector& vector : vectors) {
    if (testing::Test::HasFailure()) break;
    const std::string where = path.string() + ":" + std::to_string(vector.Line);
    if (!HasTheKeys(vector, keys, where)) continue;
    vector.Optional = {keys.Optional.begin(), keys.Optional.end()};
    check(vector);
    EXPECT_FALSE(testing::Test::HasFailure())
        << where << " [" << vector.Section << "] " << testing::PrintToString(vector.Fields);
  }
  return vectors.size();
}

void ForEachVector(const std::string& pattern, const TVectorKeys& keys,
                   const std::function<void(const TVector&)>& check) {
  size_t count = 0;
  for (const std::string& path : MatchingFiles(pattern)) {
    count += ForEachVectorIn(path, keys, check);
    if (testing::Test::HasFailure()) return;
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
