// The ground check on a loose thing of the city: the attack window a press of 2 opens, and the
// fly-off along the goat's neck that a bone's touch in that window, or a wheel's, starts.
#include "platform/input/key_codes.h"
#include "rope/groundcheckscript.h"
#include "rope/ropethrowscript.h"
#include "support/world.h"

#include <optional>
#include <ostream>

namespace hw::rope {
namespace {

using scene::SceneObject;

constexpr float kGroundStep = 0.02f;  // seconds: one physics step per frame

// The play scene's goat, and a bin standing on nothing to the goat's right with the ground
// check on it, moving itself.
class GroundCheckTest : public testing::WorldFixture {
 protected:
  GroundCheckTest() {
    goat({"RatingPrompt"});
    rig_.rb->setKinematic(true);
    bin = &box("Bin", "Untagged", {6.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});
    check = &bin->addComponent<groundcheckscript>();
    check->root = bin;
    frame(kGroundStep);  // start
  }

  double now() { return rt().clock().time; }
  void pressTwo() {
    hold(input::k2);
    frame(kGroundStep);
    release(input::k2);
  }
  void playTo(double t) {
    playUntil([&] { return now() >= t - 1e-6; }, 10000, kGroundStep);
  }
  // A small falling body that touches the bin's top on the next physics step, then is taken away.
  void touch(const std::string& tag) {
    SceneObject& b = box("Toucher", tag, {6.0f, 1.18f, 0.0f}, {0.4f, 0.4f, 0.4f});
    b.addComponent<physics::PhysicsBody>();
    frame(kGroundStep);
    rt().destroyNow(&b);
  }

  SceneObject* bin = nullptr;
  groundcheckscript* check = nullptr;
};

TEST_F(GroundCheckTest, StartFindsTheGoatByNameAndSteersByItsNeck) {
  EXPECT_EQ(groundcheckscript::grounds(rt()), check);
  EXPECT_EQ(check->playerr.get(), rig_.goat);
  ASSERT_NE(check->cams.get(), nullptr);
  EXPECT_EQ(check->cams.get(), rig_.goat->component<ropethrowscript>()->neck.get());
  check->playerr = nullptr;
  check->cams = nullptr;
  frame(kGroundStep);  // looked up again
  EXPECT_EQ(check->playerr.get(), rig_.goat);
  EXPECT_EQ(check->cams.get(), rig_.goat->findChild("neck"));
}

// A press opens the window for 0.56 s; holding the key on does not reopen it, a new press does.
TEST_F(GroundCheckTest, OnePressOpensTheAttackWindowForFiftySixHundredths) {
  pressTwo();
  const double pressed = now();
  EXPECT_TRUE(check->haha);
  hold(input::k2);
  playTo(pressed + 0.54);
  EXPECT_TRUE(check->haha);
  playTo(pressed + 0.58);
  EXPECT_FALSE(check->haha) << "a held key is no new press";
  release(input::k2);
  frame(kGroundStep);
  pressTwo();
  EXPECT_TRUE(check->haha);
  EXPECT_EQ(recorder().delayedCalls("supersion").size(), 1u);
  playTo(now() + 0.6);
  EXPECT_FALSE(check->haha);
  EXPECT_EQ(recorder().delayedCalls("supersion").size(), 2u);
}

struct TouchCase {
  const char* tag;
  std::optional<double> pressedBefore;  // seconds from a one-frame press of 2 to the touch
  std::optional<double> flyOffAfter;    // seconds from the touch to the fly-off, none: no fly-off
  friend void PrintTo(const TouchCase& c, std::ostream* os) {
    *os << c.tag << (c.pressedBefore ? " touches " + std::to_string(*c.pressedBefore) + " s after a press" : " touches")
        << (c.flyOffAfter ? "" : ": stays");
  }
};

class GroundCheckTouchTest : public GroundCheckTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(GroundCheckTouchTest, ABoneInTheWindowOrAWheelSendsTheBinFlyingUntilTwoPointTwoAfterTheTouch) {
  const TouchCase& c = GetParam();
  if (c.pressedBefore) {
    pressTwo();
    playTo(now() + *c.pressedBefore);
  }
  touch(c.tag);
  const double touched = now();
  const math::Vec3 start = bin->position();
  const math::Quat facing = bin->rotation();
  std::optional<double> first, last;
  while (now() < touched + 3.0) {
    const math::Vec3 before = bin->position();
    const bool flying = check->justgoi;
    frame(kGroundStep);
    if (flying) {
      if (!first) first = now();
      last = now();
      // Up the neck's up axis by 0.13 and along its forward axis by 0.15 each frame.
      const math::Vec3 step = bin->position() - before;
      ASSERT_LT(glm::distance(step, check->cams->up() * 0.13f + check->cams->forward() * 0.15f), 1e-4f);
    } else {
      ASSERT_LT(glm::distance(bin->position(), before), 1e-6f) << "moved without a fly-off at " << now() - touched;
    }
  }
  if (!c.flyOffAfter) {
    EXPECT_FALSE(first) << "flew off " << (first ? *first - touched : 0.0) << " s after the touch";
    EXPECT_EQ(bin->position(), start);
    return;
  }
  ASSERT_TRUE(first);
  // Calls run after the first frame at or past their due time; the frame after it moves the bin.
  EXPECT_GE(*first - touched, *c.flyOffAfter);
  EXPECT_LT(*first - touched, *c.flyOffAfter + 2.5 * kGroundStep);
  EXPECT_GE(*last - touched, 2.2 - 1e-6);
  EXPECT_LT(*last - touched, 2.2 + kGroundStep);
  EXPECT_GT(math::angle(bin->rotation(), facing), 10.0f);
  EXPECT_GT(bin->position().y - start.y, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, GroundCheckTouchTest,
    ::testing::Values(TouchCase{"Bone", 0.3, 0.4}, TouchCase{"Bone", 0.5, 0.4}, TouchCase{"Bone", 0.6, std::nullopt},
                      TouchCase{"Bone", std::nullopt, std::nullopt}, TouchCase{"wheel", std::nullopt, 0.1},
                      TouchCase{"wheel", 0.3, 0.1}, TouchCase{"Street", 0.3, std::nullopt},
                      TouchCase{"bone", 0.3, std::nullopt}),
    [](const auto& info) {
      const TouchCase& c = info.param;
      return std::string(c.tag) + (c.pressedBefore ? "_" + std::to_string(static_cast<int>(*c.pressedBefore * 100)) : "") +
             (c.flyOffAfter ? "_flies" : "_stays");
    });

// Two of the city's parked bikes on the street beside the goat.
class ParkedBikeTest : public testing::WorldFixture {
 protected:
  ParkedBikeTest() {
    goat({"RatingPrompt"},
         nlohmann::json::array({{{"name", "Parked Bike 1"}, {"from", "city/parked_bike"}, {"position", {6.0, 0.6, 0.0}}},
                                {{"name", "Parked Bike 2"}, {"from", "city/parked_bike"}, {"position", {-6.0, 0.6, 0.0}}}}));
    ground();
    frames(50, kGroundStep);  // settled on the street
  }
};

// The check sits on each bike and moves that bike: a copy's reference points at the copy.
TEST_F(ParkedBikeTest, ABoneTouchingAParkedBikeInTheWindowSendsThatBikeFlying) {
  SceneObject* bike = rt().findByName("Parked Bike 1");
  SceneObject* other = rt().findByName("Parked Bike 2");
  ASSERT_TRUE(bike && other);
  auto* check = bike->component<groundcheckscript>();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->root.get(), bike);
  const math::Vec3 start = bike->position();
  const math::Vec3 otherStart = other->position();
  hold(input::k2);
  frame(kGroundStep);
  release(input::k2);
  SceneObject& limb = box("Limb", "Bone", start + math::Vec3(0.0f, 0.68f, 0.0f), {0.3f, 0.3f, 0.3f});  // on its seat
  limb.addComponent<physics::PhysicsBody>();
  frames(5, kGroundStep);
  rt().destroyNow(&limb);
  frames(50, kGroundStep);
  EXPECT_GT(glm::distance(bike->position(), start), 3.0f);
  EXPECT_LT(glm::distance(other->position(), otherStart), 0.05f) << "the other bike was not touched";
}

}  // namespace
}  // namespace hw::rope
