// The rig's small parts on their own: the input controller, the two-bone hand placement, the
// follow camera, the position pin, and the upper-body aim during a jet start.
#include "goat_fixture.h"

#include "player/ik_control.h"
#include "player/ragdoll_resist.h"
#include "player/smooth.h"

#include <cmath>

namespace hw::player::testing {
namespace {

class RigPartsTest : public hw::testing::SceneFixture {
 protected:
  hw::testing::HeldInput in{rt().input()};
};

TEST_F(RigPartsTest, TheControllerCopiesTheFourAxesInTheSameFrame) {
  auto& c = rt().createObject("Player").addComponent<Controller>();
  in.axis(input::Axis::MouseX, 0.7f);
  in.axis(input::Axis::MouseY, -1.5f);
  in.axis(input::Axis::Horizontal, 1.0f);
  in.axis(input::Axis::Vertical, -1.0f);
  frame(0.05f);
  // The mouse axes arrive whole, while one frame of 0.05 s at 10 a second takes the stick axes
  // only 0.5 of the way to 1.
  EXPECT_FLOAT_EQ(c.camxAxis, 0.7f);
  EXPECT_FLOAT_EQ(c.camyAxis, -1.5f);
  EXPECT_NEAR(c.xAxis, 0.5f, 1e-4f) << "smoothed at 10 a second";
  EXPECT_NEAR(c.yAxis, -0.5f, 1e-4f);
  in.centreAxes();
  // Half a second is far more than the 0.05 s needed to come back from 0.5, and the smoothed axes
  // must land on exactly 0, not merely near it.
  frames(10, 0.05f);
  EXPECT_EQ(c.xAxis, 0.0f);
  EXPECT_EQ(c.yAxis, 0.0f);
  EXPECT_EQ(c.camxAxis, 0.0f);
  EXPECT_EQ(c.camyAxis, 0.0f);
}

struct LimbRow {
  const char* name;
  math::Vec3 target;
  bool reachable;
};

TEST(TwoBoneLimb, TheEndReachesAReachableTargetAndTheBonesKeepTheirLengths) {
  const math::Vec3 root{0.0f, 1.0f, 0.0f};
  const float upper = 0.5f, lower = 0.4f;
  const math::Vec3 hint{0.0f, 0.0f, 1.0f};
  // With bones of 0.5 and 0.4 the end can reach distances from 0.1 to 0.9. The targets lie at
  // about 0.54, 0.64, 2.0 and 0.05, so the last two are out of reach: the bones must keep their
  // lengths and the end can only point the right way.
  const LimbRow rows[] = {{"near", {0.0f, 0.5f, 0.2f}, true},
                          {"sideways", {0.6f, 0.8f, 0.1f}, true},
                          {"too_far", {0.0f, -1.0f, 0.0f}, false},
                          {"too_close", {0.0f, 0.95f, 0.0f}, false}};
  for (const LimbRow& r : rows) {
    const TwoBonePose p = solveTwoBone(root, upper, lower, r.target, hint);
    EXPECT_NEAR(math::distance(root, p.mid), upper, 1e-4f) << r.name;
    EXPECT_NEAR(math::distance(p.mid, p.end), lower, 1e-4f) << r.name;
    if (r.reachable)
      EXPECT_NEAR(math::distance(p.end, r.target), 0.0f, 1e-4f) << r.name;
    else
      EXPECT_GT(math::distance(p.end, r.target), 0.01f) << r.name;
    EXPECT_NEAR(math::angle(p.end - root, r.target - root), 0.0f, 0.05f) << r.name << ": the end points at the target";
  }
  // The target is 0.6 straight below the root, so the bend could go to any side and only the hint
  // decides. The middle joint comes out about 0.33 along +z.
  const TwoBonePose bent = solveTwoBone(root, upper, lower, {0.0f, 0.4f, 0.0f}, hint);
  EXPECT_GT(bent.mid.z, 0.1f) << "the middle joint bends towards the hint";
}

TEST_F(RigPartsTest, HandPlacementTurnsTheLimbOntoItsTargetByTheWeight) {
  auto& model = rt().createObject("Model");
  auto& upper = rt().createObject("Upper", &model);
  upper.setLocalPosition({0.0f, 1.0f, 0.0f});
  auto& lower = rt().createObject("Lower", &upper);
  lower.setLocalPosition({0.0f, -0.5f, 0.0f});
  auto& hand = rt().createObject("Hand", &lower);
  hand.setLocalPosition({0.0f, -0.4f, 0.0f});
  auto& ik = model.addComponent<IKControl>();
  ik.leftUpper = &upper;
  ik.leftLower = &lower;
  ik.leftHand = &hand;
  ik.leftHandPos = {0.0f, 0.6f, 0.5f};
  frame(1.0f / 60.0f);
  EXPECT_NEAR(hand.position().y, 0.1f, 1e-4f) << "weight 0 leaves the pose alone";
  ik.handWeight = 1.0f;
  frame(1.0f / 60.0f);
  EXPECT_NEAR(math::distance(hand.position(), ik.leftHandPos), 0.0f, 1e-3f);
  EXPECT_NEAR(math::distance(upper.position(), lower.position()), 0.5f, 1e-4f);
  ik.handWeight = 0.0f;
  ik.LerpHandWeight(1.0f, 3.0f);
  // The step is the speed times the last frame's time, 3 / 60 = 0.05 of the way from 0 to 1.
  EXPECT_NEAR(ik.handWeight, 3.0f / 60.0f, 1e-4f);
}

TEST_F(RigPartsTest, SmoothSettlesBehindAndAboveItsTarget) {
  auto& target = rt().createObject("Target");
  target.setPosition({5.0f, 1.0f, 5.0f});
  // A yaw of 90 degrees faces the target along +x, so behind it is -x and the camera should end at
  // x = 5 - distance.
  target.setEulerAngles({0.0f, 90.0f, 0.0f});
  auto& cam = rt().createObject("Follow");
  auto& s = cam.addComponent<Smooth>();
  s.target = &target;
  frames(600, 1.0f / 60.0f);
  EXPECT_NEAR(cam.position().x, 5.0f - s.distance, 0.01f);
  EXPECT_NEAR(cam.position().z, 5.0f, 0.01f);
  EXPECT_NEAR(cam.position().y, 1.0f + s.height, 0.01f);
  EXPECT_NEAR(math::angle(cam.forward(), target.position() - cam.position()), 0.0f, 0.1f);
}

TEST(SmoothAngles, LerpAngleTakesTheShortWayRound) {
  // From 350 to 10 the short way is +20, so halfway is 360; the result is not wrapped back to 0.
  // The other way round it is 10 - 10 = 0.
  EXPECT_NEAR(lerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-3f);
  EXPECT_NEAR(lerpAngle(10.0f, 350.0f, 0.5f), 0.0f, 1e-3f);
  EXPECT_NEAR(lerpAngle(0.0f, 90.0f, 2.0f), 90.0f, 1e-3f) << "t is clamped";
}

TEST_F(RigPartsTest, RagdollResistPinsTheLocalPositionAfterEveryFrame) {
  auto& parent = rt().createObject("Parent");
  auto& o = rt().createObject("Pinned", &parent);
  o.setLocalPosition({0.1f, 0.2f, 0.3f});
  o.addComponent<RagdollResist>();
  frame();
  o.setLocalPosition({4.0f, 4.0f, 4.0f});
  frame();
  EXPECT_EQ(o.localPosition(), math::Vec3(0.1f, 0.2f, 0.3f));
}

class GoatAimTest : public GoatFixture {};

TEST_F(GoatAimTest, DuringAJetStartTheAimFollowsTheCameraLessAThirdOfItsRightOnTheLeftShoulder) {
  settle();
  for (bool rightSide : {false, true}) {
    body->flyonce = true;
    // Both sides begin from the same rotation, so the second cannot profit from what the first
    // left behind.
    body->aimRotationAux = math::kIdentity;
    camera->aimIsRightSide = rightSide;
    const math::Vec3 fwd = body->cam->forward(), right = body->cam->right();
    // Left of the camera's line by a third of a unit for one unit forward, which is about 18
    // degrees.
    const math::Vec3 expected = rightSide ? fwd : fwd - right / 3.0f;
    // Let the blend settle without the camera moving: its own step would restore the side.
    camera->setEnabled(false);
    for (int i = 0; i < 120; ++i) {
      // Set again before each step, so the jet start lasts through the whole blend even if a step
      // clears it.
      body->flyonce = true;
      step();
    }
    camera->setEnabled(true);
    EXPECT_LT(math::angle(body->aimRotationAux * math::kForward, expected), 1.0f) << rightSide;
  }
}

TEST_F(GoatAimTest, ARagdollLeavesTheSpineUnwritten) {
  settle();
  body->ToggleRagdoll();
  const math::Quat spine = body->aimHelperSpine->localRotation();
  // A turn of 40 degrees makes any write to the spine plain to see, and afterFrameStep() is called
  // alone so that nothing else moves the bone between the two readings.
  body->aimRotationSpineAux = math::fromEuler({40.0f, 0.0f, 0.0f});
  body->afterFrameStep();
  EXPECT_EQ(body->aimHelperSpine->localRotation(), spine);
}

}  // namespace
}  // namespace hw::player::testing
