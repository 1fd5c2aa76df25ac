/*
 * Turns the text of vector files into cases, runs a test's check on each and reports failures with
 * the place of the case. The entry points narrow from a pattern to a path to a text; the last one
 * parses the whole text first, then drops cases with wrong keys, and runs the check on the rest.
 * Separate helpers repeat a check with processor features switched off through process-wide
 * settings, which they switch on again afterwards, and make repeatable sample data.
 */
#include "crypto/vectors.h"

#include <glob.h>
#include <gtest/gtest-spi.h>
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
  // With no match the zeroed result still has a count of 0, so the list is empty and ForEachVector
  // reports it. The paths are copied here because globfree releases them.
  std::vector<std::string> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  globfree(&found);
  return paths;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Each case of a file of "name = value" lines. A bare word is a key with an empty value. A key
// given twice in one case fails the test, since the second would hide the first.
std::vector<TVector> ReadNamedValues(const std::string& text, const std::string& path,
                                     const std::vector<std::string>& shared_keys) {
  std::vector<TVector> vectors;
  std::map<std::string, std::string> shared;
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
      // A header right after another extends the section; one after a key line replaces it. Blank
      // lines and comments in between do not end a run of headers, since they are skipped before
      // in_header is cleared.
      section = in_header ? section + ',' + header : header;
      in_header = true;
      continue;
    }
    in_header = false;
    // A bare word such as FAIL has no equals sign, so equals becomes its length, 4. The value then
    // starts at min(5, 4) = 4, which gives an empty string, where substr(5) would throw.
    const size_t equals = std::min(line.find('='), line.size());
    const std::string name = LowerCase(Trim(line.substr(0, equals)));
    const std::string value(Trim(line.substr(std::min(equals + 1, line.size()))));
    // Must come before first_name is chosen, or a shared key at the top of the file would be taken
    // for the start of a case.
    if (Contains(shared_keys, name)) {
      shared[name] = value;
      continue;
    }
    // The first key always equals first_name, so a case exists before back() is used below. Each
    // case copies the shared values as they are now; a later change does not reach it.
    if (vectors.empty()) first_name = name;
    if (name == first_name)
      vectors.push_back({.Fields = shared, .Section = section, .Line = number});
    // emplace keeps the first value of a repeated key, and the case is still checked with it.
    const bool added = vectors.back().Fields.emplace(name, value).second;
    if (!added)
      ADD_FAILURE() << path << ":" << number << ": the case has the key " << name << " twice";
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
    // The line is split untrimmed, so a trailing separator yields a last, empty value: "00:01:"
    // has three values.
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
    // Shared keys are allowed but not demanded, so a case above the first of them passes here, and
    // reading the key then throws.
    if (Contains(keys.Required, name) || Contains(keys.Optional, name) ||
        Contains(keys.Shared, name)) {
      continue;
    }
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
  // An absent key reads as empty only if it was declared optional; otherwise Text throws, which
  // exposes a misspelt name in a check.
  if (!Has(name) && Optional.contains(name)) return {};
  const std::string& value = Text(name);
  if (value.starts_with('"')) {
    // The size test catches a single quote character, which both starts and ends with a quote.
    if (value.size() < 2 || !value.ends_with('"'))
      throw std::invalid_argument("the value of " + name + " has no closing quote");
    return ToBytes(value.substr(1, value.size() - 2));
  }
  std::optional<TBytes> bytes = TryFromHex(value);
  if (!bytes) throw std::invalid_argument("the value of " + name + " is not hexadecimal: " + value);
  return *std::move(bytes);
}

namespace {

// Runs `check` on `vector`, and reports each failure or exception of it again with the place of
// the case and its keys, so that one failing case names itself and the others still run.
void CheckOneCase(const TVector& vector, const std::string& path,
                  const std::function<void(const TVector&)>& check) {
  testing::TestPartResultArray results;
  {
    // The inner block matters: the reporter must be gone before the failures are reported again
    // below, or they would land in results once more. The exception is caught inside the block so
    // that it gets the place of the case too.
    const testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    try {
      check(vector);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "the case threw: " << error.what();
    }
  }
  const std::string where = path + ":" + std::to_string(vector.Line) + " [" + vector.Section +
                            "] " + testing::PrintToString(vector.Fields);
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    ADD_FAILURE_AT(result.file_name() ? result.file_name() : "", result.line_number())
        << where << "\n"
        << result.message();
  }
}

}  // namespace

size_t ForEachVectorInText(const std::string& text, const std::string& name,
                           const TVectorKeys& keys,
                           const std::function<void(const TVector&)>& check) {
  std::vector<TVector> vectors =
      keys.Separator ? ReadColumns(text, keys, name) : ReadNamedValues(text, name, keys.Shared);
  for (TVector& vector : vectors) {
    const std::string where = name + ":" + std::to_string(vector.Line);
    // A case with wrong keys is not checked but still counts in the returned total.
    if (!HasTheKeys(vector, keys, where)) continue;
    vector.Optional = {keys.Optional.begin(), keys.Optional.end()};
    CheckOneCase(vector, name, check);
  }
  return vectors.size();
}

size_t ForEachVectorIn(const std::filesystem::path& path, const TVectorKeys& keys,
                       const std::function<void(const TVector&)>& check) {
  return ForEachVectorInText(ReadFile(path), path.string(), keys, check);
}

void ForEachVector(const std::string& pattern, const TVectorKeys& keys,
                   const std::function<void(const TVector&)>& check) {
  size_t count = 0;
  for (const std::string& path : MatchingFiles(pattern))
    count += ForEachVectorIn(path, keys, check);
  // The total is over all matching files, so a single file without cases goes unnoticed beside
  // others that have some.
  EXPECT_NE(count, 0U) << "no vectors in " << pattern << "; install python3-cryptography-vectors";
}

void OnBothPaths(const std::function<void()>& check) {
  check();
  SCOPED_TRACE("on the portable path");
  AllowCpuFeatures(false);
  // Restores the features even if the check throws. It sets them to allowed, whatever they were
  // before.
  const TScopeExit restore([] { AllowCpuFeatures(true); });
  check();
}

void OnEveryAesPath(const std::function<void()>& check) {
  OnBothPaths(check);
  // Declared before the settings change, so every way out restores them. With both features
  // reported, the check runs four times in all; with only cfVector three times, and with neither
  // just the two runs of OnBothPaths.
  const TScopeExit restore([] {
    AllowVectorAes(true);
    AllowVector(true);
  });
  if (UseCpuFeature(cfVectorAes)) {
    SCOPED_TRACE("on the 128-bit AES path");
    AllowVectorAes(false);
    check();
  }
  if (!UseCpuFeature(cfVector)) return;
  SCOPED_TRACE("on the 128-bit AES path without AVX2");
  AllowVectorAes(false);
  AllowVector(false);
  check();
}

TBytes SampleBytes(size_t size, unsigned seed) {
  std::minstd_rand generator(seed);
  TBytes bytes(size);
  // The standard fixes the sequence of minstd_rand, so a seed gives the same bytes on every
  // platform. Each byte is bits 8 to 15 of one number.
  for (uint8_t& byte : bytes) byte = generator() >> 8;
  return bytes;
}

}  // namespace xelvantis::test
