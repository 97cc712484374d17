// A whole game headless from the content scenes and the demo input: the menu's Play, the
// loading screen, a catch in the city, the death, the game-end panel and home. Read back
// through the trace, as a bug report would be.
#include "app/game.h"
#include "common/saved_keys.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace hw {
namespace {

struct Timeline {
  std::vector<std::string> scenes;
  std::vector<double> sceneTimes;
  double deathTime = -1.0;    // the death's advert trigger
  double gameEndTime = -1.0;  // the delayed call that shows the game-end panel
  int bestGameCoins = 0;
  int lastTotalCoins = -1;
};

Timeline readTimeline(const std::filesystem::path& trace) {
  Timeline t;
  for (const auto& e : testing::readTrace(trace)) {
    const std::string event = e["event"];
    if (event == "scene_loaded") {
      t.scenes.push_back(e["scene"]);
      t.sceneTimes.push_back(e["time"]);
    } else if (event == "host_call" && e.value("template", "") == "Advert" && t.deathTime < 0) {
      t.deathTime = e["time"];
    } else if (event == "delayed_call" && e["operation"] == "eshalu") {
      t.gameEndTime = e["time"];
    } else if (event == "store_write" && e["key"] == common::kGameCoins) {
      t.bestGameCoins = std::max(t.bestGameCoins, e["value"].get<int>());
    } else if (event == "store_write" && e["key"] == common::kTotalCoins) {
      t.lastTotalCoins = e["value"];
    }
  }
  return t;
}

TEST(FullGame, DemoPlaysFromTheMenuThroughADeathAndBackHome) {
  testing::TempDir dir("hornwild-full-game");
  app::GameOptions o;
  o.headless = true;
  o.inputScript = std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "demo" / "full_game.input";
  o.trace = dir / "trace.jsonl";
  o.dataDir = dir / "data";
  o.contentDir = HW_SOURCE_CONTENT_DIR;
  o.frames = 520;
  int bankAfter = -1;
  {
    app::Game game(o);
    ASSERT_TRUE(game.init());
    EXPECT_EQ(game.runtime().sceneName(), "MainMenu") << "build index 0";
    game.store().setInt(common::kTotalCoins, 250);
    game.runHeadless();
  }
  {
    app::GameOptions again = o;
    again.inputScript.reset();
    again.trace.reset();
    app::Game game(again);
    ASSERT_TRUE(game.init());
    bankAfter = game.store().getInt(common::kTotalCoins);
    game.shutdown();
  }

  const Timeline t = readTimeline(*o.trace);
  ASSERT_EQ(t.scenes, (std::vector<std::string>{"MainMenu", "LoadingScene", "Gameplay", "MainMenu"}));
  EXPECT_NEAR(t.sceneTimes[2] - t.sceneTimes[1], 3.0, 1.0 / 60.0 + 1e-6) << "the loading screen's 3 s";
  ASSERT_GE(t.deathTime, 0.0) << "the goat never died";
  ASSERT_GE(t.gameEndTime, 0.0) << "no game-end panel";
  EXPECT_NEAR(t.gameEndTime - t.deathTime, 1.1, 1.0 / 60.0 + 1e-6);
  EXPECT_GT(t.bestGameCoins, 0) << "the demo's catch pays";
  EXPECT_EQ(t.lastTotalCoins, 250 + t.bestGameCoins);
  EXPECT_EQ(bankAfter, 250 + t.bestGameCoins) << "the bank kept on disk";
}

}  // namespace
}  // namespace hw
