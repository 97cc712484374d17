// People of the city: wandering over the walkable area and falling when run over.
#include "city/ai_character_control.h"
#include "city/walk_area.h"
#include "platform/animation/animation_controller.h"
#include "platform/audio/sound_source.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "rope/ropethrowscript.h"
#include "support/scene_fixture.h"

#include <string>
#include <vector>

namespace hw::city {
namespace {

using scene::SceneObject;

// Gives each test a square walk area, 20 m on a side, and the rope script whose ragdollcreated
// flag a knocked-down person sets. People are added by the tests, since several must change the
// area or the agent before a person first wanders.
class PedestrianTest : public testing::SceneFixture {
 protected:
  PedestrianTest() {
    SceneObject& a = rt().createObject("Walk");
    area = &a.addComponent<WalkArea>();
    // The numbers are the smallest x and z, then the largest x and z; the height is kept apart and
    // becomes the y of every point picked.
    area->rects = {{-10.0f, -10.0f, 10.0f, 10.0f}};
    area->height = 0.15f;
    SceneObject& r = rt().createObject("Rope");
    rope = &r.addComponent<rope::ropethrowscript>();
    frame();
  }

  // A person: a kinematic capsule with an agent, a motor, a voice and the controller.
  AICharacterControl& person(const std::string& tag, math::Vec3 at = {0.0f, 0.15f, 0.0f}) {
    SceneObject& o = rt().createObject("Person " + tag);
    o.setTag(tag);
    o.setPosition(at);
    o.addComponent<physics::PhysicsBody>().setKinematic(true);
    auto& capsule = o.addComponent<physics::CapsuleShape>();
    // Half of the 1.8 m height, so the capsule's lower end is at the object's origin and the
    // person stands on the area.
    capsule.center = {0.0f, 0.9f, 0.0f};
    capsule.radius = 0.3f;
    capsule.height = 1.8f;
    capsule.refresh();
    o.addComponent<nav::NavAgent>().speed = 2.0f;
    o.addComponent<nav::CharacterMotor>();
    o.addComponent<audio::SoundSource>();
    auto& c = o.addComponent<AICharacterControl>();
    c.deathSoundClips = {"hit"};
    // One template for each tag that leaves a copy when run over: 1, 3, 4 and girl. People with
    // other tags fall without one.
    for (const char* t : {"ragdolls/person1", "ragdolls/person3", "ragdolls/person4", "ragdolls/girl"})
      c.ragdoll.push_back(rt().resourceTemplate(t));
    return c;
  }

  WalkArea* area = nullptr;
  rope::ropethrowscript* rope = nullptr;
};

TEST_F(PedestrianTest, APersonAtRestPicksAPointOfTheAreaAndWalksThere) {
  AICharacterControl& c = person("2");
  frame();  // start
  frame();  // the first wander step: at rest, so a destination of the area
  auto* agent = c.agent.get();
  ASSERT_NE(agent, nullptr);
  EXPECT_FALSE(agent->updateRotation);
  EXPECT_TRUE(agent->updatePosition);
  int picked = 0;
  math::Vec3 last = agent->destination();
  const math::Vec3 start = c.object().position();
  // At 50 frames a second this allows 60 s. The first walk is at most about 14 m and the next two
  // about 28 m each, so at 2 m/s three changes of destination need roughly 35 s at worst.
  for (int i = 0; i < 3000 && picked < 3; ++i) {
    frame();
    if (agent->destination() != last) {
      // A new destination only once the person has come to rest at the last one (or at its start).
      EXPECT_TRUE(glm::distance(c.object().position(), last) < 0.2f || i < 2) << i;
      last = agent->destination();
      ++picked;
    }
    const math::Vec3 d = agent->destination();
    EXPECT_GE(d.x, -10.0f);
    EXPECT_LE(d.x, 10.0f);
    EXPECT_FLOAT_EQ(d.y, 0.15f);
  }
  EXPECT_EQ(picked, 3);
  EXPECT_GT(glm::distance(c.object().position(), start), 0.5f);
}

TEST_F(PedestrianTest, AWalkingPersonKeepsItsDestination) {
  AICharacterControl& c = person("2");
  frames(2);
  ASSERT_TRUE(c.agent->setDestination({9.0f, 0.15f, 9.0f}));
  // The goal is 12.7 m away and 30 frames at 2 m/s cover at most 1.2 m, so the person is still
  // well on its way when the destination is compared.
  frames(30);
  EXPECT_EQ(c.agent->destination(), math::Vec3(9.0f, 0.15f, 9.0f));
  EXPECT_GT(c.character->forwardAmount(), 0.0f);
}

TEST_F(PedestrianTest, TheAreasBoundsAreTakenOnceOnTheFirstWander) {
  AICharacterControl& c = person("2");
  // A negative size means that the bounds have not been taken yet.
  EXPECT_LT(c.boundsSize, 0.0f);
  frames(2);
  EXPECT_EQ(c.minBoundsPoint, math::Vec3(-10.0f, 0.15f, -10.0f));
  EXPECT_EQ(c.maxBoundsPoint, math::Vec3(10.0f, 0.15f, 10.0f));
  // The size is the diagonal of the bounds: 20 m by 20 m gives the root of 400 + 400, about 28.28.
  EXPECT_FLOAT_EQ(c.boundsSize, std::sqrt(800.0f));
  area->rects = {{-50.0f, -50.0f, 50.0f, 50.0f}};
  // Bounds taken anew from the larger area would give a size of about 141.4, so an unchanged value
  // shows that the first ones are kept.
  for (int i = 0; i < 5; ++i) c.GetRandomTargetPoint();
  EXPECT_FLOAT_EQ(c.boundsSize, std::sqrt(800.0f));
}

TEST_F(PedestrianTest, ARandomPointOffTheAreaLeavesThePersonWhereItIs) {
  // Two small squares far apart: most draws of the bounds are not within a hundredth of them.
  area->rects = {{-100.0f, -100.0f, -99.0f, -99.0f}, {99.0f, 99.0f, 100.0f, 100.0f}};
  // Made after the area is changed, because a person keeps the bounds of its first wander. It
  // stands away from both squares, so its own position cannot be mistaken for a point on them.
  AICharacterControl& c = person("2", {5.0f, 0.15f, 5.0f});
  frame();
  int stayed = 0, onArea = 0;
  for (int i = 0; i < 200; ++i) {
    const math::Vec3 p = c.GetRandomTargetPoint();
    if (p == c.object().position())
      ++stayed;
    else if (std::abs(std::abs(p.x) - 99.5f) <= 0.5f && std::abs(std::abs(p.z) - 99.5f) <= 0.5f)
      ++onArea;
    else
      ADD_FAILURE() << "a point neither on the area nor the person's own: " << p.x << ", " << p.z;
  }
  // The bounds' diagonal is about 283 m, so a draw counts only within 2.83 m of a square, which is
  // less than one draw in a thousand. Nothing is therefore asked of onArea alone: it may well be
  // 0.
  EXPECT_GT(stayed, 0);
  EXPECT_EQ(stayed + onArea, 200);
}

TEST_F(PedestrianTest, AtTheStoppingDistanceTheMotorGetsNoVelocity) {
  // The area is one point 1 m to the person's right: every destination is that point.
  struct Row {
    float stoppingDistance;
    bool moves;
  };
  float z = 0.0f;
  // The target is exactly 1 m away. A stopping distance of 1.0 already counts as arrived, while
  // 0.5 leaves half a metre to walk.
  for (Row row : {Row{1.0f, false}, Row{0.5f, true}}) {
    SCOPED_TRACE(row.stoppingDistance);
    AICharacterControl& c = person("2", {0.0f, 0.15f, z});
    // A rectangle without extent makes the bounds a single point, so the random draw has one
    // possible result. It must be set before the person's first wander.
    area->rects = {{1.0f, z, 1.0f, z}};
    c.object().component<nav::NavAgent>()->stoppingDistance = row.stoppingDistance;
    frames(3);  // start, the first wander (a destination), the first walking frame
    EXPECT_EQ(c.agent->destination(), math::Vec3(1.0f, 0.15f, z));
    // The person faces +Z and the point lies towards +X, so movement shows up as a turn. The
    // destination is the same kind of point in both rows; only the motor's input differs.
    EXPECT_EQ(c.character->turnAmount() != 0.0f, row.moves);
    // The people of earlier rows stay in the scene, so the next one stands 5 m further on.
    z += 5.0f;
  }
}

TEST_F(PedestrianTest, RunOverByAMovingVehicleOrBike) {
  struct Row {
    const char* person;
    const char* vehicle;
    const char* copy;  // the ragdoll copy's name, or nothing
  };
  const Row rows[] = {
      {"1", "MovingVehicle", "Person1"}, {"3", "yellow", "Person3"}, {"4", "black", "Person4"},
      {"girl", "red", "Girl"},           {"2", "MovingVehicle", ""}, {"5", "yellow", ""},
      {"Human", "MovingVehicle", ""},    {"police", "red", ""},
  };
  float x = -8.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.person) + " by " + row.vehicle);
    // The flag is shared by all rows and the previous one left it set; without the reset the check
    // below would prove nothing.
    rope->ragdollcreated = false;
    AICharacterControl& c = person(row.person, {x, 0.15f, 0.0f});
    x += 2.0f;
    SceneObject& p = c.object();
    auto& anim = p.addComponent<animation::AnimationController>();
    frames(2);
    SceneObject& car = rt().createObject("car");
    car.setTag(row.vehicle);
    scene::Contact hit;
    hit.other = &car;
    // The contact is handed over directly, so the car needs neither a body nor a shape, and only
    // its tag decides the outcome.
    c.contactEnter(hit);
    EXPECT_TRUE(rope->ragdollcreated);
    EXPECT_FALSE(c.enabled());
    EXPECT_FALSE(c.agent->enabled());
    EXPECT_FALSE(c.character->enabled());
    EXPECT_FALSE(anim.enabled());
    EXPECT_TRUE(p.component<physics::PhysicsBody>()->isKinematic());
    EXPECT_TRUE(p.component<physics::CapsuleShape>()->isTrigger);
    const bool copied = row.copy[0] != '\0';
    // With a copy, the person is hidden and the copy plays the sound. Without one, the person
    // stays visible and its own source plays, which is why the two branches below look at
    // different objects.
    EXPECT_EQ(p.activeSelf(), !copied);
    ASSERT_EQ(static_cast<bool>(c.ragdollobject), copied);
    if (copied) {
      EXPECT_EQ(c.ragdollobject->name(), row.copy);
      EXPECT_NEAR(c.ragdollobject->position().y, p.position().y + 1.0f, 1e-4f);
      EXPECT_TRUE(c.ragdollobject->component<audio::SoundSource>()->isPlaying());
    } else {
      EXPECT_TRUE(p.component<audio::SoundSource>()->isPlaying());
    }
    // Once: a second contact makes no second copy.
    SceneObject* first = c.ragdollobject.get();
    // The controller is already disabled, but a direct call still reaches the method, so the
    // method itself has to ignore the repeat. In rows without a copy, both pointers must stay
    // null.
    c.contactEnter(hit);
    EXPECT_EQ(c.ragdollobject.get(), first);
  }
}

TEST_F(PedestrianTest, OtherContactsDoNothing) {
  for (const char* tag : {"StationaryVehicle", "policeai", "Vehicle", "Street", "Player", "1"}) {
    SCOPED_TRACE(tag);
    AICharacterControl& c = person("1");
    frames(2);
    SceneObject& other = rt().createObject("other");
    other.setTag(tag);
    scene::Contact hit;
    hit.other = &other;
    c.contactEnter(hit);
    EXPECT_TRUE(c.enabled());
    EXPECT_TRUE(c.object().activeSelf());
    EXPECT_FALSE(c.ragdollobject);
    EXPECT_FALSE(c.object().component<physics::CapsuleShape>()->isTrigger);
    // Clears the spot, since every row puts its person at the same place.
    rt().destroyNow(&c.object());
  }
}

TEST_F(PedestrianTest, ACarDrivenIntoAPersonKnocksItDownOnce) {
  AICharacterControl& c = person("3", {0.0f, 0.15f, 6.0f});
  SceneObject& car = rt().createObject("car");
  car.setTag("MovingVehicle");
  car.setPosition({0.0f, 0.8f, 0.0f});
  auto& body = car.addComponent<physics::PhysicsBody>();
  body.setMass(800.0f);
  // The scene has no ground, so with gravity on the car would sink while it approaches.
  body.setUseGravity(false);
  auto& box = car.addComponent<physics::BoxShape>();
  box.size = {1.8f, 1.2f, 4.0f};
  box.refresh();
  frame();
  body.setVelocity({0.0f, 0.0f, 10.0f});
  // The car's front starts at z = 2 and the capsule's near side is at 5.7. At 10 m/s the 3.7 m gap
  // closes in about 19 frames, and the rest leave time for a second contact.
  frames(40);
  EXPECT_FALSE(c.object().activeSelf());
  ASSERT_TRUE(c.ragdollobject);
  EXPECT_EQ(c.ragdollobject->name(), "Person3");
  // Counts the bones of the whole scene against those of this copy; a second ragdoll would make
  // the first number larger.
  EXPECT_EQ(rt().findAllByTag("Bone").size(), c.ragdollobject->componentsInChildren<physics::PhysicsBody>().size());
}

// A ragdoll lying alone comes to rest and sleeps, as each of the shipped ones must: one that stays
// awake costs the physics step as much as one tumbling, and the traffic and the rope leave many.
TEST_F(PedestrianTest, EveryShippedRagdollLyingAloneFallsAsleep) {
  SceneObject& ground = rt().createObject("Ground");
  ground.setPosition({0.0f, -0.5f, 0.0f});
  auto& box = ground.addComponent<physics::BoxShape>();
  box.size = {200.0f, 1.0f, 20.0f};
  box.refresh();
  std::vector<SceneObject*> copies;
  const char* names[] = {"ragdolls/person1", "ragdolls/person2", "ragdolls/person3", "ragdolls/person4",
                         "ragdolls/person5", "ragdolls/human",   "ragdolls/girl",    "ragdolls/police"};
  // Eight figures 20 m apart reach from -70 to 70, well inside the ground's 100 m on either side,
  // so each one lies alone.
  float x = -70.0f;
  for (const char* name : names) {
    const SceneObject* t = rt().resourceTemplate(name);
    ASSERT_TRUE(t) << name;
    // The ground's top is at y = 0. The figures start at 1.15, the height at which a person
    // standing at 0.15 leaves its copy, since that is placed 1 m higher.
    copies.push_back(rt().spawn(*t, {x, 1.15f, 0.0f}, math::Quat(1.0f, 0.0f, 0.0f, 0.0f)));
    x += 20.0f;
  }
  frames(600);  // 12 s
  for (size_t i = 0; i < copies.size(); ++i)
    for (const physics::PhysicsBody* b : copies[i]->componentsInChildren<physics::PhysicsBody>())
      EXPECT_TRUE(b->isSleeping()) << names[i] << " " << b->object().name() << " turns at "
                                   << glm::length(b->angularVelocity()) << " rad/s";
}

// The argument works opposite to the method's name: true frees the limbs and turns their shapes
// on, false makes them kinematic and turns the shapes off. The sound source is playing after
// either call.
TEST_F(PedestrianTest, DisableRagdollSwitchesTheLimbsUnderPlayerRoot) {
  AICharacterControl& c = person("2");
  SceneObject& root = rt().createObject("Limbs", &c.object());
  for (const char* n : {"Arm", "Leg"}) {
    SceneObject& limb = rt().createObject(n, &root);
    limb.addComponent<physics::PhysicsBody>();
    limb.addComponent<physics::BoxShape>();
  }
  c.playerRoot = &root;
  frame();
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    c.DisableRagdoll(active);
    for (auto* b : root.componentsInChildren<physics::PhysicsBody>()) EXPECT_EQ(b->isKinematic(), !active);
    for (auto* s : root.componentsInChildren<physics::BoxShape>()) EXPECT_EQ(s->enabled(), active);
    EXPECT_TRUE(c.object().component<audio::SoundSource>()->isPlaying());
  }
}

}  // namespace
}  // namespace hw::city
