// The over-the-shoulder camera on the Gameplay goat: look axes, tilt clamp, zoom easing, shake.
#include "goat_fixture.h"

#include "platform/physics/box_shape.h"
#include "rope/ropethrowscript.h"

#include <cmath>

namespace hw::player::testing {
namespace {

class GoatCameraTest : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    if (!HasFatalFailure()) step();
  }
};

TEST_F(GoatCameraTest, ALookAxisOfOneTurnsTheRigThreeDegreesAFrame) {
  in.axis(input::Axis::MouseX, 1.0f);
  for (int i = 1; i <= 10; ++i) {
    const float before = camera->camAngleX;
    step();
    EXPECT_NEAR(camera->camAngleX - before, 3.0f, 1e-4f) << i;
  }
  EXPECT_NEAR(std::remainder(body->camPivot[0]->localEulerAngles().y - camera->camAngleX, 360.0f), 0.0f, 1e-2f);
}

TEST_F(GoatCameraTest, TiltIsHeldBetweenMinusSixtyAndTheEasedDownClamp) {
  in.axis(input::Axis::MouseY, -5.0f);  // look down hard
  float lastClamp = camera->downClamp;
  for (int i = 0; i < 90; ++i) {
    step();
    EXPECT_LE(camera->camAngleZ, camera->downClamp + 1e-4f) << i;
    EXPECT_GE(camera->downClamp, lastClamp) << "the clamp opens up towards 89";
    lastClamp = camera->downClamp;
  }
  EXPECT_GT(camera->downClamp, 85.0f);
  EXPECT_LT(camera->downClamp, 89.0f);
  in.axis(input::Axis::MouseY, 50.0f);  // look up hard
  step(5);
  EXPECT_FLOAT_EQ(camera->camAngleZ, -60.0f);
  EXPECT_NEAR(std::remainder(body->camPivot[1]->localEulerAngles().x + 60.0f, 360.0f), 0.0f, 1e-2f);
}

TEST_F(GoatCameraTest, ANewMaxDistanceIsEasedIntoNotJumped) {
  // The idle rope writes 2 every frame; this test is the only writer.
  goat->component<rope::ropethrowscript>()->setEnabled(false);
  camera->maxDistance = 4.0f;
  step(180);
  ASSERT_NEAR(body->cam->localPosition().z, -4.0f, 0.01f);
  camera->maxDistance = 1.8f;
  float z = body->cam->localPosition().z;
  for (int i = 0; i < 5; ++i) {
    step();
    const float expected = z + (-1.8f - z) * (10.0f * kDelta);
    EXPECT_NEAR(body->cam->localPosition().z, expected, 1e-3f) << i;
    z = body->cam->localPosition().z;
  }
  EXPECT_GT(std::fabs(z + 1.8f), 0.3f) << "still on its way in";
  step(120);
  EXPECT_NEAR(body->cam->localPosition().z, -1.8f, 0.01f);
}

TEST_F(GoatCameraTest, TheRigRootStaysAboveTheHips) {
  step(10);
  EXPECT_NEAR(math::distance(body->cameraParent->position(),
                             body->hipsBone()->position() + goat->up() * camera->cameraOffset.y),
              0.0f, 1e-4f);
}

TEST_F(GoatCameraTest, SmallRecoilEasesTheCameraBackToLevel) {
  body->cam->setLocalRotation(math::fromEuler({10.0f, 10.0f, 0.0f}));
  body->recoil = 0.05f;
  step(240);
  EXPECT_LT(math::angle(body->cam->forward(), body->camPivot[1]->forward()), 0.5f);
}

TEST_F(GoatCameraTest, TheShoulderSwitchIsUndoneInTheSameFrameWhileNotAiming) {
  step(60);
  const float x = body->cam->localPosition().x;
  tap(input::kT);
  EXPECT_FLOAT_EQ(camera->cameraOffset.x, camera->originalSide);
  EXPECT_LT(body->cam->localPosition().x, x) << "one frame's step towards the flipped side";
}

TEST_F(GoatCameraTest, TheShoulderKeyDoesNothingWithTheOppositeShoulderBlocked) {
  step(60);
  // A wall just left of the rig, where the opposite-shoulder probe looks.
  auto& wall = rt().createObject("Wall");
  wall.setPosition(body->camPivot[0]->position() - body->cam->right() * 0.6f - body->cam->forward() * 0.5f);
  auto& box = wall.addComponent<physics::BoxShape>();
  box.size = {0.4f, 3.0f, 3.0f};
  box.refresh();
  step();
  ASSERT_TRUE(camera->oppositeSideCollision);
  const bool side = camera->aimIsRightSide;
  const float x = body->cam->localPosition().x;
  tap(input::kT);
  EXPECT_EQ(camera->aimIsRightSide, side);
  EXPECT_GE(body->cam->localPosition().x, x - 1e-3f) << "no step towards the other side";
}

}  // namespace
}  // namespace hw::player::testing
