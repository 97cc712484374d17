/*
 * Plays finger and mouse presses into TouchControls and checks what comes out as axes and keys on
 * an input::Input. The controls are registered as an input source, so a pointer call is followed
 * by beginFrame before its effect is read from the input. Layout queries such as stickCenter and
 * buttonCenter supply the positions, which keeps the tests free of fixed coordinates for the
 * controls. The later tests cover when the controls are shown at all, which depends on the scene,
 * the option, the presence of a touch screen and the first real touch.
 */
#include "render/touch_controls.h"

#include "render/desktop_input.h"

#include "platform/input/input.h"
#include "platform/input/key_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::render {
namespace {

constexpr float kDelta = 1.0f / 60.0f;

class TouchControlsTest : public ::testing::Test {
 protected:
  // The source is registered by pointer, so the destructor takes it out again while both members
  // are still alive.
  TouchControlsTest() { input.addSource(&touch); }
  ~TouchControlsTest() override { input.removeSource(&touch); }

  void frame() { input.beginFrame(++frameNumber, kDelta); }
  /// Seconds of frames until `done` holds, or -1 when it never does within `limit`.
  template <class F>
  float secondsUntil(F done, float limit) {
    // Time is counted after each frame, so success gives at least kDelta and callers can test for
    // a result above 0. The small tolerance absorbs rounding in the running sum: a limit of 0.15 s
    // is nine frames of 1/60 s, and the ninth must still run.
    for (float t = kDelta; t <= limit + 1e-6f; t += kDelta) {
      frame();
      if (done()) return t;
    }
    return -1.0f;
  }

  TouchControls touch;
  input::Input input;
  // Incremented before use, so the first frame is number 0.
  long long frameNumber = -1;
};

TEST_F(TouchControlsTest, StickPushedRightEasesHorizontalToOneAndBack) {
  const math::Vec2 c = touch.stickCenter();
  ASSERT_TRUE(touch.pointerDown(7, c));
  touch.pointerMove(7, c + math::Vec2(touch.stickRadius() * 1.5f, 0.0f));  // past full reach
  frame();
  EXPECT_GT(input.axis("Horizontal"), 0.0f);
  EXPECT_LT(input.axis("Horizontal"), 1.0f);  // eased, not a jump
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.0f);

  const float up = secondsUntil([&] { return input.axis("Horizontal") >= 1.0f; }, 0.15f);
  EXPECT_GT(up, 0.0f) << "Horizontal did not reach 1 within 0.15 s";

  touch.pointerUp(7);
  frame();
  // The raw axis drops in the release frame, while the eased one is still on its way down.
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 0.0f);
  EXPECT_GT(input.axis("Horizontal"), 0.0f);
  const float down = secondsUntil([&] { return input.axis("Horizontal") == 0.0f; }, 0.15f);
  EXPECT_GT(down, 0.0f) << "Horizontal did not return to 0 within 0.15 s of the release";
}

TEST_F(TouchControlsTest, StickUpIsForwardAndSmallPushesAreDead) {
  const math::Vec2 c = touch.stickCenter();
  touch.pointerDown(1, c);
  // Screen y grows downwards, so a negative offset is a push up and must read as positive
  // Vertical. Half the radius reads as 0.5, so the dead zone does not rescale larger pushes.
  touch.pointerMove(1, c + math::Vec2(0.0f, -touch.stickRadius() * 0.5f));  // screen up
  frame();
  EXPECT_NEAR(input.axisRaw("Vertical"), 0.5f, 1e-4f);
  // The push is measured from the stick's centre, not from the last position: this move replaces
  // the upward one, so both axes fall to 0.
  touch.pointerMove(1, c + math::Vec2(touch.stickRadius() * touch.stickDeadZone * 0.5f, 0.0f));
  frame();
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 0.0f);
  EXPECT_FLOAT_EQ(input.axisRaw("Vertical"), 0.0f);
}

TEST_F(TouchControlsTest, LookDragGivesRawMouseXForOneFrame) {
  const scene::ScreenRect area = touch.lookArea();
  const math::Vec2 start{area.x + area.width * 0.5f, area.y + 80.0f};  // clear of the buttons at the bottom
  ASSERT_TRUE(touch.pointerDown(3, start));
  touch.pointerMove(3, start + math::Vec2(30.0f, 0.0f));
  // Both moves land in one frame and add up as steps, 30 and then 20 more, giving 50 and not 80.
  touch.pointerMove(3, start + math::Vec2(50.0f, 0.0f));
  frame();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 50.0f * touch.lookSensitivity);  // raw: no easing
  frame();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0.0f);  // a held, still finger turns nothing
}

TEST_F(TouchControlsTest, LookDragIsMeasuredInReferencePixels) {
  touch.setScreenSize({2560.0f, 1440.0f});  // twice the reference size
  const scene::ScreenRect area = touch.lookArea();
  const math::Vec2 start{area.x + area.width * 0.5f, 160.0f};
  touch.pointerDown(3, start);
  // At twice the reference size 100 pixels count as 50, and 40 pixels upwards count as +20 on
  // Mouse Y.
  touch.pointerMove(3, start + math::Vec2(100.0f, -40.0f));
  frame();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 50.0f * touch.lookSensitivity);
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 20.0f * touch.lookSensitivity);
}

TEST_F(TouchControlsTest, ButtonsHoldTheirKeysWhilePressed) {
  const std::pair<const char*, int> expected[] = {{"Rope", input::kK},      {"Hit", input::k2},   {"Drop", input::k1},
                                                  {"Jet", input::kJ},       {"Jump", input::kSpace},
                                                  {"Run", input::kLeftShift}, {"Crouch", input::kC}};
  for (const auto& [label, code] : expected) {
    SCOPED_TRACE(label);
    // The list size stands for "not found", so a missing label stops at the assertion below before
    // it is used as an index.
    size_t index = touch.buttons().size();
    for (size_t i = 0; i < touch.buttons().size(); ++i)
      if (touch.buttons()[i].label == label) index = i;
    ASSERT_LT(index, touch.buttons().size());
    ASSERT_TRUE(touch.pointerDown(9, touch.buttonCenter(index)));
    // The first frame reports the press edge, the second the held key, and the frame after the
    // lift the release edge.
    frame();
    EXPECT_TRUE(input.keyDown(code));
    frame();
    EXPECT_TRUE(input.key(code));
    touch.pointerUp(9);
    frame();
    EXPECT_TRUE(input.keyUp(code));
    EXPECT_FALSE(input.key(code));
  }
}

TEST_F(TouchControlsTest, TwoThumbsKeepWhatTheyTookAndHiddenControlsLetGo) {
  touch.pointerDown(1, touch.stickCenter());
  touch.pointerMove(1, touch.stickCenter() + math::Vec2(touch.stickRadius(), 0.0f));
  touch.pointerDown(2, touch.buttonCenter(0));
  frame();
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 1.0f);
  EXPECT_TRUE(input.key(touch.buttons()[0].keyCode));
  touch.pointerUp(2);  // the button's thumb lifts; the stick stays pushed
  frame();
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 1.0f);
  EXPECT_FALSE(input.key(touch.buttons()[0].keyCode));

  // Pointer 1 is still down here, so the stick has to be let go by the disabling itself.
  touch.setEnabled(false);
  frame();
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 0.0f);
  EXPECT_FALSE(touch.pointerDown(5, touch.stickCenter()));
}

struct RevealCase {
  const char* name;
  bool touchScreen;     // the machine has one
  bool optionShown;     // the player's options ask for the controls
  bool sceneWants;
  int pointer;          // the pointer that goes down on the Jump button
  bool shownAtStart;
  // Expected both as the answer of pointerDown and as the state of the Space key.
  bool jumpHeld;
};

class TouchControlsReveal : public ::testing::TestWithParam<RevealCase> {};

TEST_P(TouchControlsReveal, ADesktopShowsThemAfterTheFirstTouchOrWhenTheOptionsSay) {
  const RevealCase& c = GetParam();
  TouchControls touch;
  // Replaces the hardware query, so the result does not depend on the machine running the test.
  touch.touchScreenPresent = [&] { return c.touchScreen; };
  input::Input in;
  in.addSource(&touch);
  touch.setShownBeforeTouch(c.optionShown);
  touch.setEnabled(c.sceneWants);  // what the window does every frame
  EXPECT_EQ(touch.enabled(), c.shownAtStart);
  const bool taken = touch.pointerDown(c.pointer, touch.buttonCenter(0));
  in.beginFrame(0, kDelta);
  EXPECT_EQ(taken, c.jumpHeld);
  EXPECT_EQ(in.key(input::kSpace), c.jumpHeld);
  touch.pointerUp(c.pointer);
  touch.setEnabled(c.sceneWants);
  // A finger counts from then on: in desktop_first_touch the controls start hidden, pointer 3 goes
  // down, and they are now enabled with no touch screen and the option off. The scene's wish still
  // overrides everything else.
  EXPECT_EQ(touch.enabled(), c.sceneWants && (c.touchScreen || c.optionShown || c.pointer != TouchControls::kMousePointerId));
  in.removeSource(&touch);
}

constexpr int kMouse = TouchControls::kMousePointerId;

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchControlsReveal,
    ::testing::Values(RevealCase{"desktop_mouse_click", false, false, true, kMouse, false, false},
                      RevealCase{"desktop_first_touch", false, false, true, 3, false, true},
                      RevealCase{"touch_screen", true, false, true, kMouse, true, true},
                      RevealCase{"option_on", false, true, true, kMouse, true, true},
                      RevealCase{"touch_but_scene_has_none", false, false, false, 3, false, false},
                      RevealCase{"option_but_paused", false, true, false, kMouse, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameterised cases run under the prefix "Cases/", so this plain test can share their suite
// name.
TEST(TouchControlsReveal, ThroughTheWindowsEventsAMouseClickPlaysAndAFingerShowsTheControls) {
  TouchControls touch;
  touch.touchScreenPresent = [] { return false; };
  DesktopInput desktop(touch, [](math::Vec2) { return false; });
  input::Input in;
  in.addSource(&desktop);
  in.addSource(&touch);
  const math::Vec2 size{1280.0f, 720.0f};
  touch.setScreenSize(size);
  touch.setEnabled(true);
  const math::Vec2 jump = touch.buttonCenter(0);

  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = static_cast<int>(jump.x);
  click.button.y = static_cast<int>(jump.y);
  desktop.handleEvent(click, size);
  in.beginFrame(0, kDelta);
  EXPECT_FALSE(touch.enabled()) << "a mouse click showed the touch controls";
  EXPECT_FALSE(in.key(input::kSpace));
  EXPECT_TRUE(in.key(input::kMouse0)) << "the click belongs to the game while the controls are hidden";
  // The mouse button is released first, so the finger is tested with no click still held.
  click.type = SDL_MOUSEBUTTONUP;
  desktop.handleEvent(click, size);

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 4;
  // SDL gives finger positions as fractions of the window, unlike mouse positions, which are in
  // pixels.
  finger.tfinger.x = jump.x / size.x;
  finger.tfinger.y = jump.y / size.y;
  desktop.handleEvent(finger, size);
  in.beginFrame(1, kDelta);
  EXPECT_TRUE(touch.enabled());
  EXPECT_TRUE(in.key(input::kSpace)) << "the first touch shows the controls and presses what it lands on";
  in.removeSource(&touch);
  in.removeSource(&desktop);
}

TEST(TouchControlsReveal, TurningTheOptionOffBeforeATouchHidesThemAndLetsGo) {
  TouchControls touch;
  touch.touchScreenPresent = [] { return false; };
  touch.setShownBeforeTouch(true);
  touch.setEnabled(true);
  // The mouse pointer is used on purpose: a finger would count as a first touch and keep the
  // controls shown after the option goes off.
  ASSERT_TRUE(touch.pointerDown(TouchControls::kMousePointerId, touch.buttonCenter(0)));
  touch.setShownBeforeTouch(false);
  EXPECT_FALSE(touch.enabled());
  // Read without a frame in between: the button is dropped within the setter call.
  EXPECT_FALSE(touch.buttonHeld(0));
}

}  // namespace
}  // namespace hw::render

namespace hw::render {
namespace {

TEST_F(TouchControlsTest, AHiddenStickLetsGoAndTakesNoPointerWhileTheButtonsStillWork) {
  const math::Vec2 c = touch.stickCenter();
  ASSERT_TRUE(touch.pointerDown(7, c));
  touch.pointerMove(7, c + math::Vec2(touch.stickRadius(), 0.0f));
  frame();
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 1.0f);
  touch.setStickShown(false);  // the jet flight hides it mid-push
  frame();
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 0.0f);
  EXPECT_FALSE(touch.pointerDown(8, c)) << "a hidden stick took the pointer";
  ASSERT_FALSE(touch.buttons().empty());
  EXPECT_TRUE(touch.pointerDown(9, touch.buttonCenter(0)));
  touch.setStickShown(true);
  // Pointer 7 was never lifted, yet a new pointer can take the stick, because hiding it also ended
  // the old hold.
  EXPECT_TRUE(touch.pointerDown(10, c));
}

}  // namespace
}  // namespace hw::render
