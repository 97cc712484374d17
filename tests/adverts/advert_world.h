#pragma once
// A game runtime for the advert tests: the device clock fixed at a given instant and offset,
// settings from text, a host that answers what a test gives it, frames at a fixed delta.

#include "adverts/ad_manager.h"
#include "platform/host/device_clock.h"
#include "platform/host/game_settings.h"
#include "platform/host/host_bridge.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/web/web_client.h"
#include "game/game_classes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hw::testing {

inline const char* kTestSettings = R"({
  "adPlacementFullScreen": "0123456789abcdef0123456789abcdef",
  "adPlacementBanner": "fedcba9876543210fedcba9876543210",
  "adPlacementVideo": "00112233445566778899aabbccddeeff",
  "mailDomain": "@example.com"
})";

class AdvertWorld {
 public:
  explicit AdvertWorld(const std::string& clock, const std::string& settingsJson = kTestSettings,
                       host::HostAnswers answers = {}) {
    log::setConsoleEnabled(false);
    log::clearCaptured();
    std::ofstream(settingsFile_) << settingsJson;
    scene::SceneRuntime::Options o;
    o.contentDir = HW_SOURCE_CONTENT_DIR;
    rt_ = std::make_unique<scene::SceneRuntime>(o);
    std::string error;
    auto fixed = host::DeviceClock::parseFixed(clock, &error);
    if (!fixed) ADD_FAILURE() << error;
    rt_->emplaceService<host::DeviceClock>(fixed.value_or(host::DeviceClock::Fixed{}));
    rt_->emplaceService<host::GameSettings>(settingsFile_);
    host_ = &rt_->emplaceService<host::HostBridge>(std::move(answers));
    game::prepareRuntime(*rt_);
    web::RequestOptions quick;
    quick.connectTimeoutMs = 500;
    quick.totalTimeoutMs = 1500;
    rt_->emplaceService<web::WebClient>().setDefaultOptions(quick);
  }
  scene::SceneRuntime& rt() { return *rt_; }
  host::HostBridge& host() { return *host_; }
  web::WebClient& web() { return *rt_->service<web::WebClient>(); }

  bool load(const std::string& sceneJson, const std::string& name = "Test") {
    const bool ok = rt_->loadSceneFromText(sceneJson, name + ".json", name);
    EXPECT_TRUE(ok) << rt_->lastLoadError();
    return ok;
  }
  void frame(float delta = 0.02f) { rt_->runFrame(delta); }
  void frames(int n, float delta = 0.02f) {
    for (int i = 0; i < n; ++i) rt_->runFrame(delta);
  }
  /// Frames until every web request is done; the wall-clock bound only keeps a broken test
  /// from hanging. Returns the frames run.
  int framesUntilAnswered(float delta = 0.02f) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int n = 0;
    do {
      rt_->runFrame(delta);
      ++n;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (web().inFlight() > 0 && std::chrono::steady_clock::now() < giveUp);
    rt_->runFrame(delta);  // the waiting sequence resumes between frames
    return n + 1;
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& c : host_->recentCalls()) out.push_back(c.method);
    return out;
  }
  adverts::ADManager* manager() { return adverts::ADManager::instance(*rt_); }

 private:
  TempDir dir_{"hornwild-adverts"};
  std::filesystem::path settingsFile_ = dir_ / "settings.json";
  std::unique_ptr<scene::SceneRuntime> rt_;  // goes before the folder that holds its settings
  host::HostBridge* host_ = nullptr;
};

/// A scene with one advert manager object of the given mask kind and release time.
inline std::string managerScene(int kind, long long showTime = 1706871600) {
  return R"({"objects": [{"name": "ADManager", "components": [{"type": "ADManager", "blackADType": )" +
         std::to_string(kind) + R"(, "ShowTime": )" + std::to_string(showTime) + "}]}]}";
}

}  // namespace hw::testing
