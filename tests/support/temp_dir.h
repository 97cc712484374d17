#pragma once
// The one temporary folder of the tests: fresh under the system's temporary folder, removed
// with everything in it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace hw::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "hornwild-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
    EXPECT_FALSE(path_.empty()) << "cannot create a temporary folder from " << pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    if (keepOnFailure_ && ::testing::Test::HasFailure()) {
      std::cerr << "kept for a look: " << path_.string() << '\n';
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// Leaves the folder in place when the test that made it has failed: what the run wrote
  /// there (its trace, its output) is the bug report.
  void keepOnFailure() { keepOnFailure_ = true; }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  bool keepOnFailure_ = false;
};

}  // namespace hw::testing
