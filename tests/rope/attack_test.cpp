// The goat's attack on the 2 key: what the attack ray takes and pays by tag, the super carry,
// the knock-down of people and officers into ragdoll copies, and the chain of delayed calls.
#include "city/ai_vehicle.h"
#include "city/bike_components.h"
#include "city/bike_control.h"
#include "city/car_components.h"
#include "common/saved_keys.h"
#include "platform/animation/animation_controller.h"
#include "platform/audio/sound_source.h"
#include "platform/graphics/line_shape.h"
#include "platform/input/key_codes.h"
#include "platform/store/settings_store.h"
#include "player/camera_behaviour.h"
#include "police/polisechasescript.h"
#include "rope/ropethrowscript.h"
#include "support/world.h"

#include <ostream>
#include <utility>

namespace hw::rope {
namespace {

using scene::SceneObject;

constexpr float kStep = 0.02f;  // seconds: one physics step per frame

// The play scene's goat, held still, its camera left where the scene puts it. The attack ray
// runs along the attack point's backward axis; the point is turned about so that axis looks
// ahead of the goat (+Z), and the goat's animator is the controller the attack plays on.
class AttackTest : public testing::WorldFixture {
 protected:
  AttackTest() {
    goat({"RatingPrompt"});
    rig_.rb->setKinematic(true);
    rig_.camera->setEnabled(false);
    rope = rig_.goat->component<ropethrowscript>();
    rt().findByName("Player/AttackPoint")->setLocalEulerAngles({0.0f, 180.0f, 0.0f});
    animator = rt().findByName("Player/Animator")->component<animation::AnimationController>();
    rope->plani = animator;
    frame(kStep);  // start
  }

  store::SettingsStore& store() { return rt().store(); }
  graphics::LineShape& line() { return *rig_.ropeOrigin->component<graphics::LineShape>(); }
  int coins() { return store().getInt(common::kGameCoins); }
  float crime() { return store().getFloat(common::kCrimeRate); }
  SceneObject* neck() { return rope->neck.get(); }

  // A person of the play scene standing `z` metres ahead, on a kinematic body as the city's are.
  SceneObject& person(std::string tag, float z) {
    SceneObject& p = pedestrian(std::move(tag), {0.0f, 0.0f, z});
    p.addComponent<physics::PhysicsBody>().setKinematic(true);
    return p;
  }

  // A traffic car or bike whose rear is `z` metres ahead, with its traffic driver and its seat,
  // occupied unless `empty`; a bike has its drive and a model whose part at child path 0, 2, 8
  // the knock-down hides.
  SceneObject& vehicle(const std::string& tag, float z, bool empty = false) {
    SceneObject& v = car(tag, {0.0f, 0.7f, z + 2.1f});
    v.addComponent<city::AIVehicle>();
    if (isBike(tag)) {
      SceneObject& model = rt().createObject("Model", &v);
      for (const char* n : {"Frame", "Fork", "Parts"}) rt().createObject(n, &model);
      for (int i = 0; i <= 8; ++i) rt().createObject("Part " + std::to_string(i), model.child(2));
      v.addComponent<city::BikeControl>();
      v.addComponent<city::BikeComponents>().driver = empty ? nullptr : &rt().createObject("driver", &v);
    } else {
      v.addComponent<city::CarComponents>().driver = empty ? nullptr : &rt().createObject("driver", &v);
      if (tag == "policeai") v.addComponent<police::polisechasescript>();
    }
    return v;
  }
  static bool isBike(const std::string& tag) { return tag == "yellow" || tag == "red" || tag == "black"; }

  // Holds 2 for `n` frames, then lets go.
  void attackFor(int n) {
    hold(input::k2);
    frames(n, kStep);
    release(input::k2);
  }

  ropethrowscript* rope = nullptr;
  animation::AnimationController* animator = nullptr;
};

struct AttackCase {
  const char* tag;
  bool empty;             // no driver or rider
  int coins;              // paid once over the whole attack
  const char* riderCopy;  // root name of the rider's ragdoll copy, or nothing
  friend void PrintTo(const AttackCase& c, std::ostream* os) {
    *os << c.tag << (c.empty ? " without driver" : " with driver") << " pays " << c.coins;
  }
};

class AttackVehicleTest : public AttackTest, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(AttackVehicleTest, HoldingTwoOnAVehicleTakesItsDriverAndPaysOnce) {
  const AttackCase& c = GetParam();
  SceneObject& v = vehicle(c.tag, 2.0f, c.empty);
  SceneObject* driver = v.findChild("driver");
  const bool bike = isBike(c.tag);
  line().visible = true;  // the rope was out: the attack lets it go
  store().setInt(common::kGameCoins, 100);
  attackFor(1);
  EXPECT_EQ(animator->currentState(), "attack");
  EXPECT_FALSE(line().visible);
  EXPECT_EQ(rope->superrays.object(), &v);
  EXPECT_TRUE(rope->superhit);
  EXPECT_EQ(rope->pulledObject.get(), &v);
  EXPECT_TRUE(rope->objecthit);
  EXPECT_FLOAT_EQ(v.component<city::AIVehicle>()->forwardSpeed, 0.0f);
  if (driver) {
    EXPECT_FALSE(driver->activeSelf());
  }
  if (bike) {
    auto* seat = v.component<city::BikeComponents>();
    EXPECT_FALSE(seat->driver);
    EXPECT_EQ(seat->driving, c.empty);  // an empty seat is left as it was
    EXPECT_TRUE(v.component<city::AIVehicle>()->pull);
    EXPECT_EQ(rope->die[0]->isPlaying(), !c.empty);
    // The knock-down hides the bike's part at child path 0, 2, 8.
    EXPECT_FALSE(v.childAtPath({0, 2, 8})->activeSelf());
    EXPECT_TRUE(v.childAtPath({0, 2, 7})->activeSelf());
  } else {
    EXPECT_FALSE(v.component<city::CarComponents>()->driver);
  }
  if (auto* chaser = v.component<police::polisechasescript>()) {
    EXPECT_FALSE(chaser->enabled());
    EXPECT_TRUE(chaser->rotate);
  }
  SceneObject* copy = rope->ragdollobject.get();
  EXPECT_EQ(copy ? copy->name() : "", c.riderCopy);
  if (copy) {
    ASSERT_NE(rope->rgdobject.get(), nullptr);
    EXPECT_EQ(rope->rgdobject->name(), "Hips");
  }

  attackFor(30);  // held on: the ray keeps finding it
  EXPECT_EQ(coins(), 100 + c.coins);
  EXPECT_FLOAT_EQ(crime(), 0.0f);  // the attack books no kill
  int spawned = 0;
  for (const auto& e : recorder().where("object_spawned")) spawned += e["object"] == c.riderCopy;
  EXPECT_EQ(spawned, copy ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, AttackVehicleTest,
    ::testing::Values(AttackCase{"MovingVehicle", false, 35, ""}, AttackCase{"MovingVehicle", true, 0, ""},
                      AttackCase{"policeai", false, 35, ""}, AttackCase{"policeai", true, 0, ""},
                      AttackCase{"yellow", false, 20, "Person3"}, AttackCase{"red", false, 20, "Person4"},
                      AttackCase{"black", false, 20, "Person5"}, AttackCase{"black", true, 0, ""}),
    [](const auto& info) { return std::string(info.param.tag) + (info.param.empty ? "_empty" : "_driven"); });

// The game's coins are a saved 32-bit integer: a payment past its end stays at the end.
TEST_F(AttackTest, APaymentPastTheCoinRangeStaysAtItsEnd) {
  vehicle("MovingVehicle", 2.0f, false);
  store().setInt(common::kGameCoins, std::numeric_limits<std::int32_t>::max() - 10);
  attackFor(30);
  EXPECT_EQ(coins(), std::numeric_limits<std::int32_t>::max());
}

// The shipped bikes carry the part the knock-down hides: their windscreen breaks off, the rest
// of the body work stays.
class ShippedBikeKnockDown : public AttackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedBikeKnockDown, TheAttackBreaksOffTheWindscreen) {
  std::string error;
  SceneObject* t = rt().resourceTemplate(GetParam(), &error);
  ASSERT_NE(t, nullptr) << error;
  SceneObject* bike = rt().spawn(*t, {0.0f, 0.6f, 3.2f}, math::kIdentity);
  ASSERT_NE(bike, nullptr);
  SceneObject* windscreen = rt().findByName(bike->name() + "/Model/Trim/Windscreen");
  ASSERT_NE(windscreen, nullptr) << GetParam() << " has no windscreen";
  ASSERT_TRUE(windscreen->activeInHierarchy());
  frame(kStep);
  attackFor(1);
  ASSERT_EQ(rope->superrays.object(), bike) << "the attack ray missed the bike";
  EXPECT_FALSE(windscreen->activeSelf());
  EXPECT_TRUE(rt().findByName(bike->name() + "/Model/Trim/Headlamp")->activeSelf());
  EXPECT_TRUE(rt().findByName(bike->name() + "/Model/Tank")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Bikes, ShippedBikeKnockDown,
                         ::testing::Values("city/bike_black", "city/bike_red", "city/bike_yellow"),
                         [](const auto& info) { return std::string(info.param).substr(10); });

// The goat's own object, a bone and the street are never taken, nor a thing without a body of
// its own; each still lets the rope go. A miss leaves the rope out.
TEST_F(AttackTest, WhatTheAttackRayDoesNotTake) {
  struct Row {
    const char* name;
    const char* tag;
    bool body;
    bool taken;
    bool released;
  };
  const Row rows[] = {
      {"Player", "Untagged", true, false, true}, {"Limb", "Bone", true, false, true},
      {"Road", "Street", true, false, true},     {"Crate", "Untagged", false, false, true},
      {"Crate", "Untagged", true, true, true},   {"", "", false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " tagged " + r.tag);
    SceneObject* o = nullptr;
    if (r.name[0] != '\0') {
      o = &box(r.name, r.tag, {0.0f, 1.0f, 2.5f}, {1.0f, 1.0f, 0.2f});
      if (r.body) o->addComponent<physics::PhysicsBody>().setKinematic(true);
    }
    frame(kStep);
    line().visible = true;
    rope->pulledObject = nullptr;
    rope->objecthit = false;
    const size_t supersBefore = recorder().delayedCalls("supers").size();
    attackFor(1);
    EXPECT_EQ(rope->superhit, o != nullptr);
    EXPECT_EQ(rope->superrays.object(), o);
    EXPECT_EQ(rope->pulledObject.get() == o && o, r.taken);
    EXPECT_EQ(rope->objecthit, r.taken);
    EXPECT_EQ(line().visible, !r.released);
    if (o) rt().destroyNow(o);
    frames(200, kStep);  // the delayed calls of a taken crate run out
    EXPECT_EQ(recorder().delayedCalls("supers").size() - supersBefore, r.taken ? 1u : 0u);
  }
}

struct KnockCase {
  const char* tag;
  const char* copyRoot;
  int coins;
  int sound;
  bool facesGoat;
  float neckUp;       // the copy's neck carry
  float neckForward;
  float spin;         // degrees
  bool pushed;        // "Human": the hips are pushed instead
  friend void PrintTo(const KnockCase& c, std::ostream* os) { *os << c.tag << " -> " << c.copyRoot; }
};

class KnockDownTest : public AttackTest, public ::testing::WithParamInterface<KnockCase> {};

// The person facing away from the goat, taken by the attack ray: the same frame it is turned a
// little towards the goat (not an officer), replaced by its ragdoll copy, paid for with one
// kill, and the copy is thrown along the neck and spun, or, for "Human", its hips are pushed.
TEST_P(KnockDownTest, ThePersonBecomesAThrownCopyPaidOnce) {
  const KnockCase& c = GetParam();
  SceneObject& p = person(c.tag, 2.5f);
  // A second one behind it, taken by the ray once the first is gone, while the guard holds.
  SceneObject& next = person(c.tag, 3.2f);
  frame(kStep);
  const scene::ObjectRef knocked = &p;
  const math::Vec3 at = p.position();
  const math::Quat facing = p.rotation();
  attackFor(1);

  SceneObject* copy = rope->hitObject.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), c.copyRoot);
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_FALSE(knocked) << "destroyed";
  for (int i = 0; i < static_cast<int>(rope->die.size()); ++i)
    EXPECT_EQ(rope->die[i]->isPlaying(), i == c.sound) << "hit sound " << i;
  EXPECT_EQ(coins(), c.coins);
  EXPECT_FLOAT_EQ(crime(), 0.05f);

  const math::Quat turned = c.facesGoat
                                ? math::slerp(facing, math::lookRotation(rig_.goat->position() - at), kStep * 0.1f)
                                : facing;
  const math::Vec3 spawnedAt = at + math::Vec3(0.0f, 1.0f, 0.0f);
  if (c.pushed) {
    EXPECT_LT(glm::distance(copy->position(), spawnedAt), 1e-4f) << "not carried by the neck";
    EXPECT_LT(math::angle(copy->rotation(), turned), 0.05f) << "turned, not spun";
    SceneObject* hips = copy->childAtPath({2, 0});
    ASSERT_NE(hips, nullptr);
    const math::Vec3 forward = hips->forward();
    frame(kStep);  // the push acts over the next physics step
    EXPECT_GT(glm::dot(hips->component<physics::PhysicsBody>()->velocity(), forward), 1.0f);
  } else {
    const math::Vec3 carried = spawnedAt + neck()->up() * c.neckUp + neck()->forward() * c.neckForward;
    EXPECT_LT(glm::distance(copy->position(), carried), 1e-4f);
    const math::Quat spun = turned * math::fromEuler(math::Vec3(turned.x, turned.y, turned.z) + c.spin);
    EXPECT_LT(math::angle(copy->rotation(), spun), 0.05f);
  }

  // Held on, the ray takes the second person; until the knock-down ends it is not copied.
  attackFor(60);
  EXPECT_TRUE(next.activeSelf());
  EXPECT_EQ(rope->pulledObject.get(), &next);
  EXPECT_EQ(coins(), c.coins);
  EXPECT_FLOAT_EQ(crime(), 0.05f);
  int copies = 0;
  for (const auto& e : recorder().where("object_spawned")) copies += e["object"] == c.copyRoot;
  EXPECT_EQ(copies, 1);
}

INSTANTIATE_TEST_SUITE_P(
    People, KnockDownTest,
    ::testing::Values(KnockCase{"1", "Person1", 15, 0, true, 0.11f, 0.251f, 10.0f, false},
                      KnockCase{"2", "Person2", 15, 0, true, 0.13f, 0.251f, 8.0f, false},
                      KnockCase{"3", "Person3", 15, 0, true, 0.11f, 0.251f, 10.0f, false},
                      KnockCase{"4", "Person4", 15, 0, true, 0.11f, 0.251f, 10.0f, false},
                      KnockCase{"5", "Person5", 15, 0, true, 0.11f, 0.251f, 10.0f, false},
                      KnockCase{"girl", "Girl", 15, 1, true, 0.11f, 0.251f, 10.0f, false},
                      KnockCase{"Human", "Human", 15, 0, true, 0.0f, 0.0f, 0.0f, true},
                      KnockCase{"police", "Police", 20, 0, false, 0.11f, 0.251f, 10.0f, false}),
    [](const auto& info) { return std::string("tag_") + info.param.tag; });

// An officer turned towards the goat would leave its copy spawned with a turned rotation.
TEST_F(AttackTest, TheOfficerIsNotTurnedBeforeItsCopy) {
  SceneObject& p = person("police", 2.5f);
  frame(kStep);
  const math::Quat facing = p.rotation();
  rope->policeragdollcreated = false;  // the guard holds: the phase only turns what it took
  attackFor(1);
  EXPECT_EQ(rope->pulledObject.get(), &p);
  EXPECT_LT(math::angle(p.rotation(), facing), 1e-6f);
  SceneObject& walker = person("3", 4.0f);
  rt().destroyNow(&p);
  rope->ragdollcreated = false;
  attackFor(1);
  ASSERT_EQ(rope->pulledObject.get(), &walker);
  EXPECT_GT(math::angle(walker.rotation(), facing), 0.1f);
}

// One press on a person: the copy is made at once, the super carry sweeps it from 0.15 s to
// 2.2 s, the knock-down ends 2 s after its only frame and the guard is set again.
TEST_F(AttackTest, OnePressCarriesTheCopyFromAFifteenthOfASecondToTwoPointTwo) {
  person("3", 2.5f);
  frame(kStep);
  attackFor(1);
  const double t0 = rt().clock().time;
  SceneObject* copy = rope->hitObject.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(rope->ragdollcreated);
  struct Sample {
    double at;  // seconds after the press
    bool justgo;
    bool objecthit;
    bool carried;
  };
  // `carried`: swept along the neck since the sample before.
  const Sample samples[] = {{0.1, false, true, false}, {0.2, true, true, true},    {1.9, true, true, true},
                            {2.1, true, false, true},  {2.25, false, false, true}, {2.5, false, false, false}};
  for (const Sample& s : samples) {
    const math::Vec3 before = copy->position();
    playUntil([&] { return rt().clock().time - t0 >= s.at - 1e-6; }, 1000, kStep);
    SCOPED_TRACE("at " + std::to_string(s.at) + " s");
    EXPECT_EQ(rope->justgo, s.justgo);
    EXPECT_EQ(rope->objecthit, s.objecthit);
    EXPECT_EQ(rope->ragdollcreated, !s.objecthit);
    EXPECT_EQ(rope->hitObject.get() == copy, s.justgo || s.at < 0.15);
    const math::Vec3 step = copy->position() - before;
    if (s.carried)
      EXPECT_GT(glm::dot(step, neck()->forward()), 0.2f);
    else
      EXPECT_LT(glm::length(step), 1e-5f);
  }
  // A call runs between frames, after the first frame at or past its due time.
  for (const auto& [operation, delay] : {std::pair{"supers", 0.15}, {"jussgo", 2.2}, {"stopObjecthit", 2.0}}) {
    const double ran = recorder().firstCallTime(operation) - t0;
    EXPECT_GE(ran, delay - 1e-6) << operation;
    EXPECT_LT(ran, delay + kStep) << operation;
  }
}

// One press on a parked car: the attack ray's own object is swept along the neck while the super
// carry lasts; the knock-down runs on it (it is never destroyed) and forgets it a second after
// it ends.
TEST_F(AttackTest, OnePressSweepsTheHitObjectAndForgetsItThreeSecondsOn) {
  SceneObject& parked = car("StationaryVehicle", {0.0f, 0.7f, 4.6f});
  frame(kStep);
  attackFor(1);
  const double t0 = rt().clock().time;
  const math::Vec3 start = parked.position();
  playUntil([&] { return rt().clock().time - t0 >= 0.14; }, 100, kStep);
  EXPECT_LT(glm::distance(parked.position(), start), 1e-5f) << "moved before the super attack";
  playUntil([&] { return rt().clock().time - t0 >= 2.19; }, 200, kStep);
  const math::Vec3 swept = parked.position();
  // 103 carried frames of half the neck's forward axis each.
  EXPECT_GT(glm::dot(swept - start, neck()->forward()), 0.5f * 100);
  EXPECT_EQ(rope->pulledObject.get(), &parked);
  EXPECT_FALSE(rope->objecthit);
  playUntil([&] { return rt().clock().time - t0 >= 2.3; }, 100, kStep);
  EXPECT_LT(glm::distance(parked.position(), swept), 1e-5f) << "still carried after jussgo";
  playUntil([&] { return rt().clock().time - t0 >= 2.95; }, 100, kStep);
  EXPECT_EQ(rope->pulledObject.get(), &parked);
  playUntil([&] { return rt().clock().time - t0 >= 3.05; }, 100, kStep);
  EXPECT_FALSE(rope->pulledObject);
  EXPECT_NEAR(recorder().firstCallTime("destoryobject") - t0, 3.0, 0.005);
}

}  // namespace
}  // namespace hw::rope
