#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

namespace xelvantis::test {

// One case of a published vector file: its "name = value" lines, the names in lower case.
struct TVector {
  bool Has(const std::string& name) const { return Fields.contains(name); }
  size_t Number(const std::string& name) const { return std::stoul(Fields.at(name)); }

  // A hexadecimal or quoted value; empty when the case has none.
  TBytes Bytes(const std::string& name) const;

  std::map<std::string, std::string> Fields;
};

// Runs `check` on every case of the files that match `pattern`, a path with wildcards inside
// Debian's python3-cryptography-vectors. A case starts at the name that the file's first case
// starts with. Stops at the first failure, and fails when there is no case at all.
void ForEachVector(const std::string& pattern, const std::function<void(const TVector&)>& check);

// Runs `check` with the processor's special instructions and without them.
void OnBothPaths(const std::function<void()>& check);

// `size` bytes that look random and are the same in every run.
TBytes SampleBytes(size_t size, unsigned seed = 1);

}  // namespace xelvantis::test
