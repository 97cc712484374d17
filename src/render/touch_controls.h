#pragma once
// The on-screen controls drawn over the game: a movement stick (raw "Horizontal" and
// "Vertical"), a look area that turns drags into raw "Mouse X" / "Mouse Y", and buttons
// that hold a key code while a pointer is on them. Fed pointer down / move / up in screen
// pixels by the window (touches and the left mouse button alike), so it needs no SDL and
// is tested headless. Several pointers at once (two thumbs) each keep what they took.
//
// On a desktop with a mouse they stay hidden (and leave the mouse to the game and the UI)
// until the player first touches the screen, unless the player's options ask for them; on a
// machine with a touch screen they show from the start.

#include "platform/input/input_source.h"
#include "platform/math/math.h"
#include "platform/scene/immediate_draw.h"

#include <functional>
#include <string>
#include <vector>

namespace hw::render {

class TouchControls final : public input::InputSource {
 public:
  /// The pointer id the window gives the mouse; every other id is a finger.
  static constexpr int kMousePointerId = -1;

  /// Places are an anchor on the screen (0..1, top left (0, 0)) plus an offset and a
  /// radius in reference pixels (1280 x 720), scaled like the UI.
  struct Button {
    std::string label;
    int keyCode;
    math::Vec2 anchor;
    math::Vec2 offset;
    float radius;
  };

  /// The default layout: stick bottom left, Jump / Hit / Rope / Drop / Jet bottom right,
  /// Run and Crouch above the stick.
  TouchControls();

  void setScreenSize(math::Vec2 size) { screenSize_ = size; }
  /// Whether the scene wants the controls (the city does, a paused game does not). Hidden
  /// controls take no pointer and let go of everything they hold.
  void setEnabled(bool enabled);
  /// Shown: the scene wants them and either a finger has touched the screen, the machine has
  /// a touch screen, or the player's options ask for them before any touch.
  bool enabled() const { return wanted_ && (touched_ || shownBeforeTouch_); }
  /// The player's option to show the controls without waiting for a touch.
  void setShownBeforeTouch(bool shown);
  /// Whether a finger has touched the screen this run (or the machine has a touch screen).
  bool touched() const { return touched_; }
  /// Asked once, on the first setEnabled (the window's video system is up by then); the
  /// default asks SDL for touch devices.
  std::function<bool()> touchScreenPresent;
  /// The movement stick alone: hidden, it is not drawn, takes no pointer and reads 0.
  void setStickShown(bool shown);
  bool stickShown() const { return stickShown_; }

  /// True when a control takes the pointer (then its moves and release belong to it).
  bool pointerDown(int pointerId, math::Vec2 position);
  void pointerMove(int pointerId, math::Vec2 position);
  void pointerUp(int pointerId);
  bool owns(int pointerId) const;
  void releaseAll();

  void poll(long long frameNumber, input::InputFrame& frame) override;

  // For drawing, screen pixels.
  math::Vec2 stickCenter() const;
  float stickRadius() const;
  /// The stick's deflection, each axis -1 ... 1, +x right, +y up.
  math::Vec2 stickValue() const;
  bool stickHeld() const;
  const std::vector<Button>& buttons() const { return buttons_; }
  math::Vec2 buttonCenter(size_t index) const;
  float buttonRadius(size_t index) const;
  bool buttonHeld(size_t index) const;
  scene::ScreenRect lookArea() const;
  bool lookHeld() const;

  float lookSensitivity = 0.1f;   // look axis units per reference pixel dragged
  float stickDeadZone = 0.08f;    // fraction of the stick's reach that reads 0

 private:
  enum class Target { Stick, Look, Button };
  struct Capture {
    int pointerId;
    Target target;
    size_t button;
    math::Vec2 last;  // screen pixels
  };

  float scale() const;
  math::Vec2 place(math::Vec2 anchor, math::Vec2 offset) const;
  const Capture* find(int pointerId) const;

  math::Vec2 screenSize_{1280.0f, 720.0f};
  bool wanted_ = true;
  bool touched_ = false;
  bool shownBeforeTouch_ = false;
  bool deviceAsked_ = false;
  bool stickShown_ = true;
  math::Vec2 stickAnchor_{0.0f, 1.0f};
  math::Vec2 stickOffset_{190.0f, -190.0f};
  float stickReach_ = 100.0f;  // reference pixels for full deflection
  std::vector<Button> buttons_;
  std::vector<Capture> captures_;
  std::vector<size_t> tapped_;  // buttons taken since the last poll: a tap within one frame still counts
  math::Vec2 stickDeflection_{0.0f};  // screen pixels from the centre
  math::Vec2 lookDrag_{0.0f};         // screen pixels dragged since the last poll
};

}  // namespace hw::render
