// The scene flow: the loading screen's 3 s, the way back to the first scene, and the attention
// cycle over the menu buttons.
#include "menus/animation_play_script.h"
#include "menus/googlesignin.h"
#include "menus/loadingscene.h"
#include "menus/newscripted.h"
#include "menus/return_home.h"
#include "menu_fixture.h"
#include "platform/animation/animation_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace hw::menus {
namespace {

using testing::MenuFixture;

// An empty subclass, so that the test names read SceneFlow while the runtime, loading and frame
// helpers all come from MenuFixture.
class SceneFlow : public MenuFixture {};

TEST_F(SceneFlow, LoadingScreenSpawnsItsTriggerAndLoadsGameplayThreeSecondsLater) {
  load(R"({"templates": [{"name": "LoadingAdvert"}],
           "objects": [{"name": "Loading", "components": [{"type": "loadingscene", "adsi": {"template": "LoadingAdvert"}}]}]})",
       "LoadingScene");
  frame(0.02f);
  int copies = 0;
  // Counts top-level objects alone, so the copy has to stand at the root of the scene. Exactly 1
  // also shows that the template itself is not listed among the roots.
  for (scene::SceneObject* r : rt().roots()) copies += r->name() == "LoadingAdvert" ? 1 : 0;
  EXPECT_EQ(copies, 1);
  // The frame above already ran 0.02 s, so the total here is 148 × 0.02 s.
  frames(147, 0.02f);  // 2.96 s
  EXPECT_EQ(rt().sceneName(), "LoadingScene");
  frames(2, 0.02f);  // 3.00 s: due this frame, loaded after it
  EXPECT_EQ(rt().sceneName(), "Gameplay");
}

TEST_F(SceneFlow, LoadingScreenWaitsOnScaledTime) {
  load(R"({"objects": [{"name": "Loading", "components": [{"type": "loadingscene"}]}]})", "LoadingScene");
  frame();
  // Set after one full-speed frame, so game time already stands at 0.02 s. From here a 0.02 s
  // frame adds 0.01 s: 200 frames reach 2.02 s, 96 more 2.98 s, and the last four 3.02 s. A wait
  // on unscaled time would have ended within the first 200 frames, which last 4 s.
  rt().clock().timeScale = 0.5f;
  frames(200, 0.02f);  // 2 s of game time
  EXPECT_EQ(rt().sceneName(), "LoadingScene");
  frames(96, 0.02f);  // 2.98 s
  EXPECT_EQ(rt().sceneName(), "LoadingScene");
  frames(4, 0.02f);
  EXPECT_EQ(rt().sceneName(), "Gameplay");
}

TEST_F(SceneFlow, ReturnHomeLoadsTheFirstSceneOfTheBuild) {
  load(R"({"objects": [{"name": "Back", "components": [{"type": "ReturnHome"}]}]})", "Gameplay");
  behaviour<ReturnHome>("Back").LoadScence();
  frame();
  // front() of an empty list is undefined, so the test has to stop here if the build names no
  // scenes.
  ASSERT_FALSE(rt().buildScenes().empty());
  EXPECT_EQ(rt().sceneName(), rt().buildScenes().front());
}

/// Five buttons whose attention animation runs 0.5 s and then rests in its closing state.
constexpr const char* kAttentionScene = R"({"objects": [
  {"name": "UnlockAll", "components": [{"type": "AnimationController", "layers": [{"states": [
    {"name": "rest", "length": 1, "loop": true}, {"name": "Unlockallanim", "length": 0.5}, {"name": "unlocktrial", "length": 1, "loop": true}],
    "transitions": [{"from": "Unlockallanim", "to": "unlocktrial", "exitTime": 1}]}]}]},
  {"name": "Fb", "components": [{"type": "AnimationController", "layers": [{"states": [
    {"name": "rest", "length": 1, "loop": true}, {"name": "fbanim", "length": 0.5}, {"name": "fbtrial", "length": 1, "loop": true}],
    "transitions": [{"from": "fbanim", "to": "fbtrial", "exitTime": 1}]}]}]},
  {"name": "Share", "components": [{"type": "AnimationController", "layers": [{"states": [
    {"name": "rest", "length": 1, "loop": true}, {"name": "Sharerackanim", "length": 0.5}, {"name": "sharetrial", "length": 1, "loop": true}],
    "transitions": [{"from": "Sharerackanim", "to": "sharetrial", "exitTime": 1}]}]}]},
  {"name": "Youtube", "components": [{"type": "AnimationController", "layers": [{"states": [
    {"name": "rest", "length": 1, "loop": true}, {"name": "youtuberackanim", "length": 0.5}, {"name": "youtubetrial", "length": 1, "loop": true}],
    "transitions": [{"from": "youtuberackanim", "to": "youtubetrial", "exitTime": 1}]}]}]},
  {"name": "Rate", "components": [{"type": "AnimationController", "layers": [{"states": [
    {"name": "rest", "length": 1, "loop": true}, {"name": "Rateanim", "length": 0.5}, {"name": "ratetrial", "length": 1, "loop": true}],
    "transitions": [{"from": "Rateanim", "to": "ratetrial", "exitTime": 1}]}]}]},
  {"name": "Cycle", "components": [{"type": "AnimationPlayScript", "unlockAll": "UnlockAll", "fb": "Fb",
    "share": "Share", "youtube": "Youtube", "rate": "Rate"}]}
]})";

TEST_F(SceneFlow, AttentionCycleAnimatesOneButtonAtATimeInOrder) {
  load(kAttentionScene, "MainMenu");
  const std::array<const char*, 5> buttons{"UnlockAll", "Fb", "Share", "Youtube", "Rate"};
  // Joins the names of the enabled controllers with '+'. Two running at once would read "Fb+Share"
  // and fail the comparison of the order below.
  auto animating = [&] {
    std::string on;
    for (const char* b : buttons)
      if (behaviour<animation::AnimationController>(b).enabled()) on += on.empty() ? b : std::string("+") + b;
    return on;
  };
  frame();
  EXPECT_EQ(behaviour<animation::AnimationController>("UnlockAll").currentState(), "Unlockallanim");
  std::string order;
  int lastCount = 0;
  // Runs 8 s at most. A round written out with its spaces is 32 characters, so the 60 are passed
  // during the second round.
  for (int i = 0; i < 400 && order.size() < 60; ++i) {
    frame(0.02f);
    const int count = behaviour<AnimationPlayScript>("Cycle").count;
    // The order is sampled when the script's count changes, not every frame, so a button that
    // animates for many frames is written once.
    if (count != lastCount) {
      order += animating() + " ";
      lastCount = count;
    }
  }
  // Cuts the text after the first UnlockAll; 10 is the length of "UnlockAll " with its space. The
  // round starts at Fb because UnlockAll was already running before the loop. If UnlockAll never
  // comes round, npos + 10 wraps to 9 and the short text fails the comparison.
  EXPECT_EQ(order.substr(0, order.find("UnlockAll ", 1) + 10), "Fb Share Youtube Rate UnlockAll ");
}

}  // namespace
}  // namespace hw::menus
