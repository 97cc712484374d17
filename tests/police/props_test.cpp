/*
 * Runs small police components in a scene runtime, one fixed step at a time, and checks what they
 * leave behind: an object's turn, a component's fields, captured log lines or an object's parent.
 * A test sets the scripted pointer's place and button, and the next frame's poll carries them
 * through the input layer to the gun. Input and expectations therefore go in a fixed order: change
 * the state, run a frame, then look.
 */
#include "platform/input/input.h"
#include "platform/input/input_source.h"
#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "platform/physics/physics_body.h"
#include "police/destroy.h"
#include "police/location_indicator.h"
#include "police/rotate_gun.h"
#include "police/timer_rotation.h"
#include "police_test_support.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace hw::police {
namespace {

constexpr float kScreenHeight = 720.0f;  // pixels, the UI service's screen without a window
constexpr float kScreenWidth = 1280.0f;

// The pointer, held or not, at a position given from the top-left corner as the input layer has it.
class Pointer : public input::InputSource {
 public:
  // The position is reported held or not, so the pointer can move before a press; clearing held is
  // the release.
  void poll(long long, input::InputFrame& frame) override {
    if (held) frame.press(input::kMouse0);
    frame.reportPointer(at, held);
  }
  bool held = false;
  math::Vec2 at{640.0f, 360.0f};
};

// Degrees turned about world y from facing +Z (positive turns +Z towards +X).
float yawOf(const scene::SceneObject& o) {
  // x comes first because the angle is measured from +Z: a forward of (1, 0, 0) gives 90.
  const math::Vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

int countLines(const std::string& text) {
  const auto lines = log::capturedLines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

class PropsTest : public PoliceFixture {
 protected:
  PropsTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
    rt().input().addSource(&pointer);
  }
  // The input holds the address of a member, so it is taken out before pointer is destroyed.
  ~PropsTest() override { rt().input().removeSource(&pointer); }

  RotateGun& gun() {
    gunObject = &rt().createObject("Gun");
    return gunObject->addComponent<RotateGun>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame(kDelta);
  }

  Pointer pointer;
  scene::SceneObject* gunObject = nullptr;
};

TEST_F(PropsTest, IdleGunTurnsTenDegreesASecondPlusOnePerStepAndSaysHolaEachFrame) {
  gun();
  frames(10);
  // 10 frames x (10 deg/s x 0.02 s + 1 deg per physics step)
  EXPECT_NEAR(yawOf(*gunObject), 12.0f, 1e-2f);
  EXPECT_EQ(countLines("Hola"), 10);
}

struct PressCase {
  float heightFromBottom;  // pixels
  bool startsDrag;
};
std::ostream& operator<<(std::ostream& os, const PressCase& c) { return os << "press at " << c.heightFromBottom; }

class GunPress : public PropsTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(GunPress, OnlyAPressAboveTheBottomSixthStartsADrag) {
  RotateGun& g = gun();
  frame(kDelta);
  // The cases count from the bottom, the pointer from the top: a height of 121 becomes y = 599.
  pointer.at = {400.0f, kScreenHeight - GetParam().heightFromBottom};
  pointer.held = true;
  frame(kDelta);
  EXPECT_EQ(g.Scroller, GetParam().startsDrag);
  if (GetParam().startsDrag) {
    EXPECT_NEAR(g.IniialValue.x, 400.0f / kScreenWidth, 1e-5f);
    EXPECT_NEAR(g.IniialValue.y, GetParam().heightFromBottom / kScreenHeight, 1e-5f);
  }
}

// A sixth of 720 is 120: a press exactly there starts no drag, one pixel higher does.
INSTANTIATE_TEST_SUITE_P(Heights, GunPress,
                         ::testing::Values(PressCase{kScreenHeight / 6.0f, false},
                                           PressCase{kScreenHeight / 6.0f + 1.0f, true}, PressCase{10.0f, false},
                                           PressCase{700.0f, true}));

TEST_F(PropsTest, DragSmoothsTheOffsetAndTheSpinIsKeptAfterRelease) {
  RotateGun& g = gun();
  frame(kDelta);
  pointer.held = true;
  pointer.at = {640.0f, 360.0f};
  frame(kDelta);
  ASSERT_TRUE(g.Scroller);
  pointer.at = {640.0f + 0.1f * kScreenWidth, 360.0f};
  float before = yawOf(*gunObject);
  frame(kDelta);
  // One lerp step of the 0.1 offset, and no idle turn while dragging.
  const float diff = 0.1f * 3.5f * kDelta;
  EXPECT_NEAR(g.DiffValue.x, diff, 1e-5f);
  // The offset is 0.1 x 3.5 x 0.02 = 0.007, which takes 0.007 x 0.02 x 1000 = 0.14 degrees off the
  // step's 1 degree and leaves 0.86.
  EXPECT_NEAR(yawOf(*gunObject) - before, 1.0f - diff * kDelta * 1000.0f, 1e-2f);

  pointer.held = false;
  frame(kDelta);
  EXPECT_FALSE(g.Scroller);
  EXPECT_NEAR(g.DiffValue.x, diff, 1e-6f) << "the offset is kept after release";
  // Read after the release frame, so the next one is wholly idle: 1 + 0.2 - 0.14 = 1.06 degrees.
  before = yawOf(*gunObject);
  frame(kDelta);
  EXPECT_NEAR(yawOf(*gunObject) - before, 1.0f + 10.0f * kDelta - diff * kDelta * 1000.0f, 1e-2f);
}

TEST_F(PropsTest, ConvertToViewportGivesScreenFractions) {
  RotateGun& g = gun();
  const math::Vec3 v = g.ConvertToViewport({320.0f, 180.0f, 5.0f});
  EXPECT_FLOAT_EQ(v.x, 0.25f);
  EXPECT_FLOAT_EQ(v.y, 0.25f);
  EXPECT_FLOAT_EQ(v.z, 0.0f);
}

TEST_F(PropsTest, TimerRotationTurnsMinusTwoHundredDegreesASecondAboutItsOwnZ) {
  auto& o = rt().createObject("Wheel");
  // This quarter turn parts the object's own Z from the world's, so turning about the wrong one
  // fails.
  o.setLocalEulerAngles({0.0f, 90.0f, 0.0f});
  o.addComponent<TimerRotation>();
  frames(10);
  // 10 x 0.02 s x -200 = -40 degrees, multiplied on the right to turn about the object's own axis.
  // The dot product's sign is dropped because q and -q are the same rotation.
  const math::Quat expected = math::fromEuler({0.0f, 90.0f, 0.0f}) * math::fromEuler({0.0f, 0.0f, -40.0f});
  EXPECT_GT(std::abs(glm::dot(o.rotation(), expected)), 0.99999f);
}

struct IndicatorCase {
  std::string tag;
  std::string line;  // empty: logs nothing
};
std::ostream& operator<<(std::ostream& os, const IndicatorCase& c) { return os << c.tag; }

class Indicator : public PropsTest, public ::testing::WithParamInterface<IndicatorCase> {};

TEST_P(Indicator, LogsItsLocationOncePerStepForEachObjectInside) {
  auto& volume = rt().createObject("Marker");
  volume.setTag(GetParam().tag);
  auto& shape = sizedBox(volume, {4.0f, 4.0f, 4.0f});
  shape.isTrigger = true;
  shape.refresh();
  volume.addComponent<LocationIndicator>();
  // Both visitors lie inside the 4-wide trigger with a gap of 0.8 between them; without gravity
  // they stay there.
  for (float x : {-0.5f, 0.5f}) {
    auto& visitor = rt().createObject("Visitor");
    visitor.setPosition({x, 0.0f, 0.0f});
    sizedBox(visitor, {0.2f, 0.2f, 0.2f});
    visitor.addComponent<physics::PhysicsBody>().setUseGravity(false);
  }
  frames(3);  // enter, then stays
  log::clearCaptured();
  frames(5);
  // Two visitors x 5 steps make 10 lines. All four texts are counted, so a line for the wrong
  // location fails too, and Location1 shows that the tag's case matters.
  for (int i = 1; i <= 4; ++i) {
    const std::string line = "yes he is here at location" + std::to_string(i);
    EXPECT_EQ(countLines(line), line == GetParam().line ? 10 : 0) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Tags, Indicator,
                         ::testing::Values(IndicatorCase{"location1", "yes he is here at location1"},
                                           IndicatorCase{"location2", "yes he is here at location2"},
                                           IndicatorCase{"location3", "yes he is here at location3"},
                                           IndicatorCase{"location4", "yes he is here at location4"},
                                           IndicatorCase{"location5", ""}, IndicatorCase{"Location1", ""}));

TEST_F(PropsTest, DestroyDetachesItsStuffKeepingWorldPlaces) {
  auto& holder = rt().createObject("Holder");
  holder.setPosition({3.0f, 1.0f, 2.0f});
  holder.setLocalEulerAngles({0.0f, 45.0f, 0.0f});
  auto& a = rt().createObject("A", &holder);
  a.setLocalPosition({1.0f, 0.0f, 0.0f});
  auto& b = rt().createObject("B", &holder);
  b.setLocalPosition({0.0f, 2.0f, 0.0f});
  auto& kept = rt().createObject("Kept", &holder);
  // Read before the frame that detaches. The holder's turn puts A near (3.71, 1, 1.29); keeping
  // only its local place would move it to (1, 0, 0).
  const math::Vec3 aWorld = a.position();
  const math::Vec3 bWorld = b.position();
  auto& d = holder.addComponent<Destroy>();
  // Kept has the same parent but is not listed, so it must stay.
  d.stuff = {scene::ObjectRef(&a), scene::ObjectRef(&b)};
  frame(kDelta);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), nullptr);
  EXPECT_EQ(kept.parent(), &holder);
  EXPECT_NEAR(glm::distance(a.position(), aWorld), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(b.position(), bWorld), 0.0f, 1e-4f);
}

TEST_F(PropsTest, DestroyWithNothingListedLeavesChildrenInPlace) {
  auto& holder = rt().createObject("Holder");
  auto& child = rt().createObject("Child", &holder);
  holder.addComponent<Destroy>();
  frame(kDelta);
  EXPECT_EQ(child.parent(), &holder);
}

}  // namespace
}  // namespace hw::police
