#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/bytes.h"

namespace xelvantis::test {

// What a test reads of each case of a vector file: the keys that every case must have and those
// that it may have, in lower case. A case that lacks one of the first or has a key of neither fails
// the test, so that a misread file is never taken for an empty value.
struct TVectorKeys {
  std::vector<std::string> Required;
  std::vector<std::string> Optional = {};
  // Set for a file of one case a line, whose values, split at this character, are the required
  // keys in their order.
  char Separator = 0;
  // Keys that a file gives once above the cases that follow, such as an RSA modulus above its
  // signatures: each case takes their last values, and never starts at one of them.
  std::vector<std::string> Shared = {};
};

// One case of a published vector file.
struct TVector {
  bool Has(const std::string& name) const { return Fields.contains(name); }
  // The value of `name`; throws when the case has none.
  const std::string& Text(const std::string& name) const;
  size_t Number(const std::string& name) const { return std::stoul(Text(name)); }
  // A hexadecimal or quoted value. Empty for an optional key that the case lacks; throws for a key
  // that was not declared, for a value that is not hexadecimal and for a quote left open.
  TBytes Bytes(const std::string& name) const;

  std::map<std::string, std::string> Fields = {};
  // The header above the case, such as "P-256,SHA-256" for [P-256,SHA-256]. Headers on lines of
  // their own one after another are joined by commas. Empty where the file has none.
  std::string Section = {};
  std::set<std::string> Optional = {};
  size_t Line = 0;
};

// Runs `check` on every case of the files that match `pattern`, a path with wildcards among the
// published vectors of Debian's python3-cryptography-vectors. In a file of "name = value" lines, a
// case starts at the name that the file's first case starts with. Every case runs: each failure
// of one, and each exception that it throws (bad hexadecimal among them), is reported with the
// file, the line and the case's keys. Fails when there is no case at all.
void ForEachVector(const std::string& pattern, const TVectorKeys& keys,
                   const std::function<void(const TVector&)>& check);
// The same for one file, wherever it lies; returns the number of cases.
size_t ForEachVectorIn(const std::filesystem::path& path, const TVectorKeys& keys,
                       const std::function<void(const TVector&)>& check);
// The same for the cases in `text`, such as the output of a program, which failures call `name`.
size_t ForEachVectorInText(const std::string& text, const std::string& name,
                           const TVectorKeys& keys,
                           const std::function<void(const TVector&)>& check);

// Runs `check` with the processor's special instructions and without them.
void OnBothPaths(const std::function<void()>& check);

// The same, and where the processor has a wider AES path than the one that memcheck sees, also
// with the narrower one, and that one also without AVX2, as older processors run it.
void OnEveryAesPath(const std::function<void()>& check);

// `size` bytes that look random and are the same in every run.
TBytes SampleBytes(size_t size, unsigned seed = 1);

}  // namespace xelvantis::test
