// A headless run of a small scene with an input script: the goat holds K at a pedestrian
// 20 units ahead and catches it. Read back through the trace, as a bug report would be.
#include "app/game.h"
#include "platform/scene/scene_object.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace hw {
namespace {

std::vector<nlohmann::json> readTrace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> events;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  return events;
}

TEST(RopeCatchRun, HoldingKCatchesThePedestrianAhead) {
  auto dir = std::filesystem::temp_directory_path() / ("hw_rope_catch_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  app::GameOptions o;
  o.headless = true;
  o.scene = std::string(HW_TEST_DATA_DIR) + "/scenes/rope_catch.json";
  o.inputScript = std::filesystem::path(HW_TEST_DATA_DIR) / "input" / "rope_catch.input";
  o.trace = dir / "trace.jsonl";
  o.dataDir = dir / "data";
  o.contentDir = HW_SOURCE_CONTENT_DIR;

  math::Vec3 expectedSpawn{0.0f};
  {
    app::Game game(o);
    ASSERT_TRUE(game.init());
    scene::ObjectRef walker = game.runtime().findByName("Walker");
    ASSERT_TRUE(walker);
    for (int i = 0; i < 120; ++i) game.runtime().runFrame(1.0f / 60.0f);
    ASSERT_TRUE(walker);
    EXPECT_FALSE(walker->activeSelf());
    expectedSpawn = walker->position() + math::Vec3(0.0f, 1.0f, 0.0f);
    game.shutdown();
  }

  auto events = readTrace(*o.trace);
  const nlohmann::json* spawned = nullptr;
  bool crime = false, coins = false;
  for (const auto& e : events) {
    if (e["event"] == "object_spawned" && e["from"] == "Person3") spawned = &e;
    if (e["event"] == "store_write" && e["key"] == "crimeRate" && std::abs(e["value"].get<double>() - 0.05) < 1e-6)
      crime = true;
    if (e["event"] == "store_write" && e["key"] == "GameCoins" && e["value"] == 10) coins = true;
  }
  ASSERT_NE(spawned, nullptr) << "no copy of ragdoll entry 2 in " << o.trace->string();
  const auto& p = (*spawned)["position"];
  EXPECT_NEAR(p[0].get<float>(), expectedSpawn.x, 1e-4f);
  EXPECT_NEAR(p[1].get<float>(), expectedSpawn.y, 1e-4f);
  EXPECT_NEAR(p[2].get<float>(), expectedSpawn.z, 1e-4f);
  EXPECT_TRUE(crime);
  EXPECT_TRUE(coins);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hw
