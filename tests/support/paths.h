#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace xelvantis::test {

// The root of the checkout.
std::filesystem::path SourceDir();

// The build folder of this program, which holds lib/ and bin/.
std::filesystem::path BuildDir();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view content);

// A private folder that is removed with everything in it.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace xelvantis::test
