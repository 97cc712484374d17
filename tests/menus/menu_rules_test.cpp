// Where the menus send the player: the store page each rating button opens (its query keys read
// back from the URL the host was asked to open) and the scene each ending of the HUD loads.
#include "menus/in_game_ui_script.h"
#include "menus_test_scenes.h"
#include "menu_fixture.h"
#include "platform/host/game_settings.h"
#include "support/temp_dir.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hw::menus {
namespace {

using testing::MenuFixture;

// The query of a URL as key -> value, undecoded: the settings' values need no escaping.
std::map<std::string, std::string> queryOf(const std::string& url) {
  std::map<std::string, std::string> keys;
  const size_t q = url.find('?');
  if (q == std::string::npos) return keys;
  size_t at = q + 1;
  while (at <= url.size()) {
    size_t end = url.find('&', at);
    if (end == std::string::npos) end = url.size();
    const std::string pair = url.substr(at, end - at);
    const size_t eq = pair.find('=');
    keys[pair.substr(0, eq)] = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
    at = end + 1;
  }
  return keys;
}

class MenuRulesTest : public MenuFixture {
 protected:
  MenuRulesTest() : recorder_(rt(), dir_ / "trace.jsonl") {}

  // The store pages the menus asked the host to open, in order.
  std::vector<std::string> openedUrls() const {
    std::vector<std::string> urls;
    for (const auto& e : recorder_.where("host_call", "page", "store")) urls.push_back(e.value("url", ""));
    return urls;
  }
  const host::GameSettings& settings() { return *rt().service<host::GameSettings>(); }

  testing::TempDir dir_;
  testing::Recorder recorder_;
};

TEST_F(MenuRulesTest, TheMenusRatingButtonAsksForTheStorePageInTheGamesLanguageAndThePopupsForItsPageOnly) {
  struct Row {
    const char* object;
    const char* operation;
    bool withLanguage;  // "hl" beside "id"
  };
  ASSERT_FALSE(settings().storePageAddress().empty()) << "content/settings.json names the store page";
  load(kMenuScene);
  frame();
  for (const Row& row : {Row{"Logic", "oks", true}, Row{"Popups", "popuprategame", false}}) {
    SCOPED_TRACE(row.operation);
    const size_t before = openedUrls().size();
    ASSERT_TRUE(call(row.object, row.operation));
    const std::vector<std::string> urls = openedUrls();
    ASSERT_EQ(urls.size(), before + 1);
    const std::string& url = urls.back();
    EXPECT_EQ(url.rfind(settings().storePageAddress() + "?", 0), 0u) << url;
    std::map<std::string, std::string> expected = {{"id", settings().storeAppId()}};
    if (row.withLanguage) expected["hl"] = settings().storeLanguage();
    EXPECT_EQ(queryOf(url), expected) << url;
  }
}

TEST_F(MenuRulesTest, EachEndingOfTheHudLoadsItsScene) {
  struct Row {
    const char* operation;
    const char* scene;
  };
  for (const Row& row : {Row{"Restart", "Gameplay"}, Row{"Home", "MainMenu"}}) {
    SCOPED_TRACE(row.operation);
    load(kHudScene, "HudOnly");
    frame();
    ASSERT_EQ(rt().sceneName(), "HudOnly");
    ASSERT_TRUE(call("Hud", row.operation));
    frame();
    EXPECT_EQ(rt().sceneName(), row.scene);
    const auto loads = recorder_.where("scene_loaded");
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back().value("scene", ""), row.scene);
  }
}

}  // namespace
}  // namespace hw::menus
