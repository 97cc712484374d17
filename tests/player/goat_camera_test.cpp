// The over-the-shoulder camera on the Gameplay goat: look axes, tilt clamp, zoom easing, shake.
#include "goat_fixture.h"

#include "platform/graphics/camera_settings.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_world.h"
#include "rope/ropethrowscript.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace hw::player::testing {
namespace {

// Drives the camera through the look axes, the camera script's fields or objects placed in the
// scene, steps whole frames, then compares the script's angles and offsets with the transforms of
// the rig. The early tests read one rule each from frame to frame; the parameterised suite holds a
// tilt and waits for the zoom to arrive. The last fixture judges the picture itself, using view
// angles and ray casts from the camera to named parts of the goat. Every test here starts one
// frame in, so the rig has already been updated once when measuring begins.
class GoatCameraTest : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // step would go on with null parts.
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
  // The two angles may differ by whole turns, so remainder folds the difference into -180 to 180:
  // 359.995 against 0 counts as -0.005.
  EXPECT_NEAR(std::remainder(body->camPivot[0]->localEulerAngles().y - camera->camAngleX, 360.0f), 0.0f, 1e-2f);
}

TEST_F(GoatCameraTest, TiltIsHeldBetweenMinusSixtyAndTheEasedDownClamp) {
  in.axis(input::Axis::MouseY, -5.0f);  // look down hard
  float lastClamp = camera->downClamp;
  for (int i = 0; i < 90; ++i) {
    step();
    // The clamp itself moves during the step, so the tilt is compared with the value left by the
    // same frame, not with the one before.
    EXPECT_LE(camera->camAngleZ, camera->downClamp + 1e-4f) << i;
    EXPECT_GE(camera->downClamp, lastClamp) << "the clamp opens up towards 89";
    lastClamp = camera->downClamp;
  }
  EXPECT_GT(camera->downClamp, 85.0f);
  EXPECT_LT(camera->downClamp, 89.0f);
  in.axis(input::Axis::MouseY, 50.0f);  // look up hard
  step(5);
  EXPECT_FLOAT_EQ(camera->camAngleZ, -60.0f);
  // The Euler angle may be reported as 300 instead of -60; 300 + 60 = 360, which remainder turns
  // into 0.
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
    // Each frame closes 10/60, a sixth, of the remaining gap. From -4 the first step goes to about
    // -3.63, and after five frames about 0.88 of the 2.2 gap is left, which is why the check below
    // can ask for more than 0.3.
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
  // Starts the camera off its pivot's direction in both pitch and yaw, so the test shows that both
  // are eased out over the four seconds.
  body->cam->setLocalRotation(math::fromEuler({10.0f, 10.0f, 0.0f}));
  body->recoil = 0.05f;
  step(240);
  EXPECT_LT(math::angle(body->cam->forward(), body->camPivot[1]->forward()), 0.5f);
}

TEST_F(GoatCameraTest, TheShoulderSwitchIsUndoneInTheSameFrameWhileNotAiming) {
  step(60);
  const float x = body->cam->localPosition().x;
  // tap() returns after the pressed frame, before any frame with the key up, so the checks below
  // see exactly what that one frame did. The offset is already back at its original side, yet the
  // camera has moved: the flipped offset was in use for one easing step.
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
  // The probe has to find the wall in a frame before the key is pressed; the ASSERT makes sure the
  // rest of the test really runs with that shoulder blocked.
  step();
  ASSERT_TRUE(camera->oppositeSideCollision);
  const bool side = camera->aimIsRightSide;
  const float x = body->cam->localPosition().x;
  tap(input::kT);
  EXPECT_EQ(camera->aimIsRightSide, side);
  EXPECT_GE(body->cam->localPosition().x, x - 1e-3f) << "no step towards the other side";
}


// Looking up, the probes start inside or pass through the goat's own capsule; that is no
// obstruction, so every zoom still takes effect.
struct LookUpCase {
  float tilt;      // degrees, negative looks up
  float zoom;      // maxDistance, metres
  bool idleRope;   // the idle rope writes 2 every frame; otherwise the test is the only writer
};
// Lets GoogleTest print a failing case readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const LookUpCase& c) { return os << "tilt " << c.tilt << " zoom " << c.zoom; }

class GoatCameraLookingUp : public GoatCameraTest, public ::testing::WithParamInterface<LookUpCase> {};

TEST_P(GoatCameraLookingUp, ReachesItsZoom) {
  const LookUpCase& c = GetParam();
  goat->component<rope::ropethrowscript>()->setEnabled(c.idleRope);
  settle();
  for (int i = 0; i < 180; ++i) {
    // Written before every step, so each frame starts from the case's tilt whatever the previous
    // one left there.
    camera->camAngleZ = c.tilt;
    if (!c.idleRope) camera->maxDistance = c.zoom;
    step();
  }
  // In the idle rope case nothing in the test sets the zoom, so this proves that the rope's own
  // value is the one being measured.
  ASSERT_FLOAT_EQ(camera->maxDistance, c.zoom);
  EXPECT_NEAR(body->cam->localPosition().z, -c.zoom, 0.02f) << "the goat's own colliders held the camera";
}

// A row with the idle rope must keep a zoom of 2, the value the rope writes, or the ASSERT on
// maxDistance fails.
INSTANTIATE_TEST_SUITE_P(Tilts, GoatCameraLookingUp,
                         ::testing::Values(LookUpCase{-45.0f, 2.0f, true}, LookUpCase{-45.0f, 1.8f, false},
                                           LookUpCase{-60.0f, 1.2f, false}, LookUpCase{-50.0f, 1.5f, false}));

// Angles of a world point off the camera's centre line, degrees: (sideways, up).
math::Vec2 viewAngles(const scene::SceneObject& cam, const math::Vec3& p) {
  // In camera axes z runs ahead, x sideways and y up. A point 1 aside and 1 ahead gives 45
  // degrees; atan2 keeps the sign of z, so a point straight behind gives 180 and not 0.
  const math::Vec3 local = cam.inverseTransformDirection(p - cam.position());
  return {glm::degrees(std::atan2(local.x, local.z)), glm::degrees(std::atan2(local.y, local.z))};
}

class GoatInView : public GoatCameraTest {
 protected:
  // Half of 60 degrees upright becomes atan(tan 30 × 4/3), about 37.6 degrees sideways, so 35
  // leaves a small margin.
  static constexpr float kSideLimit = 35.0f;  // degrees: inside a 4:3 window's half width at 60 degrees
  // Close in, the hooves under the camera may leave the bottom edge; the goat's body may not.
  const std::vector<const char*> bodyOfTheGoat = {"Player/Animator/Head", "Player/Animator/Head/HornLeft",
                                                  "Player/Animator/Body", "Player/Animator/Tail"};
  const std::vector<const char*> wholeGoat = {"Player/Animator/Head",
                                              "Player/Animator/Head/HornLeft",
                                              "Player/Animator/Body",
                                              "Player/Animator/Tail",
                                              "Player/Animator/LegFrontLeft/KneeFrontLeft/HoofFrontLeft",
                                              "Player/Animator/LegBackLeft/KneeBackLeft/HoofBackLeft",
                                              "Player/Animator/LegBackRight/KneeBackRight/HoofBackRight"};

  /// Each part inside the view, with nothing but the goat between it and the camera.
  void expectInView(const std::vector<const char*>& parts, const std::string& when) {
    const auto* settings = body->cam->component<graphics::CameraSettings>();
    // This ASSERT leaves only the helper; the calling test carries on with its next line.
    ASSERT_NE(settings, nullptr);
    // One degree is kept back from the edge: a field of view of 60 would give a limit of 29.
    const float upLimit = settings->fieldOfView * 0.5f - 1.0f;
    const auto* world = rt().service<physics::PhysicsWorld>();
    for (const char* path : parts) {
      scene::SceneObject* part = rt().findByName(path);
      ASSERT_NE(part, nullptr) << path;
      const math::Vec3 p = part->position();
      const math::Vec2 a = viewAngles(*body->cam, p);
      EXPECT_LT(std::fabs(a.x), kSideLimit) << when << ": " << path << " off the side";
      EXPECT_LT(std::fabs(a.y), upLimit) << when << ": " << path << " off the top or bottom";
      EXPECT_GT(body->cam->inverseTransformDirection(p - body->cam->position()).z, 0.3f) << when << ": " << path;
      const math::Vec3 to = p - body->cam->position();
      // The ray stops 0.05 short of the part's centre, so whatever lies at the centre or beyond it
      // does not count as hiding it.
      for (const auto& h : world->rayCastAll(body->cam->position(), to, glm::length(to) - 0.05f)) {
        const scene::SceneObject* o = h.colliderObject();
        // A hit without an object fails too, and the message then shows "?" for its path.
        EXPECT_TRUE(o == goat || (o && o->isDescendantOf(goat)))
            << when << ": " << (o ? o->path() : "?") << " hides " << path;
      }
    }
  }
};

TEST_F(GoatInView, AtRestTheWholeGoatIsSeenFromBehindAndAbove) {
  settle();
  step(120);
  expectInView(wholeGoat, "at rest");
  const math::Vec3 toGoat = rt().findByName("Player/Animator/Body")->position() - body->cam->position();
  EXPECT_GT(glm::dot(toGoat, goat->forward()), 1.5f) << "behind the goat";
  EXPECT_LT(toGoat.y, -0.5f) << "above its back";
}

TEST_F(GoatInView, TheCameraComesInFrontOfAWallBehindTheGoat) {
  settle();
  step(120);
  // A wall across the view between the goat and the camera, as a ledge or a building is.
  const math::Vec3 pivot = body->camPivot[0]->position();
  math::Vec3 back = -body->cam->forward();
  // Flattening the direction keeps the wall upright and makes its 2.2 a horizontal distance from
  // the pivot.
  back.y = 0.0f;
  back = glm::normalize(back);
  auto& wall = rt().createObject("Wall");
  wall.setPosition(pivot + back * 2.2f);
  wall.setRotation(math::lookRotation(back));
  auto& box = wall.addComponent<physics::BoxShape>();
  box.size = {6.0f, 6.0f, 0.3f};
  box.refresh();
  step(20);
  expectInView(bodyOfTheGoat, "a third of a second after the wall");
  // The wall is 0.3 thick and centred 2.2 behind the pivot, so its near face is at 2.05 and the
  // camera has to stay short of that.
  EXPECT_LT(glm::dot(body->cam->position() - pivot, back), 2.2f - 0.15f) << "in front of the wall";
  rt().destroyNow(&wall);
  step(180);
  EXPECT_GT(math::distance(body->cam->position(), pivot), 2.8f) << "back out once the view clears";
  expectInView(wholeGoat, "after the wall");
}

}  // namespace
}  // namespace hw::player::testing
