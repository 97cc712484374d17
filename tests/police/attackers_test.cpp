/*
 * Plays the goat's attackers frame by frame and reads the result from positions, animation states,
 * the goat's life and the captured log. The fixture puts a goat with controller, camera and
 * animated model at the origin and places people along z, so a person's distance is simply its z.
 * Tests add a behaviour to a person, or to a zone that points at one, and let it run for frames of
 * kDelta. A behaviour may already take a step on its first frame, so tests that depend on an exact
 * distance zero its speed or allow for that step.
 */
#include "menus/in_game_ui_script.h"
#include "platform/animation/animation_controller.h"
#include "platform/log/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "police/attack_player_script.h"
#include "police/enemy_attack.h"
#include "police/enemy_run.h"
#include "police/rotate_round.h"
#include "police_test_support.h"
#include "support/held_input.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace hw::police {
namespace {


animation::AnimationController& animated(scene::SceneObject& o, const std::string& controller) {
  auto& anim = o.addComponent<animation::AnimationController>();
  anim.controller = controller;
  anim.rebuild();
  return anim;
}

class AttackerTest : public PoliceFixture {
 protected:
  AttackerTest() {
    log::setConsoleEnabled(false);
    // The log is global, so it is cleared here for countLines() to see only the lines of the
    // present test.
    log::clearCaptured();
    goatObject = &goatAt({0.0f, 0.0f, 0.0f});
    stick = &goatObject->addComponent<player::Controller>();
    camera = &goatObject->addComponent<player::CameraBehaviour>();
    auto& model = rt().createObject("Animator", goatObject);
    goatModel = &animated(model, "goat");
  }

  // A person `distance` in front of the goat along +Z, facing away from it (+Z).
  scene::SceneObject& person(const std::string& tag, float distance) {
    scene::SceneObject& o = rt().createObject("Attacker " + tag);
    o.setTag(tag);
    // A negative distance puts the person behind the goat.
    o.setPosition({0.0f, 0.0f, distance});
    animated(o, "pedestrian");
    return o;
  }
  Rotate_Round& attacker(const std::string& tag, float distance) {
    return person(tag, distance).addComponent<Rotate_Round>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame(kDelta);
  }
  static const std::string& stateOf(const scene::SceneObject& o) {
    return o.component<animation::AnimationController>()->currentState(0);
  }
  static int countLines(const std::string& text) {
    const auto lines = log::capturedLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
  }

  scene::SceneObject* goatObject = nullptr;
  player::Controller* stick = nullptr;
  player::CameraBehaviour* camera = nullptr;
  animation::AnimationController* goatModel = nullptr;
};

struct BandCase {
  float distance;     // metres from the goat
  bool facesGoat;     // turned to face the goat this frame
  bool walks;         // moved forward this frame
  bool strikes;       // took a life
  const char* state;  // its animation state after the frame
};
// GoogleTest prints the row through this when a case fails, instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const BandCase& c) { return os << "distance " << c.distance; }

class AttackerBands : public AttackerTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(AttackerBands, ApproachesKeepsWalkingInTheMiddleAndStrikesInReach) {
  const BandCase& c = GetParam();
  Rotate_Round& a = attacker("2", c.distance);
  scene::SceneObject& self = a.object();
  frame(kDelta);  // start: walks once along its facing (+Z, away from the goat)
  // Only the second frame is measured, so the step at the start does not count.
  const math::Vec3 before = self.position();
  frame(kDelta);
  const math::Vec3 moved = self.position() - before;
  const math::Vec3 toGoat = glm::normalize(goatObject->position() - before);
  if (c.facesGoat) {
    EXPECT_GT(glm::dot(self.forward(), toGoat), 0.999f);
  } else if (!c.strikes) {
    EXPECT_GT(glm::dot(self.forward(), math::kForward), 0.99999f) << "never turned from its first facing";
  }
  EXPECT_NEAR(glm::length(moved), c.walks ? 1.5f * kDelta : 0.0f, 1e-4f);
  // Two frames have run but only one life is gone, because the second falls in the cooldown.
  EXPECT_FLOAT_EQ(goatBody->life, c.strikes ? 99.0f : 100.0f);
  EXPECT_EQ(stateOf(self), c.state);
}

// Beyond 3 the attacker turns and walks to the goat, at 3 it walks on without turning, and under
// 1.5 it stands and strikes. The row for 3 starts one step short, since the first step away from
// the goat brings it up to 3.
INSTANTIATE_TEST_SUITE_P(Distances, AttackerBands,
                         ::testing::Values(BandCase{10.0f, true, true, false, "HumanoidWalk"},
                                           BandCase{3.2f, true, true, false, "HumanoidWalk"},
                                           // 3 after its first step away: exactly 3 walks straight
                                           BandCase{3.0f - 1.5f * kDelta, false, true, false, "HumanoidWalk"},
                                           BandCase{1.5f - 1.5f * kDelta, false, false, true, "attack"},
                                           BandCase{0.5f, false, false, true, "attack"}));

TEST_F(AttackerTest, StrikesAtMostOnceEvery1Point1SecondsAndTwoStrikeIndependently) {
  // One stands on each side of the goat and each has its own cooldown, so a round costs 2 lives:
  // 100, 98, 96. A cooldown shared between them would cost only 1.
  Rotate_Round& one = attacker("2", 0.5f);
  attacker("5", -0.5f);
  frame(kDelta);
  EXPECT_FLOAT_EQ(goatBody->life, 98.0f) << "both strike at once";
  EXPECT_TRUE(one.hey);
  frames(53);  // up to 1.08 s after the strike
  EXPECT_FLOAT_EQ(goatBody->life, 98.0f);
  frames(3);  // the cooldown ends 1.1 s after the strike; both strike again on the next frame
  EXPECT_FLOAT_EQ(goatBody->life, 96.0f);
}

TEST_F(AttackerTest, AGoatWithNoLifeLeftIsStillStruckAtButLosesNothing) {
  goatBody->life = 0.0f;
  Rotate_Round& a = attacker("2", 0.5f);
  frame(kDelta);
  EXPECT_FLOAT_EQ(goatBody->life, 0.0f);
  EXPECT_EQ(stateOf(a.object()), "attack");
  EXPECT_TRUE(a.hey);
  // The second strike falls in these frames, again with nothing to take, and starts the cooldown
  // anew. Thus the life of 10 set afterwards is still whole on the next frame and drops to 9 only
  // when that cooldown is over.
  frames(56);
  EXPECT_FLOAT_EQ(goatBody->life, 0.0f);
  goatBody->life = 10.0f;
  frame(kDelta);
  EXPECT_FLOAT_EQ(goatBody->life, 10.0f) << "the cooldown ran";
  frames(56);
  EXPECT_FLOAT_EQ(goatBody->life, 9.0f);
}

struct ReactCase {
  float x, y;             // the goat's movement input
  bool alreadyAttacking;  // the goat's model is in "attack"
  bool reacts;
};
std::ostream& operator<<(std::ostream& os, const ReactCase& c) {
  return os << "x " << c.x << " y " << c.y << (c.alreadyAttacking ? " attacking" : "");
}

// The stick's axes as the input layer gives them: the goat's controller copies them each frame.
class GoatReaction : public AttackerTest, public ::testing::WithParamInterface<ReactCase> {
 protected:
  // Hides the fixture's stick, which points to the controller: here the name means the held input
  // that the controller reads.
  testing::HeldInput stick{rt().input()};
};

TEST_P(GoatReaction, AStandingGoatFlinchesAndTheCameraLimitFollows) {
  const ReactCase& c = GetParam();
  stick.axis(input::Axis::Horizontal, c.x);
  stick.axis(input::Axis::Vertical, c.y);
  if (c.alreadyAttacking) goatModel->play("attack");
  attacker("2", 0.5f);
  frame(kDelta);
  EXPECT_FLOAT_EQ(camera->maxDistance, c.reacts ? 4.0f : 1.5f);
  EXPECT_EQ(goatModel->currentState(0), c.reacts ? "react" : (c.alreadyAttacking ? "attack" : "Grounded"));
}

// Both axes must be nearer to 0 than 0.1 in either direction: 0.09 with -0.09 still counts as
// standing, while 0.1 or -0.1 on one axis alone does not. The last row stands still but is
// attacking, which also rules the flinch out.
INSTANTIATE_TEST_SUITE_P(Inputs, GoatReaction,
                         ::testing::Values(ReactCase{0.0f, 0.0f, false, true}, ReactCase{0.09f, -0.09f, false, true},
                                           ReactCase{0.1f, 0.0f, false, false}, ReactCase{0.0f, 0.1f, false, false},
                                           ReactCase{-0.1f, 0.0f, false, false}, ReactCase{0.0f, -0.1f, false, false},
                                           ReactCase{0.0f, 0.0f, true, false}));

TEST_F(AttackerTest, AfterTheHudMarksTheGoatDeadAttackersWalkStraightOn) {
  auto& hud = rt().createObject("HUD").addComponent<menus::InGameUIScript>();
  hud.playerbe = goatBody;
  // One unit away is within striking reach, so walking on afterwards shows the flag at work and
  // not the distance.
  Rotate_Round& a = attacker("2", 1.0f);
  frame(kDelta);
  goatBody->life = 0.0f;
  frame(kDelta);  // the HUD sees life 0 and sets its flag
  ASSERT_TRUE(hud.lifedead);
  const math::Vec3 facing = a.object().forward();
  const math::Vec3 before = a.object().position();
  frames(10);
  EXPECT_GT(glm::dot(a.object().forward(), facing), 0.99999f);
  EXPECT_NEAR(glm::distance(a.object().position(), before + facing * (1.5f * kDelta * 10.0f)), 0.0f, 1e-3f);
  EXPECT_TRUE(a.active);
}

struct RunOverCase {
  std::string ownTag;
  std::string vehicleTag;
  bool falls;
  bool destroyed;
  int templateIndex;
};
std::ostream& operator<<(std::ostream& os, const RunOverCase& c) { return os << c.ownTag << " by " << c.vehicleTag; }

class RunOver : public AttackerTest, public ::testing::WithParamInterface<RunOverCase> {};

TEST_P(RunOver, AVehicleLeavesTheRagdollOfTheAttackersTag) {
  const RunOverCase& c = GetParam();
  goatObject->setPosition({0.0f, 0.0f, -100.0f});
  scene::SceneObject& o = person(c.ownTag, 0.0f);
  o.addComponent<physics::CapsuleShape>();
  o.addComponent<physics::PhysicsBody>().setUseGravity(false);
  auto& a = o.addComponent<Rotate_Round>();
  a.Attack_Speed = 0.0f;
  // The order matters: tag 2 takes entry 0 and tag 5 entry 1, and the distinct names tell which
  // was copied.
  a.ragdoll = {scene::ObjectRef(&rt().createTemplate("Ragdoll2")), scene::ObjectRef(&rt().createTemplate("Ragdoll5"))};
  frame(kDelta);
  auto& car = rt().createObject("Vehicle");
  car.setTag(c.vehicleTag);
  // The vehicle appears on top of the attacker instead of driving into it; the overlap is the
  // contact, found during the three frames below.
  car.setPosition(o.position());
  sizedBox(car, {2.0f, 2.0f, 2.0f});
  car.addComponent<physics::PhysicsBody>().setUseGravity(false);
  // The attacker may be destroyed in the next frames, which leaves o dangling; the ObjectRef can
  // still be asked.
  const scene::ObjectRef self(&o);
  frames(3);
  // A destroyed attacker takes its behaviour with it: read the copy only while the object lives.
  scene::SceneObject* copy = self.isNone() ? nullptr : a.ragdollobject.get();
  if (!c.falls) {
    EXPECT_TRUE(o.activeSelf());
    // This relies on findByName seeing only what is in the scene, since the templates carry the
    // same names.
    EXPECT_EQ(rt().findByName("Ragdoll2"), nullptr);
    EXPECT_EQ(rt().findByName("Ragdoll5"), nullptr);
    return;
  }
  // An attacker with tag 5 is gone, so its ragdollobject cannot be read and the copy is looked up
  // by name; one with tag 2 is only switched off and still holds the reference.
  if (c.destroyed) {
    EXPECT_TRUE(self.isNone());
    copy = rt().findByName("Ragdoll5");
  } else {
    ASSERT_FALSE(self.isNone());
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(copy, rt().findByName("Ragdoll2"));
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), c.templateIndex == 0 ? "Ragdoll2" : "Ragdoll5");
}

INSTANTIATE_TEST_SUITE_P(Tags, RunOver,
                         ::testing::Values(RunOverCase{"2", "MovingVehicle", true, false, 0},
                                           RunOverCase{"5", "MovingVehicle", true, true, 1},
                                           RunOverCase{"2", "yellow", true, false, 0},
                                           RunOverCase{"5", "black", true, true, 1},
                                           RunOverCase{"2", "red", true, false, 0},
                                           RunOverCase{"2", "StationaryVehicle", false, false, 0},
                                           RunOverCase{"3", "MovingVehicle", false, false, 0}));

TEST_F(AttackerTest, TouchingTheGoatOnlyMarksVal) {
  scene::SceneObject& o = person("2", 0.0f);
  o.addComponent<physics::CapsuleShape>();
  o.addComponent<physics::PhysicsBody>().setUseGravity(false);
  auto& a = o.addComponent<Rotate_Round>();
  sizedBox(*goatObject, {0.5f, 0.5f, 0.5f});
  goatObject->addComponent<physics::PhysicsBody>().setUseGravity(false);
  frames(2);
  EXPECT_FLOAT_EQ(a.val, 6.0f);
  EXPECT_TRUE(o.activeSelf());
}

TEST_F(AttackerTest, EnemyAttackDriftsWhileFarThenChargesForGoodWithItsWeaponOut) {
  scene::SceneObject& o = person("1", 20.0f);
  auto& bat = rt().createObject("Bat", &o);
  auto& agent = o.addComponent<nav::NavAgent>();
  auto& walker = o.addComponent<StandingWalker>();
  auto& e = o.addComponent<EnemyAttack>();
  e.bat = &bat;
  frame(kDelta);
  EXPECT_FALSE(bat.activeSelf());
  // Far: a lerp of 0.1 x delta toward the goat.
  EXPECT_NEAR(o.position().z, 20.0f * (1.0f - 0.1f * kDelta), 1e-4f);
  // The distance in val is taken before the drift, so it is 20 and not the slightly smaller new
  // one.
  EXPECT_FLOAT_EQ(e.val, 20.0f);
  EXPECT_EQ(stateOf(o), "HumanoidWalk");
  EXPECT_EQ(countLines("hjkhjhkj"), 0);

  o.setPosition({0.0f, 0.0f, 5.0f});
  o.setLocalEulerAngles({0.0f, 180.0f, 0.0f});  // facing the goat
  frame(kDelta);
  EXPECT_TRUE(bat.activeSelf());
  EXPECT_FALSE(agent.enabled());
  EXPECT_FALSE(walker.enabled());
  EXPECT_EQ(stateOf(o), "attack");
  EXPECT_EQ(countLines("hjkhjhkj"), 1);
  EXPECT_NEAR(o.position().z, 5.0f - 1.5f * kDelta, 1e-4f) << "charges toward the goat";

  o.setPosition({0.0f, 0.0f, 30.0f});
  frame(kDelta);
  EXPECT_TRUE(bat.activeSelf()) << "the weapon stays out";
  EXPECT_FALSE(agent.enabled()) << "navigation never resumes";
  EXPECT_EQ(stateOf(o), "HumanoidWalk");
}

TEST_F(AttackerTest, EnemyAttackPushesTheGoatBackWhenItEntersItsVolume) {
  sizedBox(*goatObject, {0.5f, 0.5f, 0.5f});
  auto& goatRb = goatObject->addComponent<physics::PhysicsBody>();
  goatRb.setUseGravity(false);
  goatObject->setPosition({0.0f, 0.0f, -30.0f});
  scene::SceneObject& o = person("1", 0.0f);
  auto& volume = sizedBox(o, {3.0f, 3.0f, 3.0f});
  volume.isTrigger = true;
  volume.refresh();
  o.addComponent<EnemyAttack>().Attack_Speed = 0.0f;
  // The goat spends a frame outside first, so that moving it to the origin counts as entering the
  // volume.
  frame(kDelta);
  goatObject->setPosition({0.0f, 0.0f, 0.0f});
  frames(3);
  EXPECT_EQ(countLines("can addforce"), 1);
  // A force of 20 toward -z acting for one step gives 20 / mass * kDelta; an impulse would leave
  // out kDelta, and a push on each frame would give more.
  EXPECT_NEAR(goatRb.velocity().z, -20.0f / goatRb.mass() * kDelta, 1e-3f);
}

struct RunCase {
  float distance;
  bool moves;
  const char* state;
};
std::ostream& operator<<(std::ostream& os, const RunCase& c) { return os << "distance " << c.distance; }

class Runner : public AttackerTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(Runner, RunsNearWalksFarAndStandsBetween) {
  scene::SceneObject& o = person("4", GetParam().distance);
  o.setLocalEulerAngles({0.0f, 90.0f, 0.0f});  // faces +X, so its steps keep the distance nearly as it is
  auto& r = o.addComponent<EnemyRun>();
  r.run_Speed = 0.0f;  // start's own step leaves the distance exactly as given
  frame(kDelta);
  r.run_Speed = 2.0f;
  const math::Vec3 before = o.position();
  // Played beforehand as a marker: in the middle band no state is set, so Locomotion is still
  // there after the frame.
  o.component<animation::AnimationController>()->play("Locomotion");
  frame(kDelta);
  EXPECT_NEAR(glm::distance(o.position(), before), GetParam().moves ? 2.0f * kDelta : 0.0f, 1e-5f);
  EXPECT_EQ(stateOf(o), GetParam().state);
  EXPECT_FLOAT_EQ(r.val, GetParam().distance);
}

// Both ends of the middle band belong to the outer ones: 5 still runs and 50 already walks, while
// 5.01 and 49.9 stand.
INSTANTIATE_TEST_SUITE_P(Distances, Runner,
                         ::testing::Values(RunCase{2.0f, true, "HumanoidRun"}, RunCase{5.0f, true, "HumanoidRun"},
                                           RunCase{5.01f, false, "Locomotion"}, RunCase{49.9f, false, "Locomotion"},
                                           RunCase{50.0f, true, "HumanoidWalk"}, RunCase{80.0f, true, "HumanoidWalk"}));

TEST_F(AttackerTest, AttackTriggerMakesItsCharacterAttackWhenTheGoatEnters) {
  sizedBox(*goatObject, {0.5f, 0.5f, 0.5f});
  goatObject->addComponent<physics::PhysicsBody>().setUseGravity(false);
  goatObject->setPosition({0.0f, 0.0f, -30.0f});
  scene::SceneObject& fighter = person("1", 10.0f);
  auto& zone = rt().createObject("Zone");
  auto& volume = sizedBox(zone, {3.0f, 3.0f, 3.0f});
  volume.isTrigger = true;
  volume.refresh();
  zone.addComponent<AttackPlayerScript>().aiChar = &fighter;
  // The visitor is inside the zone from the start, so there is a body to notice, and silence shows
  // that its entering is ignored.
  auto& visitor = rt().createObject("Visitor");
  visitor.setPosition({0.5f, 0.0f, 0.0f});
  sizedBox(visitor, {0.2f, 0.2f, 0.2f});
  visitor.addComponent<physics::PhysicsBody>().setUseGravity(false);
  frames(3);
  EXPECT_EQ(countLines("hih"), 0) << "others entering do nothing";
  EXPECT_NE(stateOf(fighter), "attack");
  goatObject->setPosition({0.0f, 0.0f, 0.0f});
  frames(3);
  // One line after three frames inside means the zone answers the entering and not the staying.
  EXPECT_EQ(countLines("hih"), 1);
  EXPECT_EQ(stateOf(fighter), "attack");
}

}  // namespace
}  // namespace hw::police
