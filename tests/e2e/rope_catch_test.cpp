// Headless runs of a scene with an input script that holds K: the goat catches the pedestrian
// it looks at. Read back through the trace, as a bug report would be.
#include "app/game.h"
#include "platform/scene/scene_object.h"
#include "support/demo_run.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>

namespace hw {
namespace {

struct RunCase {
  const char* name;
  std::string scene;        // a scene name or a scene file
  std::filesystem::path input;
  const char* walker;       // the pedestrian in the camera's view
  const char* copyFrom;     // the ragdoll template the catch copies
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.scene << " with " << c.input.filename().string(); }
};

class RopeCatchRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(RopeCatchRun, HoldingKCatchesThePedestrianAhead) {
  const RunCase& c = GetParam();
  testing::TempDir dir("hornwild-rope-run");
  app::GameOptions o = testing::headlessPlayRun(dir.path());
  o.scene = c.scene;
  o.inputScript = c.input;

  math::Vec3 expectedSpawn{0.0f};
  {
    app::Game game(o);
    ASSERT_TRUE(game.init());
    scene::ObjectRef walker = game.runtime().findByName(c.walker);
    ASSERT_TRUE(walker);
    for (int i = 0; i < 120; ++i) game.runtime().runFrame(1.0f / 60.0f);
    ASSERT_TRUE(walker);
    EXPECT_FALSE(walker->activeSelf());
    expectedSpawn = walker->position() + math::Vec3(0.0f, 1.0f, 0.0f);
    game.shutdown();
  }

  const auto events = testing::readTrace(*o.trace);
  const nlohmann::json* spawned = nullptr;
  int copies = 0;
  bool crime = false, coins = false;
  for (const auto& e : events) {
    if (e["event"] == "object_spawned" && e["from"] == c.copyFrom && !spawned) spawned = &e;
    // People run over in the city are copied too; a catch is a copy that is paid for.
    if (e["event"] == "store_write" && e["key"] == "GameCoins" && e["value"].get<int>() > 0) ++copies;
    if (e["event"] == "store_write" && e["key"] == "crimeRate" && std::abs(e["value"].get<double>() - 0.05) < 1e-6)
      crime = true;
    if (e["event"] == "store_write" && e["key"] == "GameCoins" && e["value"] == 10) coins = true;
  }
  ASSERT_NE(spawned, nullptr) << "no copy of " << c.copyFrom << " in " << o.trace->string();
  EXPECT_EQ(copies, 1) << "one catch only: the held rope line keeps K from shooting again";
  const auto& p = (*spawned)["position"];
  EXPECT_NEAR(p[0].get<float>(), expectedSpawn.x, 1e-4f);
  EXPECT_NEAR(p[1].get<float>(), expectedSpawn.y, 1e-4f);
  EXPECT_NEAR(p[2].get<float>(), expectedSpawn.z, 1e-4f);
  EXPECT_TRUE(crime);
  EXPECT_TRUE(coins);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, RopeCatchRun,
    ::testing::Values(RunCase{"test_scene", std::string(HW_TEST_DATA_DIR) + "/scenes/rope_catch.json",
                              std::filesystem::path(HW_TEST_DATA_DIR) / "input" / "rope_catch.input", "Walker",
                              "Person3"},
                      RunCase{"play_scene_demo", "Gameplay",
                              std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "demo" / "rope_demo.input",
                              "Pedestrian 1", "Person3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hw
