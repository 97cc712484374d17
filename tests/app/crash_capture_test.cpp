// The crash capture in a process of its own (a death test): an uncaught exception and an abort
// each leave a capture folder with the recording, and one line on stderr naming it.
#include "app/crash_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace hw::app {
namespace {

namespace fs = std::filesystem;

// Each crash happens in a child forked by EXPECT_DEATH, and the parent then reads what the child
// left on disk. The temporary folder is put into XDG_STATE_HOME before the fork, so both processes
// look in the same place. The child installs the capture over the static context, which outlives
// every call, and crashes. The second test only asks for the folder's path.
const CrashContext& context() {
  static const CrashContext c{[] { return std::string("scene Gameplay\n0 down w\n3 end\n"); },
                              [] { return 42LL; },
                              [] { return 40LL; },
                              "9.9.9",
                              7,
                              "hornwild --headless",
                              std::nullopt};
  return c;
}

// Goes through the error_code overload, so a missing folder gives an empty string instead of a
// throw; the caller has to check for that.
std::string onlyCapture(const fs::path& state) {
  std::string found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(state / "hornwild" / "crashes", ec)) {
    EXPECT_TRUE(found.empty()) << "one capture per crash";
    found = e.path().string();
  }
  return found;
}

std::string text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CrashCaptureDeathTest, AnUncaughtExceptionAndAnAbortEachLeaveACapture) {
  GTEST_FLAG_SET(death_test_style, "fast");  // forked: the child writes where this process looks
  const struct {
    const char* name;
    // The exception row throws on a second thread because gtest would catch one that left the
    // statement on its own thread. Leaving a thread's function ends in std::terminate.
    void (*crash)();
    // Becomes part of a regular expression, hence the escaped parentheses in the abort row.
    const char* reason;
  } rows[] = {
      {"exception", [] { std::thread([] { throw std::runtime_error("the lanes file is gone"); }).join(); },
       "an uncaught exception: the lanes file is gone"},
      {"abort", [] { std::abort(); }, "SIGABRT \\(abort\\)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    testing::TempDir dir("hornwild-crash");
    ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    EXPECT_DEATH(
        {
          installCrashCapture(&context());
          r.crash();
        },
        std::string("hornwild: crashed with ") + r.reason + " at frame 42; the last input, the seed and a backtrace are in");
    ::unsetenv("XDG_STATE_HOME");
    const std::string capture = onlyCapture(dir.path());
    // Stops here on an empty path, which would turn the file names below into relative ones.
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(text(fs::path(capture) / "recording.input"), "scene Gameplay\n0 down w\n3 end\n");
    const std::string info = text(fs::path(capture) / "crash.txt");
    EXPECT_NE(info.find("hornwild 9.9.9\n"), std::string::npos) << info;
    EXPECT_NE(info.find("seed: 7\n"), std::string::npos) << info;
    // The context gives 42 and 40, and 42 - 40 = 2.
    EXPECT_NE(info.find("replay frame: 2\n"), std::string::npos) << info;
  }
}

TEST(CrashCapture, TheFolderFollowsXdgStateHomeElseHome) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  // Copied because setenv may invalidate what getenv returned; afterwards the pointer only tells
  // whether the variable was set.
  const std::string keep = savedState ? savedState : "";
  ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
  EXPECT_EQ(crashFolder(), fs::path("/var/tmp/state/hornwild/crashes"));
  ::setenv("XDG_STATE_HOME", "relative/is/ignored", 1);  // the XDG rule: only absolute paths count
  EXPECT_EQ(crashFolder(), fs::path(std::getenv("HOME")) / ".local/state/hornwild/crashes");
  if (savedState) ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
  else ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace hw::app
