// The UI's own animation: a button swells and takes its tint while its controller plays the
// animating state, and is back to its own look before and after, or with the controller off.
#include "platform/ui/ui_animation.h"

#include "platform/animation/animation_controller.h"
#include "platform/animation/register_components.h"
#include "platform/ui/register_components.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

namespace hw::ui {
namespace {

class UiAnimationTest : public testing::RuntimeFixture {
 protected:
  UiAnimationTest() : RuntimeFixture(&prepare) { service = &rt().emplaceService<UiService>(); }
  static void prepare(scene::SceneRuntime& runtime) {
    animation::registerClasses(runtime.classes());
    registerClasses(runtime.classes());
  }
  /// The button's width on screen, in reference pixels at 1280 x 720.
  float width() {
    for (const PlacedElement& p : service->layout(rt()))
      if (p.element == button()) return p.rect.width;
    return -1.0f;
  }
  UiButton* button() { return rt().findByName("Rate")->component<UiButton>(); }
  animation::AnimationController* controller() {
    return rt().findByName("Rate")->component<animation::AnimationController>();
  }
  UiService* service = nullptr;
};

// A 1 s animating state between a rest state and the state it hands over to.
constexpr const char* kButton = R"({"objects": [{"name": "Rate", "components": [
  {"type": "UiButton", "rect": {"size": [200, 60]}, "color": [0, 0, 1, 1]},
  {"type": "AnimationController", "layers": [{"states": [
    {"name": "rest", "length": 1, "loop": true}, {"name": "Rateanim", "length": 1}, {"name": "ratetrial", "length": 1, "loop": true}],
    "transitions": [{"from": "Rateanim", "to": "ratetrial", "exitTime": 1}]}]},
  {"type": "UiAnimation", "state": "Rateanim", "scale": 1.5, "tint": [1, 1, 0, 1], "tintAmount": 1}]}]})";

TEST_F(UiAnimationTest, TheButtonSwellsAndTintsAlongItsAnimationAndEndsAtItsOwnLook) {
  ASSERT_TRUE(rt().loadSceneFromText(kButton, "button.json", "button")) << rt().lastLoadError();
  frames(3);
  EXPECT_FLOAT_EQ(width(), 200.0f) << "resting";
  controller()->play("Rateanim");
  struct Row {
    int frames;     // 0.02 s frames since the state began
    float width;    // on screen
    float blue;     // the face's blue, 1 at rest, 0 fully tinted
  };
  // sin(pi t): a quarter of the way, the peak at half way, three quarters (a frame either side).
  const Row rows[] = {{12, 200.0f + 100.0f * 0.7071f, 0.2929f}, {13, 300.0f, 0.0f}, {13, 200.0f + 100.0f * 0.7071f, 0.2929f}};
  for (const Row& row : rows) {
    frames(row.frames);
    EXPECT_NEAR(width(), row.width, 5.0f);
    EXPECT_NEAR(button()->look.apply(button()->color).b, row.blue, 0.05f);
    EXPECT_FLOAT_EQ(button()->look.apply(button()->color).a, 1.0f) << "a tint keeps the face's own alpha";
  }
  frames(15);  // into "ratetrial"
  EXPECT_EQ(controller()->currentState(), "ratetrial");
  EXPECT_FLOAT_EQ(width(), 200.0f);
  EXPECT_FLOAT_EQ(button()->look.tintAmount, 0.0f);
}

TEST_F(UiAnimationTest, AControllerSwitchedOffLeavesTheButtonAtRestAndTheSwellGrowsFromItsCentre) {
  ASSERT_TRUE(rt().loadSceneFromText(kButton, "button.json", "button")) << rt().lastLoadError();
  frame();
  controller()->play("Rateanim");
  frames(25);  // the peak
  ScreenRect peak{};
  for (const PlacedElement& p : service->layout(rt()))
    if (p.element == button()) peak = p.rect;
  EXPECT_NEAR(peak.x + peak.width * 0.5f, 640.0f, 0.5f);
  EXPECT_NEAR(peak.y + peak.height * 0.5f, 360.0f, 0.5f);
  EXPECT_EQ(service->buttonAt(rt(), {peak.x + 2.0f, 360.0f}), button()) << "the swollen face takes taps";
  controller()->setEnabled(false);
  frame();
  EXPECT_FLOAT_EQ(width(), 200.0f);
}

}  // namespace
}  // namespace hw::ui
