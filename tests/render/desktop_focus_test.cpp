// The window's focus reaches the game through the input layer (so a recording has it): losing
// it lets go of every key and reports the loss for one frame; a scripted window run, which is
// never paused, reports neither.
#include "render/desktop_input.h"

#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "render/touch_controls.h"

#include <gtest/gtest.h>

namespace hw::render {
namespace {

SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event keyDown(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

TEST(DesktopFocus, ALossLetsGoOfTheKeysAndIsReportedForOneFrame) {
  for (const bool report : {true, false}) {
    SCOPED_TRACE(report ? "a player's run" : "a scripted run");
    TouchControls touch;
    DesktopInput desktop(touch, {});
    desktop.setReportFocus(report);
    input::Input in;
    in.addSource(&desktop);
    const math::Vec2 size{1280.0f, 720.0f};
    desktop.handleEvent(keyDown(SDLK_w), size);
    in.beginFrame(0, 0.016f);
    EXPECT_TRUE(in.key(input::kW));
    EXPECT_FALSE(in.focusLost());

    desktop.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), size);
    in.beginFrame(1, 0.016f);
    EXPECT_FALSE(in.key(input::kW)) << "held keys are let go";
    EXPECT_EQ(in.focusLost(), report);
    in.beginFrame(2, 0.016f);
    EXPECT_FALSE(in.focusLost()) << "one frame only";

    desktop.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), size);
    in.beginFrame(3, 0.016f);
    EXPECT_EQ(in.focusGained(), report);
    in.removeSource(&desktop);
  }
}

}  // namespace
}  // namespace hw::render
