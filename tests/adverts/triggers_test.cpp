/*
 * Drives the advert triggers in a small world with a fixed wall clock and checks which method
 * names reach the host. A typical test builds an AdvertWorld at a chosen time and loads a scene
 * from JSON text. It then steps frames, toggles an object or presses a button, and reads the
 * recorded calls. The time matters to AddADManager, whose open-screen request is held back in
 * working hours and before the release time. AdvertRun carries the first-tap state from one scene
 * load to the next, so the order of loads, frames and taps is part of what is tested.
 */
#include "adverts/add30_ad.h"
#include "adverts/add_ad_manager.h"
#include "adverts/advert_run.h"
#include "adverts/advert_world.h"
#include "adverts/button_open_ad.h"
#include "adverts/jump_scene_open_ad.h"
#include "common/saved_keys.h"
#include "platform/input/input_source.h"
#include "platform/input/key_codes.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_button.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hw::adverts {
namespace {

using testing::AdvertWorld;

// Presses the first mouse button on the frames a test asks for.
class Taps : public input::InputSource {
 public:
  // Clears the flag after reading it, so one request gives a press on one frame only and the next
  // frame has none.
  void poll(long long, input::InputFrame& frame) override {
    if (tapNext) frame.press(input::kMouse0);
    tapNext = false;
  }
  // Set it just before the frame() that should see the press.
  bool tapNext = false;
};

int countCalls(const std::vector<std::string>& calls, const std::string& method) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

TEST(Add30AD, RequestsOnceMoreThanThirtySecondsGathered) {
  struct Row {
    float delta;
    int firstRequestFrame;  // the first frame whose total passes 30 s
  };
  // Steps of 0.5 and 0.25 land on exactly 30 after 60 and 120 frames, so the request waits one
  // frame more. The other steps mostly jump over 30, such as 0.45: 66 frames give 29.7 and 67 give
  // 30.15.
  const std::vector<Row> rows{{0.5f, 61}, {0.25f, 121}, {0.7f, 43}, {0.45f, 67}, {0.033f, 910}, {0.3f, 101}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.delta);
    AdvertWorld w("2024-03-06T20:00:00+08:00");
    // Lets the longest step in the table, 0.7 s, count in full; a cut step would move the expected
    // frame.
    w.rt().clock().maximumDeltaTime = 1.0f;
    w.load(R"({"objects": [{"name": "Timer", "components": [{"type": "Add30AD"}]}]})");
    auto* timer = w.rt().findByName("Timer")->component<Add30AD>();
    w.frames(r.firstRequestFrame - 1, r.delta);
    EXPECT_EQ(countCalls(w.calls(), "Show30s"), 0);
    EXPECT_GT(timer->addAD, 29.0f);
    w.frame(r.delta);
    EXPECT_EQ(countCalls(w.calls(), "Show30s"), 1);
    // The excess over 30 is dropped, not carried over, which is why the second request below takes
    // as many frames as the first.
    EXPECT_EQ(timer->addAD, 0.0f);
    w.frames(r.firstRequestFrame - 1, r.delta);
    EXPECT_EQ(countCalls(w.calls(), "Show30s"), 1);
    w.frame(r.delta);
    EXPECT_EQ(countCalls(w.calls(), "Show30s"), 2);
  }
}

// 0.5 has an exact binary form, so sixty of them add up to 30 with no rounding and the equality
// check can be exact.
TEST(Add30AD, HalfSecondFramesReachExactlyThirtyWithoutARequest) {
  AdvertWorld w("2024-03-06T20:00:00+08:00");
  w.rt().clock().maximumDeltaTime = 1.0f;
  w.load(R"({"objects": [{"name": "Timer", "components": [{"type": "Add30AD"}]}]})");
  w.frames(60, 0.5f);
  EXPECT_EQ(w.rt().findByName("Timer")->component<Add30AD>()->addAD, 30.0f);
  EXPECT_EQ(countCalls(w.calls(), "Show30s"), 0);
}

TEST(Add30AD, PausedTimeGathersNothing) {
  AdvertWorld w("2024-03-06T20:00:00+08:00");
  // Starts 0.1 s short of the limit. At the default step of 0.02 s, the six frames after the pause
  // bring 0.12 s, just enough to pass 30; any time gathered while paused would request too early.
  w.load(R"({"objects": [{"name": "Timer", "components": [{"type": "Add30AD", "addAD": 29.9}]}]})");
  w.rt().clock().timeScale = 0.0f;
  w.frames(100);
  EXPECT_EQ(countCalls(w.calls(), "Show30s"), 0);
  w.rt().clock().timeScale = 1.0f;
  w.frames(6);
  EXPECT_EQ(countCalls(w.calls(), "Show30s"), 1);
}

constexpr const char* kMenuWithTrigger = R"({"objects": [{"name": "Ads", "components": [{"type": "AddADManager"}]}]})";

TEST(AddADManager, FirstTapAfterTheGracePeriodThenEverySceneStart) {
  AdvertWorld w("2024-03-06T20:00:00+08:00");  // unmasked: after 19:00
  Taps taps;
  // The world keeps a pointer to this local object. It is declared after the world and so
  // destroyed first, which is why the test removes it at the end.
  w.rt().input().addSource(&taps);
  w.load(kMenuWithTrigger, "Menu");
  ASSERT_NE(w.manager(), nullptr);
  EXPECT_EQ(w.manager()->object().name(), "ADManager");
  // The tap that follows lands at about 1.02 s, inside the 1.5 s grace period, and must not be
  // saved up for later. The 26 frames after it bring the total to 77 frames, or 1.54 s.
  w.frames(50);  // 1.0 s
  taps.tapNext = true;
  w.frame();
  EXPECT_EQ(countCalls(w.calls(), "HomePage"), 0);
  w.frames(26);  // past 1.5 s
  // Reaches the same AdvertRun the triggers write to, so the flags read here are the game's own.
  EXPECT_TRUE(w.rt().emplaceService<AdvertRun>().Await);
  taps.tapNext = true;
  w.frame();
  EXPECT_EQ(countCalls(w.calls(), "HomePage"), 1);
  EXPECT_TRUE(w.rt().emplaceService<AdvertRun>().theFirstTime);
  w.frames(5);
  taps.tapNext = true;
  w.frame();
  EXPECT_EQ(countCalls(w.calls(), "HomePage"), 1);

  ADManager* manager = w.manager();
  // From here no tap is made: with the first tap already taken, the start of the scene requests by
  // itself.
  w.load(kMenuWithTrigger, "Menu");
  w.frame();
  EXPECT_EQ(w.manager(), manager);  // found by name, not spawned again
  EXPECT_EQ(countCalls(w.calls(), "HomePage"), 2);
  w.rt().input().removeSource(&taps);
}

// The tap uses up the first-tap state even when the clock, a Wednesday at 10:00, holds the request
// back. The second load then takes the scene-start path and is held back too.
TEST(AddADManager, MaskedTapRequestsNothingButCountsAsTheFirst) {
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  Taps taps;
  w.rt().input().addSource(&taps);
  w.load(kMenuWithTrigger, "Menu");
  w.frames(80);
  taps.tapNext = true;
  w.frame();
  EXPECT_TRUE(w.rt().emplaceService<AdvertRun>().theFirstTime);
  EXPECT_EQ(countCalls(w.calls(), "HomePage"), 0);
  w.load(kMenuWithTrigger, "Menu");
  w.frame();
  EXPECT_EQ(countCalls(w.calls(), "HomePage"), 0);
  w.rt().input().removeSource(&taps);
}

// The grace period starts only when AddADManager has to spawn the manager. Here it finds one by
// name, so Await stays false through 4 s of frames and the tap does nothing.
TEST(AddADManager, AManagerInTheFirstSceneMeansNoGracePeriodAndNoFirstTap) {
  AdvertWorld w("2024-03-06T20:00:00+08:00");
  Taps taps;
  w.rt().input().addSource(&taps);
  w.load(R"({"objects": [{"name": "ADManager", "components": [{"type": "ADManager", "blackADType": 1}]},
                         {"name": "Ads", "components": [{"type": "AddADManager"}]}]})");
  w.frames(200);
  taps.tapNext = true;
  w.frame();
  EXPECT_FALSE(w.rt().emplaceService<AdvertRun>().Await);
  EXPECT_EQ(countCalls(w.calls(), "HomePage"), 0);
  w.rt().input().removeSource(&taps);
}

// Differs from the masked case: before the release time the tap does not even count as the first,
// and no call of any kind reaches the host.
TEST(AddADManager, BeforeTheReleaseTimeNothingIsRequested) {
  AdvertWorld w("2024-02-01T20:00:00+08:00");
  Taps taps;
  w.rt().input().addSource(&taps);
  w.load(kMenuWithTrigger, "Menu");
  w.frames(100);
  taps.tapNext = true;
  w.frame();
  EXPECT_FALSE(w.rt().emplaceService<AdvertRun>().theFirstTime);
  EXPECT_TRUE(w.calls().empty());
  w.rt().input().removeSource(&taps);
}

// Loading the scene is enough to clear the flag; no frame is stepped.
TEST(StartMENuAds, ClearsTheDisplayedFlag) {
  AdvertWorld w("2024-03-06T20:00:00+08:00");
  w.rt().store().setInt(common::kDisplayed, 1);
  w.load(R"({"objects": [{"name": "Menu", "components": [{"type": "StartMENuAds"}]}]})");
  EXPECT_EQ(w.rt().store().getInt(common::kDisplayed), 0);
}

// Calls follow a fixed order, not the order of the JSON fields. isOpen holds back paus once, while
// win still goes out on that same activation. The clock is in working hours, yet the calls are
// made.
TEST(JumpSceneOpenAD, FlagsInTableOrderAndTheSkipFlag) {
  struct Row {
    std::string fields;
    std::vector<std::string> first;   // calls of the first activation
    std::vector<std::string> second;  // calls of the second
  };
  const std::vector<Row> rows{
      {R"("paus": true, "win": true)", {"OpenPaus", "OpenWin"}, {"OpenPaus", "OpenWin"}},
      {R"("paus": true, "win": true, "isOpen": true)", {"OpenWin"}, {"OpenPaus", "OpenWin"}},
      {R"("difficultySelect": true, "scene": true, "lose": true)", {"OpenPlayScene", "OpenLose", "OpenDifficultySelect"},
       {"OpenPlayScene", "OpenLose", "OpenDifficultySelect"}},
      {R"("homePage": true, "playerDeath": true, "set": true, "quit": true, "chapter": true)",
       {"HomePage", "PlayerDeath", "OpenSet", "OpenQuit", "OpenChapter"},
       {"HomePage", "PlayerDeath", "OpenSet", "OpenQuit", "OpenChapter"}},
      {R"("gameUI": true, "isOpen": true, "indexMax": 1)", {}, {}},
      {R"("gameUI": true, "isOpen": true, "indexMax": 0)", {}, {"OpenGameUI"}},
      {R"("gameUI": true)", {"OpenGameUI"}, {"OpenGameUI"}},
      {R"("isOpen": true)", {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fields);
    AdvertWorld w("2024-03-06T10:00:00+08:00");
    w.load(R"({"objects": [{"name": "Panel", "components": [{"type": "JumpSceneOpenAD", )" + r.fields + "}]}]}");
    scene::SceneObject* panel = w.rt().findByName("Panel");
    EXPECT_EQ(w.calls(), r.first);
    // Loading was the first activation. Counting its calls here lets the check below cut them off
    // and compare only those of the second.
    const size_t before = w.calls().size();
    panel->setActive(false);
    panel->setActive(true);
    const auto all = w.calls();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), r.second);
  }
}

// With indexMax 2 the load and the two toggles are the three skipped activations. The one that
// takes index to 3 clears isOpen but still requests nothing; the fourth requests.
TEST(JumpSceneOpenAD, GameUISkipsIndexMaxPlusOneActivations) {
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  w.load(R"({"objects": [{"name": "Panel", "components": [{"type": "JumpSceneOpenAD", "gameUI": true, "isOpen": true, "indexMax": 2}]}]})");
  scene::SceneObject* panel = w.rt().findByName("Panel");
  auto* trigger = panel->component<JumpSceneOpenAD>();
  for (int i = 0; i < 2; ++i) {
    panel->setActive(false);
    panel->setActive(true);
  }
  EXPECT_EQ(trigger->index, 3);
  EXPECT_FALSE(trigger->isOpen);
  EXPECT_EQ(countCalls(w.calls(), "OpenGameUI"), 0);
  panel->setActive(false);
  panel->setActive(true);
  EXPECT_EQ(countCalls(w.calls(), "OpenGameUI"), 1);
}

// B stands in two records and requests both names, in record order. C is in none. The last record
// has no button list, which is allowed and loads as an empty one.
TEST(ButtonOpenAD, EachListedButtonRequestsItsName) {
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  w.load(R"({"objects": [
    {"name": "A", "components": [{"type": "UiButton"}]},
    {"name": "B", "components": [{"type": "UiButton"}]},
    {"name": "C", "components": [{"type": "UiButton"}]},
    {"name": "Ads", "components": [{"type": "ButtonOpenAD", "buttons": [
       {"ysNames": "OpenSet", "button": ["A", "B"]}, {"ysNames": "ad2000", "button": ["B"]}, {"ysNames": "Nothing"}]}]}]})");
  auto press = [&](const char* name) { w.rt().findByName(name)->component<ui::UiButton>()->press(); };
  press("A");
  EXPECT_EQ(w.calls(), std::vector<std::string>{"OpenSet"});
  press("B");
  EXPECT_EQ(w.calls(), (std::vector<std::string>{"OpenSet", "OpenSet", "ad2000"}));
  press("C");
  EXPECT_EQ(w.calls().size(), 3u);
}

// Spawning must turn the pointer to the template's button into one to the copy's own button.
// Otherwise the copy would listen to a button nobody can press, and the template would gain a
// handler.
TEST(ButtonOpenAD, ACopyOfATemplateListsItsOwnButtons) {
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  w.load(R"({"objects": []})");
  scene::SceneObject& panel = w.rt().createTemplate("Panel");
  scene::SceneObject& btn = w.rt().createTemplateChild(panel, "Btn");
  auto& templateButton = btn.addComponent<ui::UiButton>();
  auto& ads = w.rt().createTemplateChild(panel, "Ads").addComponent<ButtonOpenAD>();
  ads.buttons.push_back(Buttons{"OpenWin", {&templateButton}});
  scene::SceneObject* copy = w.rt().spawn(panel, math::Vec3(0.0f), math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(copy, nullptr);
  auto* copiedButton = copy->findChild("Btn")->component<ui::UiButton>();
  ASSERT_EQ(copy->findChild("Ads")->component<ButtonOpenAD>()->buttons.at(0).button.at(0).get(), copiedButton);
  EXPECT_EQ(templateButton.handlerCount(), 0u);
  copiedButton->press();
  EXPECT_EQ(w.calls(), std::vector<std::string>{"OpenWin"});
}

// The cases are a missing name, a name that is not text, an object that does not exist, an object
// without a UiButton, and a value that is not a list. Each must fail the load with an error that
// names the field.
TEST(ButtonOpenAD, BadRecordsAreSceneErrors) {
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  for (const std::string bad : {R"([{"button": []}])", R"([{"ysNames": 3}])", R"([{"ysNames": "x", "button": ["Missing"]}])",
                                R"([{"ysNames": "x", "button": ["Plain"]}])", R"("x")"}) {
    const std::string scene = R"({"objects": [{"name": "Plain"}, {"name": "Ads", "components": [{"type": "ButtonOpenAD", "buttons": )" + bad + "}]}]}";
    EXPECT_FALSE(w.rt().loadSceneFromText(scene, "bad.json", "Bad")) << bad;
    EXPECT_NE(w.rt().lastLoadError().find("buttons"), std::string::npos) << w.rt().lastLoadError();
  }
}

}  // namespace
}  // namespace hw::adverts
