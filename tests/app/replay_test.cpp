// Recordings replay: two headless runs of one recording write the same trace (wall-time
// fields aside) through traffic, the police wave and deaths; a window run's recording,
// replayed headless, reaches the same store values and the same spawns and destroys.
#include "game_process.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace hw {
namespace {

namespace fs = std::filesystem;
const fs::path kContent = HW_SOURCE_CONTENT_DIR;

/// The trace without what the wall clock decides: the "wall" fields, the store's flush
/// bookkeeping (every so many wall seconds, on its own thread) and timings in log lines.
std::string normalTrace(const fs::path& file) {
  static const std::regex kTiming(R"([0-9.]+ ms\b)");
  std::string out;
  for (nlohmann::json e : testing::readTrace(file)) {
    const std::string name = e.value("event", "");
    if (name == "store_handover" || name.starts_with("store_disk_write")) continue;
    e.erase("wall");
    if (name == "log") e["text"] = std::regex_replace(e.value("text", ""), kTiming, "(time) ms");
    out += e.dump() + "\n";
  }
  return out;
}

/// The spawn and destroy lines and the store writes, in order.
std::vector<std::string> worldLines(const fs::path& file) {
  std::vector<std::string> out;
  for (nlohmann::json e : testing::readTrace(file)) {
    const std::string name = e.value("event", "");
    if (name != "object_spawned" && name != "object_destroyed" && name != "store_write") continue;
    e.erase("wall");
    out.push_back(e.dump());
  }
  return out;
}

struct Outcome {
  int coins = 0;          // the most GameCoins the run reached
  double crime = 0.0;     // the highest crime rate
  size_t deaths = 0;      // ragdolls spawned for the dead
  size_t wave = 0;        // police cars spawned
};

Outcome outcomeOf(const fs::path& file) {
  Outcome o;
  for (const nlohmann::json& e : testing::readTrace(file)) {
    const std::string name = e.value("event", "");
    if (name == "store_write" && e.value("key", "") == "GameCoins") o.coins = std::max(o.coins, e.value("value", 0));
    if (name == "store_write" && e.value("key", "") == "crimeRate") o.crime = std::max(o.crime, e.value("value", 0.0));
    if (name == "object_spawned" && e.value("from", "").starts_with("Person")) ++o.deaths;
    if (name == "object_spawned" && e.value("from", "") == "PoliceCar") ++o.wave;
  }
  return o;
}

class Replay : public ::testing::Test {
 protected:
  testing::ProcessEnd game(std::vector<std::string> args) {
    // A window draws at low quality: these runs check the game, not the look, and low draws
    // cheapest on software GL (a third less time under the sanitizers).
    return testing::runProcess(HW_BINARY, args, dir.path(), {{"XDG_DATA_HOME", (dir.path() / "xdg").string()},
                                                             {"XDG_STATE_HOME", (dir.path() / "state").string()},
                                                             {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                                             {"HORNWILD_QUALITY", "low"}});
  }
  fs::path file(const std::string& name) const { return dir.path() / name; }
  testing::TempDir dir{"hornwild-replay"};
};

// Runs that open the window (scripts/test runs them apart under the sanitizers).
class WindowReplay : public Replay {};

// Recordings of two demos, their headers fixing seed and clock and their frame lengths varying
// as a window's do: the police wave in the city (traffic, kills, the wave), and a whole game
// from the menu through the loading screen to the goat's death and home.
TEST_F(Replay, TwoRunsOfOneRecordingWriteTheSameTrace) {
  const struct {
    const char* demo;
    const char* header;  // scene (or none: the build's first) and length
  } rows[] = {{"police_wave.input", "scene Gameplay\n2400 end\n"}, {"full_game.input", "520 end\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.demo);
    const fs::path recording = file(std::string("rec-") + row.demo);
    std::ofstream rec(recording);
    rec << "seed 1\nclock 2024-03-06T10:00:00+08:00\n" << row.header
        << "0 delta 0.016667\n300 delta 0.0213\n301 delta 0.015\n302 delta 0.016667\n"
        << testing::fileText(kContent / "demo" / row.demo);
    rec.close();
    std::string traces[2];
    for (int run = 0; run < 2; ++run) {
      const fs::path trace = file("run" + std::to_string(run) + ".jsonl");
      const fs::path data = file(std::string(row.demo) + std::to_string(run));
      const testing::ProcessEnd end = game({"--headless", "--input", recording.string(), "--trace", trace.string(),
                                            "--data-dir", data.string()});
      ASSERT_EQ(end.exitCode, 0) << end.err;
      traces[run] = normalTrace(trace);
    }
    ASSERT_FALSE(traces[0].empty());
    EXPECT_TRUE(traces[0] == traces[1]) << "the two traces differ";

    // What the runs went through, so the sameness means something.
    const std::vector<nlohmann::json> events = testing::readTrace(file("run0.jsonl"));
    const Outcome o = outcomeOf(file("run0.jsonl"));
    EXPECT_FALSE(testing::eventsWhere(events, "object_spawned", "from", "Car").empty()) << "traffic";
    if (std::string(row.demo) == "police_wave.input") {
      EXPECT_GE(o.wave, 1u) << "the recording brings the police wave";
      EXPECT_GE(o.deaths, 1u) << "and people die";
      EXPECT_GT(o.crime, 0.0);
      const auto quit = testing::eventsWhere(events, "application_quit");
      ASSERT_EQ(quit.size(), 1u);
      EXPECT_EQ(quit[0].value("frame", -1), 2399) << "the run is as long as the recording's end";
    } else {
      EXPECT_EQ(testing::eventsWhere(events, "scene_loaded").size(), 4u) << "menu, loading, city, menu";
      bool died = false;
      for (const nlohmann::json& e : testing::eventsWhere(events, "goat")) died = died || e.value("life", 1.0) <= 0.0;
      EXPECT_TRUE(died) << "the goat's life ran out";
    }
  }
}

// A window run (under Xvfb) records what its input layer read with its measured frame lengths;
// replayed headless it comes to the same coins, crime rate and deaths, the same spawns and
// destroys and the same saved values.
TEST_F(WindowReplay, AWindowRecordingReplayedHeadlessReachesTheSameGame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the window (run under xvfb-run)";
  const testing::ProcessEnd window =
      game({"--scene", "Gameplay", "--mute", "--width", "800", "--height", "480", "--frames", "700", "--input",
            (kContent / "demo" / "police_wave.input").string(), "--record", file("window.input").string(), "--trace",
            file("window.jsonl").string(), "--data-dir", file("d1").string()});
  if (window.err.find("no window could be opened") != std::string::npos) GTEST_SKIP() << window.err;
  ASSERT_EQ(window.exitCode, 0) << window.err;
  const testing::ProcessEnd replay = game({"--headless", "--input", file("window.input").string(), "--trace",
                                           file("replay.jsonl").string(), "--data-dir", file("d2").string()});
  ASSERT_EQ(replay.exitCode, 0) << replay.err;

  const Outcome w = outcomeOf(file("window.jsonl")), r = outcomeOf(file("replay.jsonl"));
  EXPECT_GT(w.coins, 0) << "the run earned, so the comparison means something";
  EXPECT_EQ(w.coins, r.coins);
  EXPECT_EQ(w.crime, r.crime);
  EXPECT_EQ(w.deaths, r.deaths);
  EXPECT_EQ(worldLines(file("window.jsonl")), worldLines(file("replay.jsonl")));
  const testing::ProcessEnd s1 = game({"settings", "list", "--data-dir", file("d1").string()});
  const testing::ProcessEnd s2 = game({"settings", "list", "--data-dir", file("d2").string()});
  EXPECT_EQ(s1.out, s2.out);
}

// --replay plays a recording in the window, as the headless replay runs it, with its frame
// number shown; the frames it steps are the recording's.
TEST_F(WindowReplay, AWindowReplayRunsTheRecordingAsHeadlessDoes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the window (run under xvfb-run)";
  std::ofstream rec(file("wave.input"));
  rec << "seed 1\nscene Gameplay\n0 delta 0.016667\n100 delta 0.05\n110 delta 0.016667\n400 end\n"
      << testing::fileText(kContent / "demo" / "rope_demo.input");
  rec.close();
  const testing::ProcessEnd window =
      game({"--replay", file("wave.input").string(), "--mute", "--width", "800", "--height", "480", "--frames", "240", "--screenshot",
            file("replay.png").string(), "--at-frame", "240", "--trace", file("window.jsonl").string(), "--data-dir",
            file("d1").string()});
  if (window.err.find("no window could be opened") != std::string::npos) GTEST_SKIP() << window.err;
  ASSERT_EQ(window.exitCode, 0) << window.err;
  EXPECT_TRUE(fs::exists(file("replay.png")));
  const testing::ProcessEnd headless = game({"--headless", "--input", file("wave.input").string(), "--frames", "240",
                                             "--trace", file("headless.jsonl").string(), "--data-dir",
                                             file("d2").string()});
  ASSERT_EQ(headless.exitCode, 0) << headless.err;
  const std::vector<std::string> lines = worldLines(file("window.jsonl"));
  EXPECT_GT(lines.size(), 10u);
  EXPECT_EQ(lines, worldLines(file("headless.jsonl")));
}

// F3's figures go to the trace once a second with --trace-frames: the phases and the counts.
TEST_F(WindowReplay, TraceFramesWritesThePhasesAndCountsOnceASecond) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the window (run under xvfb-run)";
  const testing::ProcessEnd window = game({"--scene", "Gameplay", "--mute", "--frames", "150", "--trace-frames",
                                           "--trace", file("window.jsonl").string(), "--data-dir", file("d").string()});
  if (window.err.find("no window could be opened") != std::string::npos) GTEST_SKIP() << window.err;
  ASSERT_EQ(window.exitCode, 0) << window.err;
  const auto stats = testing::eventsWhere(testing::readTrace(file("window.jsonl")), "frame_stats");
  ASSERT_GE(stats.size(), 1u);
  for (const nlohmann::json& e : stats) {
    for (const char* phase :
         {"input_ms", "behaviours_ms", "animation_ms", "physics_ms", "navigation_ms", "render_ms", "ui_ms", "present_ms"})
      EXPECT_GE(e.value(phase, -1.0), 0.0) << phase << " in " << e.dump();
    for (const char* timed : {"behaviours_ms", "animation_ms", "physics_ms", "navigation_ms", "render_ms"})
      EXPECT_GT(e.value(timed, 0.0), 0.0) << timed << ": the city has something to do there, " << e.dump();
    EXPECT_GT(e.value("objects", 0), 100) << "the city's objects";
    EXPECT_GT(e.value("bodies", 0), 10);
    EXPECT_GT(e.value("agents", 0), 10) << "the crowd";
    EXPECT_GT(e.value("draw_calls", 0), 0);
    EXPECT_GT(e.value("frames", 0), 0);
  }
}

}  // namespace
}  // namespace hw
