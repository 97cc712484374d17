// The road of one kill into the first police wave, headless in the Gameplay city with the
// demo input, read back through the trace: the fourth kill brings the wave, the car arrives
// and stops short, its officer gets out and, near the goat, takes 1 life a second until the
// goat's attack knocks him down; the HUD's clearing button then ends the episode.
#include "app/game.h"
#include "common/saved_keys.h"
#include "support/demo_run.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace hw {
namespace {

TEST(PoliceWave, TheFourthKillBringsACarWhoseOfficerShootsTheGoatOnceASecond) {
  testing::TempDir dir("hornwild-police-wave");
  app::GameOptions o = testing::headlessPlayRun(dir.path(), "police_wave.input");
  o.frames = 2400;
  {
    app::Game game(o);
    ASSERT_TRUE(game.init());
    game.runHeadless();
  }

  std::vector<int> killFrames;
  std::vector<std::string> waveSpawns;
  int waveFrame = -1, stopFrame = -1, outFrame = -1;
  float stopDistance = -1.0f;
  std::vector<nlohmann::json> shots;
  int clearFrame = -1;
  int knockDownFrame = -1, officerGoneFrame = -1;
  std::vector<std::pair<int, int>> coins;  // frame, GameCoins
  std::vector<std::string> clearedObjects;
  for (const auto& e : testing::readTrace(*o.trace)) {
    const std::string event = e["event"];
    const int frame = e["frame"];
    if (event == "store_write" && e["key"] == common::kCrimeRate && e["value"].get<float>() > 0.0f) {
      killFrames.push_back(frame);
    } else if (event == "store_write" && e["key"] == common::kGameCoins) {
      coins.emplace_back(frame, e["value"].get<int>());
    } else if (event == "object_spawned" && e["from"] == "Police") {
      knockDownFrame = frame;
    } else if (event == "object_destroyed" && e["object"] == "Officer" && officerGoneFrame < 0) {
      officerGoneFrame = frame;
    } else if (event == "store_write" && e["key"] == common::kCrimeRate && clearFrame < 0 && frame < o.frames.value() - 1) {
      clearFrame = frame;
    } else if (event == "object_destroyed" && clearFrame >= 0 && frame == clearFrame) {
      clearedObjects.push_back(e["object"]);
    } else if (event == "object_spawned" && (e["from"] == "PoliceCar" || e["from"] == "Attacker2" || e["from"] == "Attacker5")) {
      if (waveFrame < 0) waveFrame = frame;
      if (frame == waveFrame) waveSpawns.push_back(e["from"]);
    } else if (event == "police_car_stops" && stopFrame < 0) {
      stopFrame = frame;
      stopDistance = e["goatDistance"];
    } else if (event == "officer_out" && outFrame < 0) {
      outFrame = frame;
    } else if (event == "police_shot") {
      shots.push_back(e);
    }
  }

  ASSERT_GE(killFrames.size(), 4u) << "the demo's catches";
  EXPECT_EQ(waveFrame, killFrames[3]) << "the wave comes in the frame of the fourth kill";
  EXPECT_EQ(waveSpawns, (std::vector<std::string>{"Attacker2", "Attacker5", "PoliceCar"}));
  ASSERT_GT(stopFrame, waveFrame) << "the car never stopped near the goat";
  EXPECT_GE(stopDistance, 5.0f);
  EXPECT_LT(stopDistance, 10.0f);
  ASSERT_GT(outFrame, stopFrame) << "the officer never got out";
  ASSERT_GE(shots.size(), 5u) << "the officer never shot the goat";
  EXPECT_GT(shots.front()["frame"].get<int>(), outFrame);
  for (size_t i = 1; i < shots.size(); ++i)
    EXPECT_EQ(shots[i]["frame"].get<int>() - shots[i - 1]["frame"].get<int>(), 60) << "one shot a second at 60 fps";
  // Each shot takes exactly 1; the attackers' strikes in between take more.
  for (size_t i = 1; i < shots.size(); ++i)
    EXPECT_LE(shots[i]["life"].get<float>(), shots[i - 1]["life"].get<float>() - 1.0f);

  ASSERT_GT(clearFrame, outFrame) << "the clearing button was never pressed";
  // The attack's knock-down: the officer becomes a ragdoll copy in one frame, for 20 coins and a kill.
  ASSERT_GT(knockDownFrame, shots.back()["frame"].get<int>()) << "the goat never knocked the officer down";
  EXPECT_EQ(officerGoneFrame, knockDownFrame);
  EXPECT_EQ(killFrames.back(), knockDownFrame);
  int before = 0, atKnockDown = 0;
  for (auto [frame, value] : coins) {
    if (frame < knockDownFrame) before = value;
    if (frame == knockDownFrame) atKnockDown = value;
  }
  EXPECT_EQ(atKnockDown - before, 20);

  ASSERT_GT(clearFrame, knockDownFrame) << "the clearing button was never pressed";
  for (const char* gone : {"PoliceCar", "Attacker2", "Attacker5"})
    EXPECT_NE(std::find(clearedObjects.begin(), clearedObjects.end(), gone), clearedObjects.end()) << gone;
}

}  // namespace
}  // namespace hw
