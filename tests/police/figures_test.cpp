/*
 * Spawns the game's figures from their resource templates and checks that their animation data
 * fits them, from bones and parameters up to the states the scripts play. Parameterized suites run
 * one check over many figures, each on a freshly spawned object. The later tests follow the
 * officer alone: seated at first, then climbing out through its own states, and at the end under a
 * chase script that drives the same sequence from a car. Time passes only through the frame calls,
 * so states, timers and positions are read between them.
 */
#include "city/ai_character_control.h"
#include "platform/animation/animation_controller.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_body.h"
#include "police/policeshootscript.h"
#include "police/polisechasescript.h"
#include "police_test_support.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace hw::police {
namespace {


// The helpers throw instead of returning null, so a test can use the references they hand out
// without checking them; the exception ends the test as a failure.
class FigureFixture : public PoliceFixture {
 protected:
  // A fatal ASSERT needs a function returning void, so a missing template is recorded with EXPECT,
  // which keeps the loader's message, and the throw then stops the test.
  scene::SceneObject& figure(const std::string& path, scene::SceneObject* parent = nullptr) {
    std::string error;
    scene::SceneObject* t = rt().resourceTemplate(path, &error);
    EXPECT_NE(t, nullptr) << error;
    if (!t) throw std::runtime_error(path + ": " + error);
    // A child is spawned at its parent's position: under the car at z = 7 the officer is given (0,
    // 0, 7) too. Without a parent it starts at the origin.
    scene::SceneObject* o = rt().spawn(*t, parent ? parent->position() : math::Vec3(0.0f), math::kIdentity, parent);
    if (!o) throw std::runtime_error(path + ": not spawned");
    return *o;
  }
  static animation::AnimationController& animOf(scene::SceneObject& o) {
    auto* anim = o.component<animation::AnimationController>();
    if (!anim) throw std::runtime_error(o.name() + " has no AnimationController");
    return *anim;
  }
  // The height is local to the hips' parent, so it follows the pose and not where the figure
  // stands. Without hips the result is -1, far outside the range accepted for standing.
  static float hipsHeight(scene::SceneObject& o) {
    scene::SceneObject* hips = o.runtime().findByName(o.name() + "/Body/Hips");
    return hips ? hips->localPosition().y : -1.0f;
  }
};

struct FigureCase {
  std::string path;
  // The controller name the template must carry; figures of one kind share it.
  std::string controller;
};
std::ostream& operator<<(std::ostream& os, const FigureCase& c) { return os << c.path; }

class FigureBones : public FigureFixture, public ::testing::WithParamInterface<FigureCase> {};

// One frame runs before the errors, bones and parameters are read, so they describe a figure that
// has started.
TEST_P(FigureBones, TheClipsFindEveryBoneOfTheFigure) {
  scene::SceneObject& o = figure(GetParam().path);
  auto& anim = animOf(o);
  EXPECT_EQ(anim.controller, GetParam().controller);
  frame(kDelta);
  EXPECT_EQ(anim.dataError(), "");
  EXPECT_EQ(anim.clipError(), "");
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // names of the bones that were not found.
  EXPECT_EQ(anim.missingBones(), std::vector<std::string>{});
  EXPECT_GE(anim.boneCount(), 7);  // hips, torso, head, two arms, two legs
  EXPECT_TRUE(anim.hasParameter("Forward"));
  EXPECT_TRUE(anim.hasParameter("Turn"));
}

INSTANTIATE_TEST_SUITE_P(Figures, FigureBones,
                         ::testing::Values(FigureCase{"police/officer", "police"},
                                           FigureCase{"police/attacker2", "attacker"},
                                           FigureCase{"police/attacker5", "attacker"},
                                           FigureCase{"city/pedestrian_1", "walker"},
                                           FigureCase{"city/pedestrian_2", "walker"},
                                           FigureCase{"city/pedestrian_3", "walker"},
                                           FigureCase{"city/pedestrian_4", "walker"},
                                           FigureCase{"city/pedestrian_5", "walker"},
                                           FigureCase{"city/pedestrian_girl", "walker"},
                                           FigureCase{"city/pedestrian_human", "walker"}));

// Where `played` and `after` are equal the state has to hold; where they differ the figure must
// leave it without another play call.
struct StateCase {
  std::string path;
  std::string played;  // a state the game's code plays
  std::string after;   // where the figure is 1.2 seconds later with nothing else playing
};
std::ostream& operator<<(std::ostream& os, const StateCase& c) { return os << c.path << " " << c.played; }

class FigureStates : public FigureFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(FigureStates, PlayedStatesExistAndMoveOnByThemselves) {
  scene::SceneObject& o = figure(GetParam().path);
  auto& anim = animOf(o);
  frame(kDelta);
  anim.play(GetParam().played);
  // Read before any further frame: play() has to switch at once, and a state the controller lacks
  // would show here.
  EXPECT_EQ(anim.currentState(0), GetParam().played);
  frames(60, kDelta);
  EXPECT_EQ(anim.currentState(0), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Figures, FigureStates,
                         ::testing::Values(StateCase{"police/officer", "shoot", "Locomotion"},
                                           StateCase{"police/officer", "Sit", "Sit"},
                                           StateCase{"police/attacker2", "attack", "Locomotion"},
                                           StateCase{"police/attacker2", "HumanoidWalk", "HumanoidWalk"},
                                           StateCase{"police/attacker5", "HumanoidRun", "HumanoidRun"},
                                           StateCase{"police/attacker5", "attack", "Locomotion"}));

TEST_F(FigureFixture, TheOfficerRidesSeatedThenClimbsOutClosesTheDoorAndStands) {
  scene::SceneObject& o = figure("police/officer");
  auto& anim = animOf(o);
  frame(kDelta);
  EXPECT_EQ(anim.currentState(0), "Sit");
  const float standing = 0.92f;  // the figure's hip height at rest
  // That puts the seated hips below 0.62.
  EXPECT_LT(hipsHeight(o), standing - 0.3f) << "seated, the hips sink onto the seat";

  anim.play("GetOutCar");
  float inGetOut = 0.0f;
  float inCloseDoor = 0.0f;
  // Only changes are appended, so a state lasting many frames appears once, while a detour or a
  // return to an earlier state would lengthen the list.
  std::vector<std::string> order{"GetOutCar"};
  // The cap of 200 frames, 4 seconds, turns a figure stuck in a state into a failed comparison
  // instead of an endless loop.
  for (int i = 0; i < 200 && anim.currentState(0) != "Locomotion"; ++i) {
    frame(kDelta);
    const std::string& s = anim.currentState(0);
    if (s != order.back()) order.push_back(s);
    // A frame's time goes to the state current after that frame, so the sums are accurate to about
    // one frame.
    if (s == "GetOutCar") inGetOut += kDelta;
    if (s == "CloseDoorCar") inCloseDoor += kDelta;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"GetOutCar", "CloseDoorCar", "Locomotion"}));
  EXPECT_GE(inGetOut, 0.8f) << "a climb-out, not a cut";
  EXPECT_GE(inCloseDoor, 0.5f) << "the chase closes the door and lets the officer go while this lasts";
  frames(25, kDelta);  // past the fade
  // Accepts hips between 0.87 and 0.97. Read during the fade, the height would still be blended
  // with the previous pose.
  EXPECT_NEAR(hipsHeight(o), standing, 0.05f) << "out of the car the officer stands";
}

TEST_F(FigureFixture, TheOfficerRidesWithItsShooterAndNavigationOff) {
  scene::SceneObject& o = figure("police/officer");
  frames(60, kDelta);
  const auto* shooter = o.component<policeshootscript>();
  ASSERT_NE(shooter, nullptr);
  EXPECT_FALSE(shooter->enabled());
  EXPECT_NE(shooter->policeragdoll.get(), nullptr);
  EXPECT_EQ(o.tag(), "police");
  // The shooter keeps shooting only while a pedestrian controller is on the officer; with its
  // agent off that controller cannot walk the officer out of the car it rides in.
  const auto* walker = o.component<city::AICharacterControl>();
  ASSERT_NE(walker, nullptr);
  const auto* agent = o.component<nav::NavAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_FALSE(agent->isActiveAndEnabled());
  // After 60 frames the officer must still be at its spawn point; only the ground plane is
  // compared, so its height is left open.
  EXPECT_FLOAT_EQ(o.position().x, 0.0f);
  EXPECT_FLOAT_EQ(o.position().z, 0.0f);
}

// The officer in a car the chase stops 7 metres from the goat: the chase's get-out runs on
// the officer's own states, and the officer comes out switched on, on its own.
TEST_F(FigureFixture, TheChaseLetsTheOfficerOutThroughItsOwnStates) {
  goatAt({0.0f, 0.0f, 0.0f});
  scene::SceneObject& car = rt().createObject("Car");
  car.setTag("policeai");
  // Seven metres lies between 5 and 10, the range in which the chase stops the car and lets the
  // officer out.
  car.setPosition({0.0f, 0.0f, 7.0f});
  // A kinematic body is not moved by gravity or contacts, so physics cannot change the distance
  // the chase measures.
  car.addComponent<physics::PhysicsBody>().setKinematic(true);
  scene::SceneObject& driver = rt().createObject("Driver", &car);
  // The marker sits to the left of the car; while getting out, the officer turns towards its
  // rotation.
  driver.setLocalPosition({-1.5f, 0.0f, 0.0f});
  scene::SceneObject& door = rt().createObject("Door", &car);
  scene::SceneObject& officer = figure("police/officer", &car);
  auto& chase = car.addComponent<polisechasescript>();
  chase.police = &officer;
  chase.driver = &driver;
  chase.door = &door;
  auto& anim = animOf(officer);
  const auto* shooter = officer.component<policeshootscript>();
  ASSERT_NE(shooter, nullptr);

  // Seeded before the first frame, so the officer must already be in "Sit" as soon as it is
  // spawned.
  std::vector<std::string> order{anim.currentState(0)};
  float widestDoor = 0.0f;
  // 150 frames are 3 seconds, enough for both door states and for the door to swing shut again.
  for (int i = 0; i < 150; ++i) {
    frame(kDelta);
    const std::string& s = anim.currentState(0);
    if (s != order.back()) order.push_back(s);
    // The door is closed again by the end, so its largest angle has to be kept along the way to
    // prove that it opened.
    widestDoor = std::max(widestDoor, math::angle(door.localRotation(), math::kIdentity));
    // "CloseDoorCar" is left out on purpose: the chase releases the officer during that state, so
    // its parent and its shooter may change there.
    if (s == "Sit" || s == "GetOutCar") {
      EXPECT_FALSE(shooter->enabled()) << "frame " << i << ": riding, the officer does not shoot";
      EXPECT_EQ(officer.parent(), &car) << "frame " << i;
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Sit", "GetOutCar", "CloseDoorCar", "Locomotion"}));
  EXPECT_EQ(chase.nofollow, 1);
  EXPECT_TRUE(shooter->enabled());
  // Released from the car, the officer has no parent at all and no longer moves with it.
  EXPECT_EQ(officer.parent(), nullptr);
  EXPECT_GT(widestDoor, 40.0f) << "the door swung open while the officer got out";
  EXPECT_LT(math::angle(door.localRotation(), math::kIdentity), 1.0f) << "and was shut behind it";
}

}  // namespace
}  // namespace hw::police
