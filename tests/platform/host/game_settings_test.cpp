#include "platform/host/game_settings.h"
#include "platform/platform_services.h"

#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace hw::host {
namespace {

class GameSettingsTest : public ::testing::Test {
 protected:
  GameSettingsTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
  }
  std::filesystem::path write(const std::string& text) {
    std::ofstream(dir_ / "settings.json") << text;
    return dir_ / "settings.json";
  }
  hw::testing::TempDir dir_{"hornwild-settings"};
};

TEST_F(GameSettingsTest, ShippedSettingsHoldEveryKey) {
  scene::SceneRuntime::Options o;
  o.contentDir = HW_SOURCE_CONTENT_DIR;
  scene::SceneRuntime rt(o);
  platform::installPlatformServices(rt);
  ASSERT_NE(rt.service<GameSettings>(), nullptr);
  const GameSettings& s = *rt.service<GameSettings>();
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(s.storeAppId(), "com.quillmoor.hornwild");
  EXPECT_EQ(s.storePageUrl(), "https://play.google.com/store/apps/details?id=com.quillmoor.hornwild&hl=en");
  for (const std::string* v : {&s.socialPageAddress(), &s.ipLookupAddress(), &s.timeServiceAddress(),
                               &s.timeServiceId(), &s.timeServiceKey()})
    EXPECT_FALSE(v->empty());
  EXPECT_FALSE(log::captured("settings.json"));  // no complaint about the shipped file
}

TEST_F(GameSettingsTest, StorePageValuesArePercentEncoded) {
  GameSettings s(write(R"({"storePageAddress": "https://store.example/apps", "storeAppId": "com.x y&z=1",
                           "storeLanguage": "pt/BR#", "socialPageAddress": "", "ipLookupAddress": "",
                           "timeServiceAddress": "", "timeServiceId": "", "timeServiceKey": ""})"));
  EXPECT_EQ(s.storePageUrl(), "https://store.example/apps?id=com.x%20y%26z%3D1&hl=pt%2FBR%23");
}

TEST_F(GameSettingsTest, BadFilesGiveEmptySettingsAndAClearError) {
  struct Case {
    const char* text;  // null: no file at all
    const char* error;
  };
  const std::vector<Case> cases{
      {nullptr, "cannot read the game settings file"},
      {"{\"storeAppId\": ", "not a JSON object"},
      {"[\"storeAppId\"]", "not a JSON object"},
  };
  for (const Case& c : cases) {
    log::clearCaptured();
    std::filesystem::remove(dir_ / "settings.json");
    if (c.text) write(c.text);
    GameSettings s(dir_ / "settings.json");
    EXPECT_FALSE(s.loaded());
    EXPECT_TRUE(s.storeAppId().empty());
    EXPECT_TRUE(s.storePageUrl().empty());
    EXPECT_TRUE(log::captured((dir_ / "settings.json").string() + ": " + c.error)) << c.error;
  }
}

TEST_F(GameSettingsTest, MistypedMissingAndUnknownKeysAreLogged) {
  GameSettings s(write(R"({"storePageAddress": "https://s.example", "storeAppId": 42, "storeLanguage": "en",
                           "stoerLanguage": "de"})"));
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(s.storeAppId(), "");
  EXPECT_EQ(s.storeLanguage(), "en");
  EXPECT_EQ(s.storePageUrl(), "https://s.example?id=&hl=en");
  EXPECT_TRUE(log::captured("setting 'storeAppId' expects a text"));
  EXPECT_TRUE(log::captured("unknown setting 'stoerLanguage'"));
  EXPECT_TRUE(log::captured("no setting 'timeServiceKey'"));
}

}  // namespace
}  // namespace hw::host
