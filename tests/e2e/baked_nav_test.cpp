// The build bakes the play city's navigation mesh: a first start with an empty cache reads it,
// whether the game starts in the city or comes to it from the menu, and writes no cache file.
#include "app/game.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/scene/scene_runtime.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace hw {
namespace {

// A game whose cache folder is an empty one of the test's own.
class BakedNavTest : public ::testing::Test {
 protected:
  BakedNavTest() {
    const char* old = std::getenv("XDG_CACHE_HOME");  // NOLINT(concurrency-mt-unsafe)
    if (old) oldCache_ = old;
    ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  }
  ~BakedNavTest() override {
    if (oldCache_)
      ::setenv("XDG_CACHE_HOME", oldCache_->c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    else
      ::unsetenv("XDG_CACHE_HOME");  // NOLINT(concurrency-mt-unsafe)
  }

  app::GameOptions options(const std::string& scene) const {
    app::GameOptions o;
    o.headless = true;
    o.scene = scene;
    o.dataDir = dir_ / "data";
    o.contentDir = HW_SOURCE_CONTENT_DIR;
    return o;
  }

  static void expectBakedCity(scene::SceneRuntime& rt) {
    const auto* nav = rt.service<nav::NavMeshService>();
    ASSERT_NE(nav, nullptr);
    ASSERT_TRUE(nav->hasMesh());
    EXPECT_EQ(nav->source(), nav::NavMeshService::Source::Baked) << "from " << nav->cachePath().string();
    EXPECT_GT(nav->tileCount(), 0);
  }

  testing::TempDir dir_{"hornwild-baked-nav"};
  std::optional<std::string> oldCache_;
};

TEST_F(BakedNavTest, TheCityStartsOnItsBakedMesh) {
  app::Game game(options("Gameplay"));
  ASSERT_TRUE(game.init());
  expectBakedCity(game.runtime());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache" / "hornwild" / "nav"));
  // The people walk on it.
  auto& rt = game.runtime();
  for (int i = 0; i < 60; ++i) rt.runFrame(1.0f / 60.0f);
  EXPECT_GT(rt.service<nav::NavMeshService>()->nearAgents() + rt.service<nav::NavMeshService>()->farAgents(), 0u);
}

TEST_F(BakedNavTest, TheCityReachedFromTheMenuFindsTheSameBakedMesh) {
  app::Game game(options("MainMenu"));
  ASSERT_TRUE(game.init());
  ASSERT_TRUE(game.runtime().loadSceneNow("LoadingScene"));
  ASSERT_TRUE(game.runtime().loadSceneNow("Gameplay"));
  expectBakedCity(game.runtime());
}

}  // namespace
}  // namespace hw
