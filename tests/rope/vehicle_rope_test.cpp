// The rope on cars and bikes: aiming range, the catch of each kind with its coins and kill,
// the carry that holds the vehicle, the release by the 1 key, and a target gone mid-pull.
#include "city/ai_vehicle.h"
#include "city/bike_components.h"
#include "city/bike_control.h"
#include "city/car_components.h"
#include "city/vehicle_control.h"
#include "common/saved_keys.h"
#include "platform/graphics/line_shape.h"
#include "platform/input/key_codes.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/store/settings_store.h"
#include "player/camera_behaviour.h"
#include "rope/ropethrowscript.h"
#include "support/held_input.h"
#include "support/scene_fixture.h"

#include <string>

namespace hw::rope {
namespace {

using scene::SceneObject;

// The goat at the origin looking along +Z, its camera at its own position.
constexpr const char* kVehicleRig = R"({
  "objects": [
    {"name": "Player", "tag": "Player",
     "components": [
       {"type": "PlayerBehaviour", "cam": "Player/cam", "cameraBehaviour": "Player"},
       {"type": "CameraBehaviour"},
       {"type": "ropethrowscript", "pbb": "Player", "gb": "Player/RopeOrigin", "neck": "Player/neck",
        "ragdoll": [{"template": "ragdolls/person1"}, {"template": "ragdolls/person2"},
                    {"template": "ragdolls/person3"}, {"template": "ragdolls/person4"},
                    {"template": "ragdolls/person5"}, {"template": "ragdolls/human"},
                    {"template": "ragdolls/girl"}],
        "policeragdoll": {"template": "ragdolls/police"},
        "die": ["Player/Hit0", "Player/Hit1"]}
     ],
     "children": [
       {"name": "cam"},
       {"name": "RopeOrigin", "position": [0, 0, 0.5], "components": [{"type": "LineShape", "visible": false}]},
       {"name": "neck", "position": [0, 1.2, 0.7]},
       {"name": "Hit0", "components": [{"type": "SoundSource", "clip": "hit"}]},
       {"name": "Hit1", "components": [{"type": "SoundSource", "clip": "hit"}]}
     ]}
  ]
})";

class VehicleRopeTest : public testing::SceneFixture {
 protected:
  VehicleRopeTest() {
    EXPECT_TRUE(rt().loadSceneFromText(kVehicleRig, "rig.json", "Rig")) << rt().lastLoadError();
    player = rt().findByName("Player");
    rope = player->component<ropethrowscript>();
    frame();
  }

  graphics::LineShape& line() { return *player->findChild("RopeOrigin")->component<graphics::LineShape>(); }
  store::SettingsStore& store() { return rt().store(); }
  float cameraDistance() { return player->component<player::CameraBehaviour>()->maxDistance; }

  // A vehicle whose face towards the goat is `distance` ahead on the camera ray: a box on a kinematic
  // body (it stays where the rope puts it), with its traffic driver and, for cars and bikes, a seat
  // with a driver figure unless `empty`.
  SceneObject& vehicle(const std::string& tag, float distance, bool empty = false) {
    SceneObject& o = rt().createObject("vehicle " + tag);
    o.setTag(tag);
    o.setPosition({0.0f, 0.0f, distance + 1.0f});
    o.addComponent<physics::PhysicsBody>().setKinematic(true);
    auto& box = o.addComponent<physics::BoxShape>();
    box.size = {1.5f, 1.5f, 2.0f};
    box.refresh();
    const bool bike = tag == "yellow" || tag == "red" || tag == "black";
    const bool car = tag == "MovingVehicle" || tag == "policeai";
    if (bike || car) o.addComponent<city::AIVehicle>();
    SceneObject* driver = nullptr;
    if ((bike || car) && !empty) {
      driver = &rt().createObject("driver", &o);
      driver->addComponent<audio::SoundSource>();
    }
    SceneObject& sit = rt().createObject("sit", &o);
    sit.setLocalPosition({0.0f, 0.6f, 0.0f});
    if (car) {
      auto& seat = o.addComponent<city::CarComponents>();
      seat.sitPoint = &sit;
      seat.handleTrigger = &sit;
      seat.driver = driver;
      seat.deathSoundClips = {"hit"};
    } else if (bike) {
      auto& seat = o.addComponent<city::BikeComponents>();
      seat.sitPoint = &sit;
      seat.driver = driver;
      seat.deathSoundClips = {"hit"};
    }
    return o;
  }

  void hold(int key) { keys.hold(key); }
  void letGo(int key) { keys.release(key); }
  /// The name of the rider copy the rope holds, or nothing.
  std::string riderCopy() { return rope->ragdollobject ? rope->ragdollobject->name() : ""; }

  testing::HeldInput keys{rt().input()};
  SceneObject* player = nullptr;
  ropethrowscript* rope = nullptr;
};

TEST_F(VehicleRopeTest, AimRangeByKind) {
  struct Row {
    const char* tag;
    float distance;
    bool roped;
  };
  const Row rows[] = {
      {"MovingVehicle", 49.0f, true},
      {"MovingVehicle", 50.5f, false},
      {"policeai", 49.0f, true},
      {"yellow", 49.0f, true},
      {"black", 49.0f, true},
      {"StationaryVehicle", 49.0f, false},
      {"StationaryVehicle", 29.0f, true},
      {"Vehicle", 29.0f, true},
      {"Vehicle", 31.0f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " at " + std::to_string(row.distance));
    SceneObject& v = vehicle(row.tag, row.distance);
    frame();
    rope->pullnear = !row.roped;  // out of range clears it; in range sets it
    rope->RayShoot();
    EXPECT_EQ(rope->pullnear, row.roped);
    EXPECT_EQ(line().visible, row.roped);
    EXPECT_EQ(rope->centerHit.object(), &v);
    line().visible = false;
    rope->pullnear = false;
    rt().destroyNow(&v);
  }
}

TEST_F(VehicleRopeTest, CatchPaysByKind) {
  struct Row {
    const char* tag;
    float distance;
    int coins;
    bool kill;
    const char* riderCopy;  // the template a rider becomes, or nothing
    bool empty = false;     // no driver or rider
  };
  const Row rows[] = {
      {"StationaryVehicle", 25.0f, 20, false, ""},
      {"MovingVehicle", 40.0f, 29, true, ""},
      {"MovingVehicle", 40.0f, 29, true, "", true},
      {"policeai", 40.0f, 29, true, ""},
      {"yellow", 40.0f, 25, true, "Person3"},
      {"red", 40.0f, 25, true, "Person4"},
      {"black", 40.0f, 25, true, "Person5"},
      {"black", 40.0f, 25, true, "", true},
      {"Vehicle", 5.0f, 0, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + (row.empty ? " empty" : ""));
    store().setInt(common::kGameCoins, 100);
    store().setFloat(common::kCrimeRate, 0.0f);
    rope->ragdollobject = nullptr;
    SceneObject& v = vehicle(row.tag, row.distance, row.empty);
    frame();
    rope->RayShoot();
    ASSERT_TRUE(rope->pullnear);
    frame();  // the catch
    EXPECT_FALSE(rope->pullnear);
    EXPECT_TRUE(rope->cancelpull);
    EXPECT_EQ(store().getInt(common::kGameCoins), 100 + row.coins);
    EXPECT_FLOAT_EQ(store().getFloat(common::kCrimeRate), row.kill ? 0.05f : 0.0f);
    frames(3);  // held: pays once
    EXPECT_EQ(store().getInt(common::kGameCoins), 100 + row.coins);
    EXPECT_EQ(riderCopy(), row.riderCopy);
    if (rope->ragdollobject) rt().destroyNow(rope->ragdollobject.get());
    rope->cancelpull = false;
    line().visible = false;
    rt().destroyNow(&v);
  }
}

TEST_F(VehicleRopeTest, CatchDistanceIsInclusive) {
  struct Row {
    const char* tag;
    float length;
    bool caught;
  };
  for (Row row : {Row{"StationaryVehicle", 30.0f, true}, Row{"StationaryVehicle", 30.05f, false},
                  Row{"MovingVehicle", 50.0f, true}, Row{"MovingVehicle", 50.05f, false}, Row{"Vehicle", 9.99f, true},
                  Row{"Vehicle", 10.0f, false}}) {
    SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.length));
    SceneObject& v = vehicle(row.tag, 5.0f);
    frame();
    rope->RayShoot();
    ASSERT_TRUE(rope->pullnear);
    // The rope's far end, exactly `length` from the rope origin; "Vehicle" measures from the origin itself.
    line().point0 = player->findChild("RopeOrigin")->position();
    line().point1 = line().point0 + math::Vec3(0.0f, 0.0f, row.length);
    const float y = v.position().y;
    frame(0.02f);
    EXPECT_EQ(rope->cancelpull, row.caught);
    // The far branch lifts it by 0.26, then drags it towards rope point 0 (at height 0) by 1.5 x delta.
    const float lifted = y + 0.26f;
    EXPECT_NEAR(v.position().y, row.caught ? y : lifted - lifted * 0.02f * 1.5f, 1e-4f);
    rope->pullnear = false;
    rope->cancelpull = false;
    line().visible = false;
    rt().destroyNow(&v);
  }
}

TEST_F(VehicleRopeTest, ACaughtTrafficCarHidesItsDriverAndStopsWhileHeld) {
  SceneObject& car = vehicle("MovingVehicle", 20.0f);
  auto* seat = car.component<city::CarComponents>();
  auto* ai = car.component<city::AIVehicle>();
  SceneObject* driver = seat->driver.get();
  frame();
  rope->RayShoot();
  frame();
  ASSERT_TRUE(rope->cancelpull);
  // The catch hides the driver; the carry of the same frame clears `driving`, so the seat drops
  // the hidden figure into the scene.
  EXPECT_FALSE(driver->activeSelf());
  EXPECT_FALSE(seat->driving);
  EXPECT_FALSE(seat->driver);
  EXPECT_EQ(driver->parent(), nullptr);
  ai->forwardSpeed = 7.0f;
  frame();
  EXPECT_EQ(ai->forwardSpeed, 0.0f);
  EXPECT_FLOAT_EQ(cameraDistance(), 1.8f);
  EXPECT_TRUE(line().visible);
}

TEST_F(VehicleRopeTest, AHeldCarIsDraggedOnlyBeyondEight) {
  struct Row {
    float distance;
    bool dragged;
  };
  for (Row row : {Row{6.0f, false}, Row{20.0f, true}}) {
    SCOPED_TRACE(row.distance);
    SceneObject& car = vehicle("MovingVehicle", row.distance);
    frame();
    rope->RayShoot();
    frame();
    ASSERT_TRUE(rope->cancelpull);
    const math::Vec3 before = car.position();
    frame();
    EXPECT_EQ(car.position() != before, row.dragged);
    if (row.dragged) {
      EXPECT_LT(car.position().z, before.z);
    }
    rope->cancelpull = false;
    line().visible = false;
    rt().destroyNow(&car);
  }
}

TEST_F(VehicleRopeTest, ACaughtBikesRiderBecomesARagdollCopyOnTheRope) {
  SceneObject& bike = vehicle("yellow", 30.0f);
  bike.addComponent<city::BikeControl>();
  auto* seat = bike.component<city::BikeComponents>();
  SceneObject* rider = seat->driver.get();
  frame();
  rope->RayShoot();
  frame();
  ASSERT_TRUE(rope->cancelpull);
  EXPECT_FALSE(seat->driver);
  EXPECT_FALSE(seat->driving);
  EXPECT_FALSE(rider->activeSelf());
  SceneObject* copy = rope->ragdollobject.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(rope->rgdobject.get(), copy->childAtPath({3, 0, 0, 0}));
  EXPECT_NEAR(copy->position().y, bike.position().y + 1.0f, 1e-4f);

  // Held: the bike stands, and from 0.2 s on it is tipped by the camera's right axis x 40 each
  // frame, for half a second, once in the controller's life.
  auto* ai = bike.component<city::AIVehicle>();
  frame();
  EXPECT_TRUE(ai->pull);
  EXPECT_FLOAT_EQ(cameraDistance(), 6.0f);
  const math::Quat upright = bike.rotation();
  frames(9);  // 0.2 s of carry frames
  frames(4);
  EXPECT_LT(std::abs(glm::dot(bike.rotation(), upright)), 0.99f);
  frames(60);
  EXPECT_TRUE(rope->near);
  const math::Quat tipped = bike.rotation();
  frames(20);
  EXPECT_GT(std::abs(glm::dot(bike.rotation(), tipped)), 0.9999f);
}

TEST_F(VehicleRopeTest, ABikeWithoutARiderPaysAndMakesNoCopy) {
  SceneObject& bike = vehicle("red", 30.0f, true);
  store().setInt(common::kGameCoins, 0);
  frame();
  rope->RayShoot();
  frame();
  ASSERT_TRUE(rope->cancelpull);
  EXPECT_EQ(store().getInt(common::kGameCoins), 25);
  EXPECT_FLOAT_EQ(store().getFloat(common::kCrimeRate), 0.05f);
  EXPECT_FALSE(rope->ragdollobject);
  EXPECT_EQ(riderCopy(), "");
  (void)bike;
}

TEST_F(VehicleRopeTest, TheOneKeyReleasesAndSwitchesTheDriveOn) {
  struct Row {
    const char* tag;
    bool aiOn;
    bool driveOn;
  };
  for (Row row : {Row{"MovingVehicle", true, true}, Row{"policeai", true, false}, Row{"black", true, true}}) {
    SCOPED_TRACE(row.tag);
    SceneObject& v = vehicle(row.tag, 20.0f);
    scene::Component* drive = nullptr;
    if (std::string(row.tag) == "black")
      drive = &v.addComponent<city::BikeControl>();
    else
      drive = &v.addComponent<city::VehicleControl>();
    auto* ai = v.component<city::AIVehicle>();
    frame();
    rope->RayShoot();
    frame();
    ASSERT_TRUE(rope->cancelpull);
    ai->setEnabled(false);
    drive->setEnabled(false);
    hold(input::k1);
    frame();
    letGo(input::k1);
    EXPECT_FALSE(line().visible);
    EXPECT_FALSE(rope->pullnear);
    EXPECT_FALSE(rope->cancelpull);
    EXPECT_EQ(ai->enabled(), row.aiOn);
    EXPECT_EQ(drive->enabled(), row.driveOn);
    rt().destroyNow(&v);
  }
}

TEST_F(VehicleRopeTest, TheOneKeyWithNothingAimedDoesNothingAndForgetsACopyOtherwise) {
  rope->ragdollobject = player;  // any object: it is forgotten only when something was aimed at
  hold(input::k1);
  frame();
  EXPECT_EQ(rope->ragdollobject.get(), player);

  letGo(input::k1);
  SceneObject& parked = vehicle("StationaryVehicle", 10.0f);
  frame();
  rope->RayShoot();
  frames(2);
  ASSERT_TRUE(rope->cancelpull);
  hold(input::k1);
  frame();
  EXPECT_FALSE(rope->ragdollobject);
  EXPECT_FALSE(line().visible);
  EXPECT_FALSE(rope->cancelpull);
  (void)parked;
}

TEST_F(VehicleRopeTest, ATargetGoneMidPullOrCarryLetsTheRopeGo) {
  for (bool carried : {false, true}) {
    SCOPED_TRACE(carried);
    SceneObject& v = vehicle("Vehicle", 25.0f);  // caught only below 10: it is still being pulled
    frame();
    rope->RayShoot();
    frames(carried ? 120 : 2);
    ASSERT_EQ(rope->cancelpull, carried);
    ASSERT_TRUE(line().visible);
    rt().destroy(&v);
    frames(2);
    EXPECT_FALSE(line().visible);
    EXPECT_FALSE(rope->pullnear);
    EXPECT_FALSE(rope->cancelpull);

    // K shoots again.
    SceneObject& next = vehicle("MovingVehicle", 20.0f);
    frame();
    hold(input::kK);
    frame();
    letGo(input::kK);
    EXPECT_EQ(rope->centerHit.object(), &next);
    EXPECT_TRUE(line().visible);
    rope->pullnear = rope->cancelpull = false;
    line().visible = false;
    rt().destroyNow(&next);
  }
}

TEST_F(VehicleRopeTest, TurningOperationsUseTheCameraAxesAndTheirLatches) {
  SceneObject& v = vehicle("StationaryVehicle", 10.0f);
  frame();
  rope->RayShoot();
  rope->pulledObject = &v;
  struct Row {
    const char* op;    // by name, as delayed calls reach it
    math::Vec3 euler;  // the turn about the object's own axes, degrees (camera faces +Z)
  };
  const Row rows[] = {{"rotationApply", {6.0f, 0.0f, 0.0f}},
                      {"rotationApplyMoving", {0.0f, 0.0f, 20.0f}},
                      {"rotationApplyNear", {5.0f, 0.0f, 0.0f}},
                      {"rotationApplyNearState", {40.0f, 0.0f, 0.0f}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.op);
    v.setRotation(math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene::SceneRuntime::callOperation(*rope, row.op));
    EXPECT_GT(std::abs(glm::dot(v.rotation(), math::fromEuler(row.euler))), 0.99999f);
  }
  frames(30);  // "leanoff" and "nearoff" have run: the latched two turn no more
  EXPECT_TRUE(rope->lean);
  EXPECT_TRUE(rope->near);
  v.setRotation(math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_TRUE(scene::SceneRuntime::callOperation(*rope, "rotationApplyNear"));
  ASSERT_TRUE(scene::SceneRuntime::callOperation(*rope, "rotationApplyNearState"));
  EXPECT_EQ(v.rotation(), math::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace hw::rope
