/*
 * Steps the officer's shooting component frame by frame beside a bare goat and reads its shots
 * from the goat's life, one point per hit. Most tests go through officerAt, which builds the goat
 * before the officer and returns before any frame has run, so a test can still change either of
 * them ahead of the officer's start step. The last two tests let a vehicle overlap the officer and
 * look at whether a ragdoll copy takes its place.
 */
#include "police/policeshootscript.h"

#include "menus/in_game_ui_script.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "police_test_support.h"

#include <ostream>

namespace hw::police {
namespace {

// 55 frames are 1.1 s: past the shot at 1 s with five frames of slack, and far from the next one
// at 2 s, so a test that runs this long sees a single shot step.
constexpr int kFirstShot = kSecond + 5;  // just after the first shot step at 1 s

class ShooterTest : public PoliceFixture {
 protected:
  // An officer that will stand `distance` in front of the goat once its start step has moved it
  // 5 along world z.
  policeshootscript& officerAt(float distance, bool walks = true) {
    // The start step carries the officer from z = -5 to z = 0, so the goat's z is the gap itself.
    // With 5.0 the sums are exact, and the range limit is tested without rounding.
    goatAt({0.0f, 0.0f, distance});
    officer = &rt().createObject("Officer");
    officer->setTag("police");
    officer->setPosition({0.0f, 0.0f, -5.0f});
    if (walks) officer->addComponent<StandingWalker>();
    return officer->addComponent<policeshootscript>();
  }
  int frameCount(int n) {
    for (int i = 0; i < n; ++i) frame(kDelta);
    return n;
  }

  // Stays null until officerAt, or a test that builds its own officer, sets it.
  scene::SceneObject* officer = nullptr;
};

struct RangeCase {
  float distance;      // metres between goat and officer
  float lifeAfterOne;  // goat life after the first shot step
};
std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << "distance " << c.distance; }

class ShooterRange : public ShooterTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ShooterRange, OneLifePerShotOnlyWithinFive) {
  officerAt(GetParam().distance);
  frameCount(kFirstShot);
  EXPECT_FLOAT_EQ(goatBody->life, GetParam().lifeAfterOne);
}

// The limit is exclusive: 4.99 costs one life and 5.0 costs none. At 0 the two stand on the same
// spot, with no direction between them, and the shot still counts.
INSTANTIATE_TEST_SUITE_P(Distances, ShooterRange,
                         ::testing::Values(RangeCase{0.0f, 99.0f}, RangeCase{4.99f, 99.0f}, RangeCase{5.0f, 100.0f},
                                           RangeCase{5.01f, 100.0f}, RangeCase{30.0f, 100.0f}));

TEST_F(ShooterTest, StartStepsOutFiveAlongWorldZAndSwitchesCollidersAndBody) {
  goatAt({0.0f, 0.0f, 40.0f});
  officer = &rt().createObject("Officer");
  officer->setPosition({2.0f, 0.0f, 1.0f});
  auto& box = officer->addComponent<physics::BoxShape>();
  auto& capsule = officer->addComponent<physics::CapsuleShape>();
  // Each switch begins opposite to what the start step must leave: box on, capsule off, body
  // kinematic. A start step that did nothing would fail all three checks.
  capsule.setEnabled(false);
  auto& body = officer->addComponent<physics::PhysicsBody>();
  body.setKinematic(true);
  // Keeps the officer from falling once the start step makes the body dynamic.
  body.setUseGravity(false);
  auto& shooter = officer->addComponent<policeshootscript>();
  frame(kDelta);
  EXPECT_EQ(shooter.pl.get(), rt().findByName("Player"));
  EXPECT_NEAR(officer->position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(officer->position().z, 6.0f, 1e-3f);
  EXPECT_FALSE(box.enabled());
  EXPECT_TRUE(capsule.enabled());
  EXPECT_FALSE(body.isKinematic());
}

TEST_F(ShooterTest, FacesTheGoatEveryFrameIncludingPitch) {
  officerAt(10.0f);
  frame(kDelta);
  // Up and to the side at 45 degrees: an officer turning only about the vertical axis would reach
  // a dot product of about 0.71, well under the 0.999 asked for.
  rt().findByName("Player")->setPosition({10.0f, 10.0f, 0.0f});
  frame(kDelta);
  const math::Vec3 toGoat = glm::normalize(math::Vec3(10.0f, 10.0f, 0.0f) - officer->position());
  EXPECT_GT(glm::dot(officer->forward(), toGoat), 0.999f);
}

TEST_F(ShooterTest, ShootsOnceASecondAndWallsDoNotStopIt) {
  officerAt(3.0f);
  // A wall between officer and goat: the shot is a distance test, not a cast.
  auto& wall = rt().createObject("Wall");
  wall.setPosition({0.0f, 0.0f, 1.5f});
  sizedBox(wall, {10.0f, 10.0f, 0.2f});
  // 45 frames are 0.9 s. The next ten reach 1.1 s and take in the first shot; 200 more reach 5.1 s
  // and add the shots at 2, 3, 4 and 5 s, so 100 falls to 95.
  frameCount(kSecond - 5);
  EXPECT_FLOAT_EQ(goatBody->life, 100.0f) << "no shot before the first second";
  frameCount(10);
  EXPECT_FLOAT_EQ(goatBody->life, 99.0f);
  frameCount(kSecond * 4);
  EXPECT_FLOAT_EQ(goatBody->life, 95.0f);
}

TEST_F(ShooterTest, ResumesWhenTheGoatComesBackInRange) {
  officerAt(8.0f);
  // 2.1 s: the steps at 1 s and 2 s both find the goat too far away. They must still schedule the
  // next one, since the hit after the move comes from the step at 3 s.
  frameCount(kFirstShot + kSecond);
  EXPECT_FLOAT_EQ(goatBody->life, 100.0f);
  rt().findByName("Player")->setPosition({0.0f, 0.0f, 2.0f});
  frameCount(kSecond);
  EXPECT_FLOAT_EQ(goatBody->life, 99.0f);
}

TEST_F(ShooterTest, HalfALifeLeftIsHitOnceMoreThenTheLoopEnds) {
  officerAt(1.0f);
  // Above zero still counts as alive, so the step takes its whole point and life goes to 0.5 - 1 =
  // -0.5 with no floor at zero.
  goatBody->life = 0.5f;
  frameCount(kFirstShot);
  EXPECT_FLOAT_EQ(goatBody->life, -0.5f);
  EXPECT_FALSE(goatBody->dead) << "a direct subtraction never kills the body";
  frameCount(kSecond);  // this step sees life <= 0 and schedules no other
  EXPECT_FLOAT_EQ(goatBody->life, -0.5f);
  goatBody->life = 50.0f;  // even a goat given life again is not shot: the loop has ended
  frameCount(kSecond * 3);
  EXPECT_FLOAT_EQ(goatBody->life, 50.0f);
}

TEST_F(ShooterTest, WithoutAPedestrianControllerItFiresOnceAndNeverAgain) {
  officerAt(1.0f, /*walks=*/false);
  frameCount(kFirstShot);
  EXPECT_FLOAT_EQ(goatBody->life, 99.0f);
  // A running loop would take three more lives in this time. The first shot needs no controller,
  // but the repeat does.
  frameCount(kSecond * 3);
  EXPECT_FLOAT_EQ(goatBody->life, 99.0f);
}

TEST_F(ShooterTest, NoOfficerShootsAgainOnceTheHudMarksTheGoatDead) {
  officerAt(1.0f);
  auto& hudObject = rt().createObject("HUD");
  auto& hud = hudObject.addComponent<menus::InGameUIScript>();
  hud.playerbe = goatBody;
  frameCount(kFirstShot);
  EXPECT_FLOAT_EQ(goatBody->life, 99.0f);
  // The goat still has 99 lives here, so it is this flag and not its life that ends the loop.
  hud.lifedead = true;
  frameCount(kSecond);  // this step still hits, then schedules nothing
  EXPECT_FLOAT_EQ(goatBody->life, 98.0f);
  frameCount(kSecond * 3);
  EXPECT_FLOAT_EQ(goatBody->life, 98.0f);
}

TEST_F(ShooterTest, AMovingVehicleLeavesARagdollOneUnitHigher) {
  // At 30 the goat is out of shooting range and clear of the car.
  auto& shooter = officerAt(30.0f);
  auto& ragdoll = rt().createTemplate("OfficerRagdoll");
  shooter.policeragdoll = &ragdoll;
  officer->addComponent<physics::CapsuleShape>();
  auto& body = officer->addComponent<physics::PhysicsBody>();
  body.setUseGravity(false);
  // The start step has to run before the car is placed, as it moves the officer by 5 and the car
  // must overlap the place where it ends up.
  frame(kDelta);

  auto& car = rt().createObject("Car");
  car.setTag("MovingVehicle");
  car.setPosition(officer->position());
  sizedBox(car, {2.0f, 2.0f, 2.0f});
  auto& carBody = car.addComponent<physics::PhysicsBody>();
  carBody.setUseGravity(false);
  frameCount(3);

  EXPECT_FALSE(officer->activeSelf());
  // Where the contact pushed it before the hook ran, as it stays now that it is switched off.
  const math::Vec3 at = officer->position();
  const math::Quat facing = officer->rotation();
  scene::SceneObject* copy = shooter.policeragdollobject.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(glm::distance(copy->position(), at + math::Vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-3f);
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_GT(std::abs(glm::dot(copy->rotation(), facing)), 0.999f);
}

TEST_F(ShooterTest, ContactWithAnythingElseLeavesTheOfficerStanding) {
  auto& shooter = officerAt(30.0f);
  shooter.policeragdoll = &rt().createTemplate("OfficerRagdoll");
  officer->addComponent<physics::CapsuleShape>();
  officer->addComponent<physics::PhysicsBody>().setUseGravity(false);
  frame(kDelta);
  auto& parked = rt().createObject("Parked");
  // The setup matches the test above except for this tag, so the tag alone decides whether contact
  // replaces the officer.
  parked.setTag("StationaryVehicle");
  parked.setPosition(officer->position());
  sizedBox(parked, {2.0f, 2.0f, 2.0f});
  parked.addComponent<physics::PhysicsBody>().setUseGravity(false);
  frameCount(3);
  EXPECT_TRUE(officer->activeSelf());
  EXPECT_EQ(shooter.policeragdollobject.get(), nullptr);
}

}  // namespace
}  // namespace hw::police
