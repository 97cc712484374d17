// Faults of a run as a whole, each through the built game: the frame length asked for, keys
// from a script, a full disk under the trace, a file-size limit, and a crash that leaves a
// capture a test can replay.
#include "game_process.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace hw {
namespace {

namespace fs = std::filesystem;
const fs::path kContentDir = HW_SOURCE_CONTENT_DIR;

class RunFaults : public ::testing::Test {
 protected:
  testing::ProcessEnd game(std::vector<std::string> args, const std::string& program = HW_BINARY) {
    return testing::runProcess(program, args, dir.path(), {{"XDG_DATA_HOME", (dir.path() / "xdg").string()},
                                                           {"XDG_STATE_HOME", (dir.path() / "state").string()},
                                                           {"XDG_CONFIG_HOME", (dir.path() / "config").string()}});
  }
  fs::path file(const std::string& name) const { return dir.path() / name; }
  fs::path script(const std::string& name, const std::string& text) const {
    std::ofstream(file(name)) << text;
    return file(name);
  }
  std::vector<nlohmann::json> trace() const { return testing::readTrace(file("trace.jsonl")); }
  testing::TempDir dir{"hornwild-run-faults"};
};

// A headless run steps exactly the --delta given, also above the window's stall cap of 1/3 s.
TEST_F(RunFaults, AHeadlessRunStepsTheDeltaItWasGiven) {
  for (const char* delta : {"0.5", "1", "0.02"}) {
    SCOPED_TRACE(delta);
    const testing::ProcessEnd end = game({"--headless", "--scene", "MainMenu", "--frames", "4", "--delta", delta,
                                          "--trace", file("trace.jsonl").string(), "--data-dir", file("d").string()});
    ASSERT_EQ(end.exitCode, 0) << end.err;
    const auto quit = testing::eventsWhere(trace(), "application_quit");
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_NEAR(quit[0].value("time", 0.0), 4 * std::stod(delta), 1e-5) << "four frames of the given length";
  }
  const fs::path slow = script("slow.input", "0 delta 0.75\n4 end\n");
  const testing::ProcessEnd end = game({"--headless", "--scene", "MainMenu", "--input", slow.string(), "--trace",
                                        file("trace.jsonl").string(), "--data-dir", file("d").string()});
  ASSERT_EQ(end.exitCode, 0) << end.err;
  const auto quit = testing::eventsWhere(trace(), "application_quit");
  ASSERT_EQ(quit.size(), 1u);
  EXPECT_NEAR(quit[0].value("time", 0.0), 3.0, 1e-5) << "a script's frame lengths are run as given too";
}

// Escape from a script does what the keyboard's does: it pauses Gameplay (the HUD's pause
// button, so the game's time stands still) and quits the menu.
TEST_F(RunFaults, EscapeFromAScriptPausesTheGameAndQuitsTheMenu) {
  const fs::path esc = script("esc.input", "30 tap Escape\n");
  testing::ProcessEnd end = game({"--headless", "--scene", "MainMenu", "--frames", "300", "--input", esc.string(),
                                  "--trace", file("trace.jsonl").string(), "--data-dir", file("d").string()});
  ASSERT_EQ(end.exitCode, 0) << end.err;
  auto quit = testing::eventsWhere(trace(), "application_quit");
  ASSERT_EQ(quit.size(), 1u);
  EXPECT_EQ(quit[0].value("frame", -1), 30) << "the menu quits after the frame Escape came in";

  end = game({"--headless", "--scene", "Gameplay", "--frames", "120", "--input", esc.string(), "--trace",
              file("trace.jsonl").string(), "--data-dir", file("d").string()});
  ASSERT_EQ(end.exitCode, 0) << end.err;
  quit = testing::eventsWhere(trace(), "application_quit");
  ASSERT_EQ(quit.size(), 1u);
  EXPECT_EQ(quit[0].value("frame", -1), 119) << "the game does not quit, it pauses";
  EXPECT_LT(quit[0].value("time", 99.0), 35.0 / 60.0) << "paused: the game's time stopped soon after frame 30";
}

// A recording's header names the scene it starts on; one the game lacks is one line.
TEST_F(RunFaults, ARecordingOfASceneTheGameLacksIsRefusedInOneLine) {
  const fs::path rec = script("nope.input", "seed 3\nscene Nope\n0 down w\n");
  const testing::ProcessEnd end = game({"--headless", "--input", rec.string(), "--data-dir", file("d").string()});
  EXPECT_EQ(end.exitCode, 1);
  EXPECT_TRUE(end.err.starts_with("hornwild: " + rec.string() + ": the recording starts on the scene 'Nope', which "
                                   "this game does not have; the scenes are Gameplay, LoadingScene, MainMenu"))
      << end.err;
  EXPECT_EQ(std::count(end.err.begin(), end.err.end(), '\n'), 1) << end.err;
}

// A full disk under the trace: said once, the trace ends on a whole line, and the run's exit
// code is not 0.
TEST_F(RunFaults, ATraceThatCannotBeWrittenIsReportedOnceAndFailsTheRun) {
  const testing::ProcessEnd end = game({"--headless", "--scene", "MainMenu", "--frames", "30", "--trace",
                                        "/dev/full", "--data-dir", file("d").string()});
  EXPECT_EQ(end.exitCode, 1) << end.err;
  const std::string says = "hornwild: the trace '/dev/full' stopped at frame";
  ASSERT_NE(end.err.find(says), std::string::npos) << end.err;
  EXPECT_EQ(end.err.find(says), end.err.rfind(says)) << "said once:\n" << end.err;
}

// Under a file-size limit a write fails; the limit's signal does not kill the game.
TEST_F(RunFaults, AFileSizeLimitDoesNotKillTheGame) {
  const testing::ProcessEnd end =
      game({"-c", "ulimit -f 16 && exec \"$0\" \"$@\"", HW_BINARY, "--headless", "--scene", "Gameplay", "--frames",
            "200", "--trace", file("trace.jsonl").string(), "--data-dir", file("d").string()},
           "/bin/sh");
  EXPECT_NE(end.signal, SIGXFSZ) << "killed by the file-size limit";
  EXPECT_EQ(end.signal, 0) << end.err;
  EXPECT_EQ(end.exitCode, 1) << "the trace hit the limit, and the run says so: " << end.err;
  EXPECT_NE(end.err.find("File too large"), std::string::npos) << end.err;
}

// A crash writes one capture folder, says where in one line, and scripts/crash-to-test makes
// of it a case whose replay crashes at the same frame.
TEST_F(RunFaults, ACrashLeavesACaptureThatReplaysToTheSameFrame) {
  const testing::ProcessEnd crash =
      game({"--headless", "--scene", "Gameplay", "--frames", "300", "--seed", "9", "--input",
            (kContentDir / "demo" / "rope_demo.input").string(), "--crash-at-frame", "90", "--data-dir",
            file("d").string()});
  EXPECT_EQ(crash.signal, SIGSEGV) << crash.err;
  std::smatch m;
  const std::regex line(R"(hornwild: crashed with SIGSEGV \(invalid memory access\) at frame 90; the last input, the seed and a backtrace are in (\S+) \(nothing was sent anywhere\)\n)");
  ASSERT_TRUE(std::regex_search(crash.err, m, line)) << crash.err;
  const fs::path capture = m[1].str();
  EXPECT_EQ(capture.parent_path(), file("state") / "hornwild" / "crashes");
  const std::string info = testing::fileText(capture / "crash.txt");
  for (const char* want : {"hornwild 0.", "seed: 9\n", "frame: 90\n", "replay frame: 90\n",
                           "replay args: --crash-at-frame 90\n", "backtrace:\n"})
    EXPECT_NE(info.find(want), std::string::npos) << want << " in\n" << info;
  EXPECT_GT(info.size(), info.find("backtrace:\n") + 12) << "the backtrace has frames";
  const std::string recording = testing::fileText(capture / "recording.input");
  EXPECT_NE(recording.find("seed 9\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find("scene Gameplay\n"), std::string::npos);
  EXPECT_NE(recording.find("\n90 end\n"), std::string::npos) << "ninety frames ran before the crash";

  const fs::path cases = file("cases");
  const testing::ProcessEnd tool =
      game({(fs::path(HW_TEST_DATA_DIR) / ".." / ".." / "scripts" / "crash-to-test").string(), capture.string(), cases.string()},
           "/bin/bash");
  ASSERT_EQ(tool.exitCode, 0) << tool.err;
  const fs::path made = cases / capture.filename();
  ASSERT_TRUE(fs::exists(made / "replay.input")) << tool.out;
  const std::string args = testing::fileText(made / "args");
  EXPECT_EQ(args, "--crash-at-frame 90\n");

  // The case as the crash-case test runs it: it fails while the crash is there.
  const testing::ProcessEnd again =
      game({"--headless", "--input", (made / "replay.input").string(), "--crash-at-frame", "90", "--data-dir",
            file("d2").string()});
  EXPECT_EQ(again.signal, SIGSEGV) << again.err;
  EXPECT_NE(again.err.find("at frame 90;"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace hw
