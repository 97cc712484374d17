// Every crash case of tests/data/crashes (made by scripts/crash-to-test from a crash capture)
// replays headless to its end without crashing.
#include "game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace hw {
namespace {

namespace fs = std::filesystem;

// Each folder under crashes that holds a replay.input becomes one test, which runs the game on
// that recording in its own process. The list is built when gtest registers the tests, and a
// missing crashes folder gives an empty one. Data and state go to a temporary folder.
std::vector<fs::path> crashCases() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(HW_TEST_DATA_DIR) / "crashes", ec))
    if (e.is_directory() && fs::exists(e.path() / "replay.input")) out.push_back(e.path());
  // Directory order is unspecified; sorting keeps the test order steady.
  std::sort(out.begin(), out.end());
  return out;
}

class CrashCases : public ::testing::TestWithParam<fs::path> {};

TEST_P(CrashCases, ReplaysToItsEndWithoutCrashing) {
  testing::TempDir dir("hornwild-crash-case");
  std::vector<std::string> args{"--headless", "--input", (GetParam() / "replay.input").string(), "--data-dir",
                                (dir.path() / "data").string()};
  std::istringstream extra(testing::fileText(GetParam() / "args"));
  // Splits at whitespace with no quoting, so "--crash-at-frame 90" adds two arguments. A missing
  // args file reads as empty and adds none.
  for (std::string word; extra >> word;) args.push_back(word);
  const testing::ProcessEnd end =
      testing::runProcess(HW_BINARY, args, dir.path(), {{"XDG_STATE_HOME", (dir.path() / "state").string()}});
  EXPECT_EQ(end.signal, 0) << testing::fileText(GetParam() / "crash.txt") << end.err;
  EXPECT_EQ(end.exitCode, 0) << end.err;
}

INSTANTIATE_TEST_SUITE_P(Captured, CrashCases, ::testing::ValuesIn(crashCases()),
                         [](const auto& info) {
                           std::string name = info.param.filename().string();
                           // gtest takes only letters, digits and underscores here, and refuses
                           // two equal names.
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });
// Without this, gtest reports a failure when there are no cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CrashCases);

}  // namespace
}  // namespace hw
