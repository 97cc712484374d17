// End-to-end runs of the built executable: the game headless and `hornwild settings`, each in
// its own process, sharing one store through --data-dir, as a player or a test script would.

#include "common/saved_keys.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_test_support.h"
#include "support/trace_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// POSIX leaves this declaration to the program. run() filters it into the environment of the
// child.
extern char** environ;

namespace hw::app {
namespace {

namespace fs = std::filesystem;
using store::testing::readBytes;
using store::testing::TempDir;
using store::testing::writeBytes;

// The path comes from the build, so the tests do not depend on the folder they are started from.
const fs::path kContentDir = HW_SOURCE_CONTENT_DIR;

// What is left of one finished process: both streams are whole, since they are read after it has
// ended.
struct RunResult {
  int exitCode = -1;  // -1: did not start or did not exit by itself
  std::string out;
  std::string err;
};

// GoogleTest builds a new fixture for each test, so tests share no store. Runs inside one test do
// share dataDir(), and that is how a value set by one process is seen by the next.
class CliTest : public ::testing::Test {
 protected:
  /// Runs the executable with `args` and no shell in between, so paths need no quoting.
  /// XDG_DATA_HOME points into the temp folder: a run that forgets --data-dir must never
  /// touch the real store of whoever runs the tests.
  /// `unset` names environment variables the run goes without (e.g. DISPLAY).
  RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& unset = {}) {
    // Output goes to files, not pipes, so a run that prints a lot cannot block on a full pipe
    // while this side waits for it to end. The files are cut to zero length at every run.
    const fs::path outFile = dir.path() / "stdout.txt";
    const fs::path errFile = dir.path() / "stderr.txt";
    std::vector<std::string> words{HW_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    // These are pointers into the strings of `words`, which must stay unchanged until the spawn.
    // The closing null marks the end of the list, as posix_spawn expects.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> envWords{"XDG_DATA_HOME=" + xdgHome().string()};
    // Drops the inherited XDG_DATA_HOME, so the child sees one entry, the one put in above. Names
    // are matched with their '=': unsetting DISPLAY leaves a variable such as DISPLAY_MODE alone.
    auto kept = [&unset](std::string_view entry) {
      if (entry.starts_with("XDG_DATA_HOME=")) return false;
      for (const std::string& name : unset)
        if (entry.starts_with(name + "=")) return false;
      return true;
    };
    for (char** e = environ; *e; ++e)
      if (kept(*e)) envWords.emplace_back(*e);
    // Taken in a second pass because envWords can move its strings while it grows, which would
    // leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& w : envWords) envp.push_back(w.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input gets end of file at once instead of waiting on the terminal
    // of the test run.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror
    // below. It does not search PATH, so HW_BINARY has to be a path.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
      return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal fails this check and keeps exitCode at -1, so a crash cannot be
    // mistaken for a refusal with a code of its own.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = readBytes(outFile);
    result.err = readBytes(errFile);
    return result;
  }

  // Puts the subcommand first and the store last: {"get", "crimeRate"} becomes settings get
  // crimeRate --data-dir followed by the folder. Tests that need the default store call run()
  // directly.
  RunResult settings(std::vector<std::string> args) {
    args.insert(args.begin(), "settings");
    args.insert(args.end(), {"--data-dir", dataDir().string()});
    return run(args);
  }

  // Only names the folder. The fixture does not create it, so tests can take its existence as the
  // sign that a run opened a store.
  fs::path dataDir() const { return dir.path() / "data"; }
  fs::path xdgHome() const { return dir.path() / "xdg"; }
  fs::path storeFile() const { return dataDir() / store::SettingsStore::kFileName; }

  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> found;
    // With an error code the iterator does not throw on opening: a data folder that does not exist
    // gives an empty list.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dataDir(), ec))
      if (e.path().filename().string().starts_with("settings.db.damaged-")) found.push_back(e.path());
    return found;
  }

  TempDir dir;
};

// A run's coins and crime rate are for that run only: the goat earns both (the demo script
// ropes a pedestrian and kills), and the quit path puts both back to 0. Seeded values from
// an earlier run are cleared too; the banked total is not the run's and stays.
TEST_F(CliTest, RunEarningsAreResetWhenTheGameQuits) {
  // The seeds are all nonzero, so a 0 read at the end must come from a reset and the 300 from a
  // value left alone.
  ASSERT_EQ(settings({"set", "crimeRate", "0.5"}).exitCode, 0);
  ASSERT_EQ(settings({"set", "GameCoins", "40"}).exitCode, 0);
  ASSERT_EQ(settings({"set", "totalCoins", "300"}).exitCode, 0);
  const fs::path trace = dir.path() / "run.jsonl";
  const RunResult game = run({"--headless", "--scene", "Gameplay", "--frames", "120", "--input",
                              (kContentDir / "demo" / "rope_demo.input").string(), "--trace", trace.string(),
                              "--data-dir", dataDir().string()});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  // The run did earn: without that, the resets below would hold with no reset at all.
  int earnedCoins = 0;
  // Keeps the largest value written, since the last write of the run is expected to be the reset
  // and would hide what was earned.
  double raisedCrime = 0.0;
  for (const nlohmann::json& e : testing::eventsWhere(testing::readTrace(trace), "store_write")) {
    if (e.value("key", "") == "GameCoins") earnedCoins = std::max(earnedCoins, e.value("value", 0));
    if (e.value("key", "") == "crimeRate") raisedCrime = std::max(raisedCrime, e.value("value", 0.0));
  }
  EXPECT_GT(earnedCoins, 0) << "the demo's kill pays coins";
  EXPECT_GT(raisedCrime, 0.5) << "the kill raises the crime rate seeded at 0.5";

  const struct {
    const char* key;
    const char* after;
  } expected[] = {{"GameCoins", "0"}, {"crimeRate", "0"}, {"totalCoins", "300"}};
  // Read back by new processes after the game has ended, so this checks what was saved and not
  // what the game held in memory.
  for (const auto& e : expected) {
    const RunResult get = settings({"get", e.key});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, std::string(e.after) + "\n") << e.key;
  }
}

// What cannot work is refused before the game starts: one line naming the problem, exit 2,
// and nothing written where the run would have written.
TEST_F(CliTest, OptionsThatCannotWorkAreRefusedInOneLine) {
  const std::string data = dataDir().string();
  struct Case {
    std::vector<std::string> args;
    // Only the start is compared, so a case can stop before the advice at the end of the line.
    std::string says;  // the line starts so
  };
  const std::string shot = (dir.path() / "shot.png").string();
  // The parent folder is missing, so opening the file fails whatever rights the user running the
  // tests has.
  const std::string unwritable = (dir.path() / "no-such-folder" / "trace.jsonl").string();
  // A value is checked before its use with other options: --at-frame 0 is out of range, while 30
  // is refused for lack of --screenshot, and --fps 5 and 30 differ in the same way. 1e-60 is above
  // 0 yet has its own refusal. The 5000 sevens check that a long value is quoted by its first 40
  // characters only, and the twenty nines do not fit in 64 bits.
  const Case cases[] = {
      {{"--delta", "nan"}, "--delta: 'nan' is not a finite number; give a number of seconds more than 0 and at most 1"},
      {{"--delta", "inf"}, "--delta: 'inf' is not a finite number"},
      {{"--delta", "0"}, "--delta: '0' is out of range; give a number of seconds more than 0 and at most 1"},
      {{"--delta", "-0.02"}, "--delta: '-0.02' is out of range"},
      {{"--delta", "1.5"}, "--delta: '1.5' is out of range"},
      {{"--delta", "1e-60"}, "--delta: '1e-60' is too short for the game's clock"},
      {{"--delta", "fast"}, "--delta: 'fast' is not a number"},
      {{"--delta", std::string(5000, '7') + "x"}, "--delta: '" + std::string(40, '7') + "...' is not a number"},
      {{"--frames", "abc"}, "--frames: 'abc' is not a number; give a whole number from 0 to 1000000000000"},
      {{"--frames", "-3"}, "--frames: '-3' is out of range; give a whole number from 0 to 1000000000000"},
      {{"--frames", "1e99"}, "--frames: '1e99' is not a whole number"},
      {{"--frames", "99999999999999999999"}, "--frames: '99999999999999999999' is out of range"},
      {{"--seed", "-1"}, "--seed: '-1' is out of range; give a whole number from 0 to 4294967295"},
      {{"--width", "wide"}, "--width: 'wide' is not a number; give a whole number from 800 to 16384"},
      {{"--width", "160"}, "--width: '160' is out of range; give a whole number from 800 to 16384"},
      {{"--height", "120"}, "--height: '120' is out of range; give a whole number from 480 to 16384"},
      {{"--at-frame", "30"}, "--at-frame names the frame of --screenshot, and no --screenshot was given"},
      {{"--scene", "NoSuchScene"},
       "--scene 'NoSuchScene' is not a scene of this game; the scenes are Gameplay, LoadingScene, MainMenu"},
      {{"--record", (dir.path() / "r.input").string()}, "--record writes what a player does in the window"},
      {{"--replay", std::string(HW_TEST_DATA_DIR) + "/input/example.input"},
       "--replay plays a recording in the window; headless, give it as --input"},
      {{"--trace-frames"}, "--trace-frames times the window's frames"},
      {{"--at-frame", "0"}, "--at-frame: '0' is out of range"},
      {{"--fps", "abc"}, "--fps: 'abc' is not a number; give a whole number from 10 to 1000"},
      {{"--fps", "5"}, "--fps: '5' is out of range; give a whole number from 10 to 1000"},
      {{"--fps", "30"}, "--fps paces the window; a headless run steps --delta seconds a frame"},
      {{"--screenshot", shot}, "--screenshot takes a picture of the window, so it cannot go with --headless"},
      {{"--bogus"}, "The following argument was not expected: --bogus"},
      {{"--trace", unwritable}, "cannot write the trace to '" + unwritable + "' (No such file or directory)"},
  };
  for (const Case& c : cases) {
    // These are options that work together, so the refusal can only come from what the case adds.
    // A case that repeats --frames must still be judged on its own value.
    std::vector<std::string> args{"--headless", "--frames", "5", "--data-dir", data};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = run(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(r.err.starts_with("hornwild: " + c.says)) << r.err;
    // Exactly one newline means one whole line: no usage text after it and no second complaint.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Checked once after the loop: every case names this same folder, so a single run that opened a
  // store would leave it behind.
  EXPECT_FALSE(fs::exists(dataDir())) << "a refused run opens no store";
  EXPECT_FALSE(fs::exists(shot));
}

// A picture needs a window, so this run stops where the same run without --screenshot would fall
// back to headless. Both variables are removed because either one can offer a display, through X11
// or Wayland.
TEST_F(CliTest, AScreenshotWithoutADisplayIsRefused) {
  const fs::path shot = dir.path() / "shot.png";
  const RunResult r = run({"--scene", "Gameplay", "--screenshot", shot.string(), "--data-dir", dataDir().string()},
                          {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("--screenshot needs a window"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(shot));
  EXPECT_FALSE(fs::exists(dataDir()));
}

// Without a display the window run falls back to the headless demo, which is still a good run.
TEST_F(CliTest, WithoutADisplayTheGameRunsHeadlessAndSaysSo) {
  // The --fps 30 that is refused beside --headless is accepted here, because the run asked for a
  // window and became headless only for lack of a display.
  const RunResult r = run({"--frames", "3", "--fps", "30", "--data-dir", dataDir().string()}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("no display found; running the headless demo instead"), std::string::npos) << r.err;
}

TEST_F(CliTest, SettingsAloneSaysWhatItTakes) {
  // Goes through run() with no --data-dir, so a store opened by mistake would appear under
  // xdgHome(), which is checked below.
  const RunResult r = run({"settings"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("hornwild settings: say what to do: list, get KEY or set KEY VALUE"), std::string::npos)
      << r.err;
  // The usage line has to stand alone, without a general complaint that something is required.
  EXPECT_EQ(r.err.find("required"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(xdgHome())) << "usage opens no store";
}

TEST_F(CliTest, ValueSetInOneProcessIsReadInAnother) {
  struct Case {
    const char* key;
    const char* text;
    const char* printed;
  };
  // The cases share one store, so the second crimeRate replaces the first and the list at the end
  // shows -0.5. The value 0.05 has no exact binary form; it must still print as typed, without
  // extra digits.
  const Case cases[] = {
      {"totalCoins", "1234", "1234"},
      {"crimeRate", "0.05", "0.05"},
      {"GameCoins", "-12", "-12"},  // a leading '-' is a number, not an option
      {"crimeRate", "-0.5", "-0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.text);
    const RunResult set = settings({"set", c.key, c.text});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const RunResult get = settings({"get", c.key});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, std::string(c.printed) + "\n");
  }
  // Fields are separated by tabs: key, type, value. GameCoins comes first because capitals sort
  // before small letters in byte order, and keys that were not set are not listed.
  EXPECT_EQ(settings({"list"}).out, "GameCoins\tint\t-12\ncrimeRate\tfloat\t-0.5\ntotalCoins\tint\t1234\n");
}

// Both calls go without --data-dir, so they meet in the folder that run() sets through
// XDG_DATA_HOME. The last check reads 0, the value of a key that was never set, and so shows that
// the two stores are apart.
TEST_F(CliTest, WithoutDataDirTheStoreLivesInXdgDataHome) {
  ASSERT_EQ(run({"settings", "set", "totalCoins", "77"}).exitCode, 0);
  EXPECT_TRUE(fs::is_regular_file(xdgHome() / "hornwild" / "settings.db"));
  EXPECT_EQ(run({"settings", "get", "totalCoins"}).out, "77\n");
  EXPECT_EQ(settings({"get", "totalCoins"}).out, "0\n") << "--data-dir is another store";
}

TEST_F(CliTest, GarbageStoreIsKeptAsideAndTheGameRunsOnAFreshOne) {
  // No run has come before this one, so the folder has to be made by hand before the file can be
  // put in it.
  fs::create_directories(dataDir());
  // Holds text that looks like saved values. If any of it were picked out of the damaged file, the
  // loop over the keys below would find something other than 0 for them.
  const std::string garbage = std::string(3000, '\x7f') + "totalCoins=5000 crimeRate=0.9";
  writeBytes(storeFile(), garbage);

  const RunResult game = run({"--headless", "--frames", "5", "--data-dir", dataDir().string()});
  ASSERT_EQ(game.exitCode, 0) << game.err;
  const auto aside = asideFiles();
  // An assertion that stops the test, because aside[0] is read right after it.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readBytes(aside[0]), garbage) << "the bad file is kept as it was";
  // One line says what is wrong, where the file went, and what the player now sees.
  const std::string named = storeFile().string();
  EXPECT_NE(game.err.find(named + "' cannot be used (file is not a database)"), std::string::npos) << game.err;
  EXPECT_NE(game.err.find("'" + named), std::string::npos) << game.err;
  EXPECT_NE(game.err.find("kept it as '" + aside[0].string() + "'"), std::string::npos) << game.err;

  // Only what the first menu frame writes on a fresh store: its first-run marks and counters.
  const std::map<std::string_view, std::string> firstRun{
      {common::kInstall, "1\n"}, {common::kFirsttimeInstall, "1\n"}, {common::kWatchVideo1, "3\n"}, {common::kWatchVideo2, "3\n"}};
  // Goes through the whole key table, so a key added there later is checked as well and is
  // expected to read 0 unless it is listed in firstRun.
  for (const common::SavedKey& key : common::kSavedKeys) {
    const RunResult get = settings({"get", std::string(key.name)});
    EXPECT_EQ(get.exitCode, 0) << key.name << ": " << get.err;
    const auto written = firstRun.find(key.name);
    EXPECT_EQ(get.out, written == firstRun.end() ? "0\n" : written->second) << key.name;
  }
  // Each get above opened the store again, so a fresh store that could not be read would have been
  // moved aside too and raised the count.
  EXPECT_EQ(asideFiles().size(), 1u) << "the fresh store is not damaged";
}

TEST_F(CliTest, BadSettingsCommandsFailClearlyAndChangeNothing) {
  // Gives the store one known value, so that the list at the end can show that none of the failed
  // commands changed or added anything.
  ASSERT_EQ(settings({"set", "totalCoins", "10"}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Keys are case-sensitive: totalcoins is refused, with the right spelling offered. 99999999999
  // is a whole number but too large for a 32-bit int, and 0.1x must not be read as 0.1 with the
  // rest ignored.
  const Case cases[] = {
      {{"get", "coins"}, "unknown key 'coins'"},
      {{"set", "totalcoins", "5"}, "did you mean 'totalCoins'?"},
      {{"set", "totalCoins", "ten"}, "'ten' is not a whole number"},
      {{"set", "totalCoins", "99999999999"}, "is out of range"},
      {{"set", "crimeRate", "0.1x"}, "is not a finite number"},
      {{"frob"}, "unknown action 'frob'"},
      {{"list", "--bogus"}, "hornwild settings: The following argument was not expected: --bogus"},
  };
  for (const Case& c : cases) {
    const RunResult r = settings(c.args);
    EXPECT_NE(r.exitCode, 0) << ::testing::PrintToString(c.args);
    // run() gives -1 when the process did not exit by itself, and the check above would accept
    // that as a failure.
    EXPECT_NE(r.exitCode, -1) << "it must exit, not crash";
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(settings({"list"}).out, "totalCoins\tint\t10\n");
}

// Help that was asked for is a success: it goes to standard output with exit 0, unlike the bare
// settings command, which exits 2 and writes to standard error.
TEST_F(CliTest, HelpAndVersion) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--headless", "--frames", "--scene", "--data-dir", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " missing from:\n" << help.out;
  EXPECT_NE(help.out.find("hornwild settings"), std::string::npos) << help.out;

  const RunResult version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The whole output is compared, so a script can read the version from this one line.
  EXPECT_EQ(version.out, std::string("hornwild ") + HW_VERSION + "\n");

  const RunResult settingsHelp = run({"settings", "--help"});
  EXPECT_EQ(settingsHelp.exitCode, 0);
  EXPECT_NE(settingsHelp.out.find("--data-dir"), std::string::npos) << settingsHelp.out;
  // None of the three runs names a data folder, so a store opened by any of them would show up
  // here.
  EXPECT_FALSE(fs::exists(xdgHome())) << "help opens no store";
}

}  // namespace
}  // namespace hw::app
