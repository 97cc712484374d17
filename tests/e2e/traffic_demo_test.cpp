// The traffic demo, headless on the play scene: the goat ropes a traffic car, lets it go with 1,
// then ropes a bike. Read back through the trace, with a look at the scene as it runs.
#include "app/game.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"
#include "support/demo_run.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace hw {
namespace {

TEST(TrafficDemoRun, RopesACarLetsItDriveOnThenRopesABike) {
  const testing::TempDir dir("hornwild-traffic-demo");
  const app::GameOptions o = testing::headlessPlayRun(dir.path(), "traffic_demo.input");

  math::Vec3 heldAt{0.0f};
  float droveOn = 0.0f;
  bool riderHidden = false;
  {
    app::Game game(o);
    ASSERT_TRUE(game.init());
    scene::SceneRuntime& rt = game.runtime();
    scene::ObjectRef car = rt.findByName("Traffic Car 1");
    scene::ObjectRef rider = rt.findByName("Traffic Bike 1/Rider");
    ASSERT_TRUE(car);
    ASSERT_TRUE(rider);
    for (int frame = 0; frame < 3600; ++frame) {
      rt.runFrame(1.0f / 60.0f);
      if (frame == 419) heldAt = car->position();  // the last frame it is held
      if (frame == 540) droveOn = glm::distance(car->position(), heldAt);
      if (frame == 700) riderHidden = !rider->activeSelf();
    }
    game.shutdown();
  }
  EXPECT_GT(droveOn, 3.0f) << "the released car did not drive on";
  EXPECT_TRUE(riderHidden) << "the bike's rider is still seated";

  const auto events = testing::readTrace(*o.trace);
  std::vector<int> coins;
  std::vector<double> crime;
  std::vector<long long> coinFrames, crimeFrames;
  bool riderCopy = false;
  for (const auto& e : events) {
    if (e["event"] == "store_write" && e["key"] == "GameCoins" && e["value"].get<int>() > 0) {
      coins.push_back(e["value"].get<int>());
      coinFrames.push_back(e["frame"].get<long long>());
    }
    if (e["event"] == "store_write" && e["key"] == "crimeRate" && e["value"].get<double>() > 0.0) {
      crime.push_back(e["value"].get<double>());
      crimeFrames.push_back(e["frame"].get<long long>());
    }
    if (e["event"] == "object_spawned" && e["from"] == "Person3" &&
        e["frame"] == (coinFrames.empty() ? -1 : coinFrames.back()))
      riderCopy = true;
  }
  // The car pays 29 and the bike 25, each with one kill; nothing else the city does (people run
  // over, lights, traffic) pays or raises the crime rate.
  ASSERT_EQ(coins, (std::vector<int>{29, 54})) << o.trace->string();
  ASSERT_EQ(crime.size(), 2u) << o.trace->string();
  EXPECT_NEAR(crime[0], 0.05, 1e-6);
  EXPECT_NEAR(crime[1], 0.10, 1e-6);
  EXPECT_EQ(crimeFrames, coinFrames);  // each rise is the kill of a catch
  EXPECT_LT(coinFrames[0], 420);       // the car before the release
  EXPECT_GT(coinFrames[1], 420);       // the bike after it
  EXPECT_TRUE(riderCopy) << "no ragdoll copy of the rider when the bike was caught";
}

}  // namespace
}  // namespace hw
