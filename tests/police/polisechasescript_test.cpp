/*
 * Plays the police car's chase from the approach to the moment its officer is on foot and
 * shooting. The fixture hangs officer, driver marker and door under the car and hands them to the
 * chase component before the first frame. Distance to the goat picks the car's speed and starts
 * the get-out; from there the officer's animation states pace the sequence, first sliding and
 * opening the door, then the handover to the shooter. Tests follow it through the component's ink
 * and nofollow, the body's constraints and the objects' positions.
 */
#include "police/polisechasescript.h"

#include "platform/animation/animation_controller.h"
#include "platform/physics/physics_body.h"
#include "police/policeshootscript.h"
#include "police_test_support.h"

#include <ostream>

namespace hw::police {
namespace {

// Long enough for everything that must finish during the state: the slide takes 1.2 / 3 = 0.4 s
// and the door 45 / 250 = 0.18 s. A much shorter state would hand the officer over half way.
constexpr float kGetOutLength = 1.0f;  // seconds of the officer's "GetOutCar"
constexpr float kCloseLength = 0.6f;   // seconds of its "CloseDoorCar"

// The officer's controller: sitting until told to get out, then the two door states by the
// controller's own transitions, then walking.
std::vector<animation::AnimationLayer> chaserLayers() {
  animation::AnimationLayer base;
  base.name = "Base";
  base.defaultState = "Sit";
  for (auto [name, length, loop] : {std::tuple{"Sit", 1.0f, true}, std::tuple{"GetOutCar", kGetOutLength, false},
                                    std::tuple{"CloseDoorCar", kCloseLength, false}, std::tuple{"Walk", 1.0f, true}}) {
    animation::AnimationState s;
    s.name = name;
    s.length = length;
    s.loop = loop;
    base.states.push_back(s);
  }
  // With no conditions, both transitions fire on exit time alone. None leaves "Sit", so an officer
  // seen in another state was sent there by the chase component.
  base.transitions.push_back({.from = "GetOutCar", .to = "CloseDoorCar", .conditions = {}, .exitTime = 1.0f});
  base.transitions.push_back({.from = "CloseDoorCar", .to = "Walk", .conditions = {}, .exitTime = 1.0f});
  return {base};
}

class ChaserTest : public PoliceFixture {
 protected:
  // A police car at the origin facing +z with its officer inside, and the goat `distance` ahead.
  void carWithGoatAt(const math::Vec3& goatPosition) {
    goat = &goatAt(goatPosition);
    car = &rt().createObject("PoliceCar");
    car->setTag("policeai");
    body = &car->addComponent<physics::PhysicsBody>();
    // The car has no ground under it; without gravity it stays at y = 0 and its position can be
    // compared exactly.
    body->setUseGravity(false);

    officer = &rt().createObject("Officer", car);
    officer->setTag("police");
    officer->setLocalPosition({0.4f, 0.0f, 0.2f});
    auto& anim = officer->addComponent<animation::AnimationController>();
    anim.layers = chaserLayers();
    // Follows the assignment of the layers, so that the controller is built from them.
    anim.rebuild();
    officer->addComponent<StandingWalker>();
    shooter = &officer->addComponent<policeshootscript>();
    // The handover is seen as this switch turning on. The shooter's start step, which moves the
    // officer by 5, also waits for it.
    shooter->setEnabled(false);

    marker = &rt().createObject("DriverMarker", car);
    marker->setLocalPosition({-0.8f, 0.0f, 0.2f});  // 1.2 from the officer: 0.4 s of sliding
    // Turned away from the officer's own facing, so that the slide has a rotation to match as well
    // as a position.
    marker->setLocalEulerAngles({0.0f, -90.0f, 0.0f});
    door = &rt().createObject("Door", car);
    door->setLocalPosition({-0.9f, 0.6f, 0.3f});

    chaser = &car->addComponent<polisechasescript>();
    chaser->police = officer;
    chaser->driver = marker;
    chaser->door = door;
  }
  // Dereferences without a check, so it may only be used while the officer exists.
  animation::AnimationController& officerAnim() { return *officer->component<animation::AnimationController>(); }
  // The closed door has no local rotation, so this is how far it stands open. The angle has no
  // sign and does not tell which way it swung.
  float doorAngle() const { return math::angle(door->localRotation(), math::kIdentity); }
  void seconds(float s) {
    // Rounds to the nearest frame: 0.3 / 0.02 may come out a hair under 15 in floats, and plain
    // truncation would then lose a frame.
    for (int i = 0, n = static_cast<int>(s / kDelta + 0.5f); i < n; ++i) frame(kDelta);
  }

  scene::SceneObject* goat = nullptr;
  scene::SceneObject* car = nullptr;
  scene::SceneObject* officer = nullptr;
  scene::SceneObject* marker = nullptr;
  scene::SceneObject* door = nullptr;
  physics::PhysicsBody* body = nullptr;
  policeshootscript* shooter = nullptr;
  polisechasescript* chaser = nullptr;
};

struct ChaseCase {
  float distance;  // from the car to the goat, straight ahead
  float advance;   // expected movement in one frame
  int ink;         // whether the get-out started
};
std::ostream& operator<<(std::ostream& os, const ChaseCase& c) { return os << "distance " << c.distance; }

class ChaseBands : public ChaserTest, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(ChaseBands, SpeedAndGetOutByDistance) {
  carWithGoatAt({0.0f, 0.0f, GetParam().distance});
  frame(kDelta);
  EXPECT_NEAR(car->position().z, GetParam().advance, 1e-5f);
  EXPECT_EQ(chaser->ink, GetParam().ink);
  EXPECT_EQ(officerAnim().currentState(), GetParam().ink ? "GetOutCar" : "Sit");
}

// Each limit belongs to the farther band: from 20 up the car does 15 per second, from 10 up 5 per
// second, from 5 up it stands and the officer gets out, and below 5 it only stands. In one frame
// that is 0.3, 0.1 or no movement.
INSTANTIATE_TEST_SUITE_P(Distances, ChaseBands,
                         ::testing::Values(ChaseCase{40.0f, 15.0f * kDelta, 0}, ChaseCase{20.0f, 15.0f * kDelta, 0},
                                           ChaseCase{19.99f, 5.0f * kDelta, 0}, ChaseCase{10.0f, 5.0f * kDelta, 0},
                                           ChaseCase{9.99f, 0.0f, 1}, ChaseCase{5.0f, 0.0f, 1},
                                           ChaseCase{4.99f, 0.0f, 0}, ChaseCase{1.0f, 0.0f, 0}));

TEST_F(ChaserTest, FacesTheGoatWithPitchEveryFrameEvenStanding) {
  // The distance is the root of 9 + 4 + 9, about 4.69. Facing the goat gives a forward y of 2 /
  // 4.69 = 0.43, so the 0.3 below can only be met with pitch.
  carWithGoatAt({3.0f, 2.0f, 3.0f});  // closer than 5: the car stands
  frame(kDelta);
  const math::Vec3 toGoat = glm::normalize(goat->position() - car->position());
  EXPECT_NEAR(glm::dot(car->forward(), toGoat), 1.0f, 1e-5f);
  EXPECT_GT(car->forward().y, 0.3f);
  EXPECT_EQ(car->position(), math::Vec3(0.0f));
  goat->setPosition({-3.0f, 0.0f, -2.0f});
  frame(kDelta);
  EXPECT_NEAR(glm::dot(car->forward(), glm::normalize(goat->position())), 1.0f, 1e-5f);
}

TEST_F(ChaserTest, DrivesUpStopsShortAndTheGetOutFreezesOnlyWorldZ) {
  carWithGoatAt({0.0f, 0.0f, 60.0f});
  // From 60 to 20 takes 40 / 15 = 2.67 s and from 20 to 10 another 2 s, so the car stops after
  // about 4.7 s. The rest lets the get-out begin and set nofollow.
  seconds(6.0f);
  const float d = math::distance(car->position(), goat->position());
  EXPECT_LT(d, polisechasescript::kNearDistance);
  EXPECT_GE(d, polisechasescript::kGetOutDistance);
  EXPECT_EQ(chaser->ink, 1);
  EXPECT_EQ(chaser->nofollow, 1);
  EXPECT_EQ(body->freezePosition(), math::Vec3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(body->freezeRotation(), math::Vec3(0.0f));
}

TEST_F(ChaserTest, OfficerSlidesToTheDriverMarkerWhileTheDoorOpensThenIsHandedOverAtCloseDoorCar) {
  carWithGoatAt({0.0f, 0.0f, 8.0f});
  frame(kDelta);  // get-out starts
  ASSERT_EQ(officerAnim().currentState(), "GetOutCar");
  const float startGap = math::distance(officer->position(), marker->position());
  frame(kDelta);
  // The gap was measured after the first get-out frame, so this is one frame of sliding at 3 per
  // second: 0.06. The door below counts both frames, 10 degrees.
  EXPECT_NEAR(math::distance(officer->position(), marker->position()), startGap - 3.0f * kDelta, 1e-4f);
  EXPECT_NEAR(doorAngle(), 2.0f * 250.0f * kDelta, 0.05f);  // two frames of the door at 250°/s

  // About 0.54 s into the state: both the slide and the door are done, yet "GetOutCar" still plays
  // and the officer must still belong to the car.
  seconds(kGetOutLength * 0.5f);
  EXPECT_NEAR(doorAngle(), 45.0f, 0.05f);  // opened, and no further
  EXPECT_EQ(officer->parent(), car);
  EXPECT_FALSE(shooter->enabled());
  EXPECT_LT(math::distance(officer->position(), marker->position()), 1e-4f);
  EXPECT_NEAR(math::angle(officer->rotation(), marker->rotation()), 0.0f, 0.05f);

  // Sliding is done; the controller moves on to "CloseDoorCar" by itself.
  while (officerAnim().currentState() == "GetOutCar") frame(kDelta);
  ASSERT_EQ(officerAnim().currentState(), "CloseDoorCar");
  const math::Vec3 handedAt = officer->position();
  frame(kDelta);
  EXPECT_TRUE(shooter->enabled());
  EXPECT_EQ(officer->parent(), nullptr);
  EXPECT_LT(doorAngle(), 45.0f);
  // Shooter's own start step moves it 5 along world z; otherwise it kept its world place.
  EXPECT_NEAR(math::distance(officer->position(), handedAt + math::Vec3(0.0f, 0.0f, 5.0f)), 0.0f, 1e-3f);
  // 0.3 s is more than the 0.18 s the door needs to swing back through 45 degrees.
  seconds(kCloseLength * 0.5f);
  EXPECT_NEAR(doorAngle(), 0.0f, 0.05f);
}

TEST_F(ChaserTest, OnceTheOfficerIsOutTheCarNeverChasesAgain) {
  carWithGoatAt({0.0f, 0.0f, 8.0f});
  seconds(kGetOutLength + kCloseLength + 0.2f);
  ASSERT_EQ(chaser->nofollow, 1);
  const math::Vec3 stood = car->position();
  const math::Quat facing = car->rotation();
  // Far inside the fast band: a car still chasing would cover 15 in the second that follows.
  goat->setPosition({0.0f, 0.0f, 200.0f});
  seconds(1.0f);
  EXPECT_EQ(car->position(), stood);
  EXPECT_EQ(car->rotation(), facing);
}

TEST_F(ChaserTest, AGoatCloserThanFiveGetsNoOfficerUntilItStepsBackBetweenFiveAndTen) {
  carWithGoatAt({0.0f, 0.0f, 3.0f});
  seconds(1.0f);
  EXPECT_EQ(chaser->ink, 0);
  EXPECT_EQ(officerAnim().currentState(), "Sit");
  // Seven lies in the get-out band, and one frame is enough: the distance is tested anew each
  // frame, and the second spent too close has not used up the get-out.
  goat->setPosition({0.0f, 0.0f, 7.0f});
  frame(kDelta);
  EXPECT_EQ(chaser->ink, 1);
  EXPECT_EQ(officerAnim().currentState(), "GetOutCar");
}

TEST_F(ChaserTest, SwitchedOffBeforeTheGetOutTheOfficerStaysInside) {
  carWithGoatAt({0.0f, 0.0f, 30.0f});
  frame(kDelta);
  chaser->setEnabled(false);
  // Placed from the car's current position, as it has already driven 0.3. The gap of 7 would start
  // the get-out if the component were on, and 3 s would outlast both door states.
  goat->setPosition(car->position() + math::Vec3(0.0f, 0.0f, 7.0f));
  seconds(3.0f);
  EXPECT_EQ(officer->parent(), car);
  EXPECT_FALSE(shooter->enabled());
  EXPECT_EQ(officerAnim().currentState(), "Sit");
}

TEST_F(ChaserTest, TakenByTheAttackTheCarLosesEveryConstraintEachFrameAlsoAfterTheFreeze) {
  carWithGoatAt({0.0f, 0.0f, 8.0f});
  frame(kDelta);
  ASSERT_EQ(body->freezePosition(), math::Vec3(0.0f, 0.0f, 1.0f));
  chaser->rotate = true;
  frame(kDelta);
  EXPECT_EQ(body->freezePosition(), math::Vec3(0.0f));
  // Put back by hand after the constraints were cleared once, to show that the clearing repeats
  // every frame and covers rotation too.
  body->setFreezeRotation(math::Vec3(1.0f));
  frame(kDelta);
  EXPECT_EQ(body->freezeRotation(), math::Vec3(0.0f));
}

TEST_F(ChaserTest, AnOfficerDestroyedInsideLeavesTheChaseRunning) {
  carWithGoatAt({0.0f, 0.0f, 40.0f});
  // Happens before the first frame, so the chase component never runs with a living officer.
  rt().destroy(officer);
  frame(kDelta);
  EXPECT_NEAR(car->position().z, 15.0f * kDelta, 1e-5f);
  goat->setPosition({0.0f, 0.0f, 7.0f});
  frame(kDelta);
  EXPECT_EQ(chaser->ink, 1);
  EXPECT_EQ(chaser->nofollow, 0);  // no officer ever reports "GetOutCar"
}

}  // namespace
}  // namespace hw::police
