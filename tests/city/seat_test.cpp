/*
 * Checks how car and bike seats hold a driver figure and let it fall. The fixture builds a vehicle
 * with the driver as its child; a test adds a seat, usually runs a frame to settle it, then
 * changes a field and looks at the result after the next step. While driving is true the figure
 * follows the sit point. Once it turns false, the seat detaches the figure, frees its limbs, plays
 * a death sound if it has one and forgets the driver. That fall also reads the saved crime rate
 * and may clear the rope's police flag.
 */
#include "city/bike_components.h"
#include "city/car_components.h"
#include "common/saved_keys.h"
#include "platform/audio/sound_source.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/store/settings_store.h"
#include "rope/ropethrowscript.h"
#include "support/scene_fixture.h"

#include <algorithm>

namespace hw::city {
namespace {

using scene::SceneObject;

// A vehicle with a seat point, a door handle and a driver figure of two limbs (kinematic,
// colliders off while seated) with a voice, seated as a child of the vehicle.
class SeatTest : public testing::SceneFixture {
 protected:
  SeatTest() {
    SceneObject& r = rt().createObject("Rope");
    rope = &r.addComponent<rope::ropethrowscript>();
    vehicle = &rt().createObject("Vehicle");
    vehicle->setPosition({10.0f, 0.0f, 5.0f});
    sit = &rt().createObject("Sit", vehicle);
    sit->setLocalPosition({0.4f, 0.8f, 0.2f});
    sit->setLocalEulerAngles({0.0f, 30.0f, 0.0f});
    handle = &rt().createObject("Handle", vehicle);
    handle->setLocalPosition({1.2f, 0.0f, 0.5f});
    driver = &rt().createObject("Driver", vehicle);
    for (const char* name : {"Hips", "Head"}) {
      SceneObject& limb = rt().createObject(name, driver);
      // The second letter tells the two names apart: Head goes 0.6 m up, Hips stays at the
      // driver's origin.
      limb.setLocalPosition({0.0f, name[1] == 'e' ? 0.6f : 0.0f, 0.0f});
      limb.addComponent<physics::PhysicsBody>().setKinematic(true);
      limb.addComponent<physics::BoxShape>().setEnabled(false);
    }
    voice = &driver->addComponent<audio::SoundSource>();
    frame();
  }

  // Works for both kinds of seat because they share these field names. The bike gets a handle as
  // well, so its fall from the seat is not merely due to a missing one.
  template <class Seat>
  Seat& seat() {
    auto& s = vehicle->addComponent<Seat>();
    s.sitPoint = sit;
    s.handleTrigger = handle;
    s.driver = driver;
    s.deathSoundClips = {"shot", "hit"};
    return s;
  }

  // Checks the reverse of the seated state built by the fixture: no parent, limbs moved by
  // physics, shapes on. Either clip is accepted, as the tests do not fix which one is chosen.
  void expectFallen() {
    EXPECT_EQ(driver->parent(), nullptr);
    for (auto* b : driver->componentsInChildren<physics::PhysicsBody>()) EXPECT_FALSE(b->isKinematic());
    for (auto* c : driver->componentsInChildren<physics::BoxShape>()) EXPECT_TRUE(c->enabled());
    EXPECT_TRUE(voice->clip == audio::SoundClipRef("shot") || voice->clip == audio::SoundClipRef("hit"));
    EXPECT_TRUE(voice->isPlaying());
  }

  rope::ropethrowscript* rope = nullptr;
  SceneObject* vehicle = nullptr;
  SceneObject* sit = nullptr;
  SceneObject* handle = nullptr;
  SceneObject* driver = nullptr;
  audio::SoundSource* voice = nullptr;
};

TEST_F(SeatTest, ASeatedDriverFollowsTheSitPoint) {
  auto& s = seat<CarComponents>();
  frame();
  vehicle->setPosition({-3.0f, 1.0f, 2.0f});
  vehicle->setEulerAngles({0.0f, 90.0f, 0.0f});
  frame();
  // Being a child of the vehicle is not enough to pass: the driver was created at the vehicle's
  // origin, about 0.92 m from the sit point, so the seat has to place it.
  EXPECT_LT(glm::distance(driver->position(), sit->position()), 1e-4f);
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_GT(std::abs(glm::dot(driver->rotation(), sit->rotation())), 0.9999f);
  EXPECT_EQ(s.driver.get(), driver);
  for (auto* b : driver->componentsInChildren<physics::PhysicsBody>()) EXPECT_TRUE(b->isKinematic());
}

TEST_F(SeatTest, ACarDriverFallsOutOnceAtTheDoorHandle) {
  auto& s = seat<CarComponents>();
  frame();
  s.driving = false;
  frame();
  EXPECT_FALSE(s.driver);
  EXPECT_LT(glm::distance(driver->position(), handle->position()), 1e-4f);
  expectFallen();

  // Once empty, nothing seats or drops the driver again.
  s.driving = true;
  frames(3);
  EXPECT_FALSE(s.driver);
  EXPECT_EQ(driver->parent(), nullptr);
  // The handle is about 1.17 m from the sit point, so a driver put back in the seat would fail
  // this.
  EXPECT_GT(glm::distance(driver->position(), sit->position()), 0.5f);
}

TEST_F(SeatTest, ABikeRiderFallsFromTheSeat) {
  auto& s = seat<BikeComponents>();
  frame();
  // Taken after a frame, when the seat has already moved the rider to the sit point.
  const math::Vec3 seated = driver->position();
  s.driving = false;
  frame();
  EXPECT_FALSE(s.driver);
  EXPECT_LT(glm::distance(driver->position(), seated), 1e-4f);
  expectFallen();
}

TEST_F(SeatTest, ClearingTheDriverDirectlyEmptiesTheSeatWithoutAFall) {
  auto& s = seat<CarComponents>();
  frame();
  // The driver is cleared first, so when driving turns false there is nobody to drop and the
  // figure stays as it was.
  s.driver = nullptr;
  s.driving = false;
  frame();
  EXPECT_EQ(driver->parent(), vehicle);
  EXPECT_FALSE(voice->isPlaying());
  for (auto* b : driver->componentsInChildren<physics::PhysicsBody>()) EXPECT_TRUE(b->isKinematic());
}

TEST_F(SeatTest, AFallAboveCrimeRateOneClearsThePoliceFlag) {
  struct Row {
    float crime;
    bool policeStateAfter;
  };
  // The limit is strict: a rate of exactly 1 keeps the flag and 1.01 clears it.
  for (Row row : {Row{0.0f, true}, Row{1.0f, true}, Row{1.01f, false}, Row{2.5f, false}}) {
    SCOPED_TRACE(row.crime);
    rope->policeState = true;
    // Each row needs a new rider, because a fall empties the seat. This one has no limbs and no
    // sound source, and the fall must still complete.
    SceneObject& d = rt().createObject("Rider", vehicle);
    auto& s = vehicle->addComponent<BikeComponents>();
    s.sitPoint = sit;
    s.driver = &d;
    s.deathSoundClips = {"hit"};
    s.driving = false;
    rt().store().setFloat(common::kCrimeRate, row.crime);
    // The seat's step and the rope's crime check share the frame; read the flag from the seat alone.
    s.frameStep();
    EXPECT_EQ(rope->policeState, row.policeStateAfter);
    EXPECT_FALSE(s.driver);
  }
}

TEST_F(SeatTest, AFallWithoutDeathSoundsStillEmptiesTheSeat) {
  auto& s = seat<CarComponents>();
  s.deathSoundClips.clear();
  frame();
  s.driving = false;
  frame();
  EXPECT_FALSE(s.driver);
  // Only the sound depends on the clip list; the driver is detached all the same.
  EXPECT_EQ(driver->parent(), nullptr);
  EXPECT_FALSE(voice->isPlaying());
}

TEST_F(SeatTest, SeatsReadTheirFieldsFromASceneFile) {
  // References are written as paths from the scene's root object, such as Car/Sit, and may point
  // to children that appear later in the text.
  constexpr const char* kScene = R"({"objects": [
    {"name": "Car", "components": [{"type": "CarComponents", "sitPoint": "Car/Sit", "driver": "Car/Driver",
       "handleTrigger": "Car/Sit", "door": "Car/Sit", "deathSoundClips": ["hit"], "driving": false,
       "cameraViewSetting": {"cameraViews": ["Car/Sit"], "distance": 5, "height": 2, "Angle": 12}}],
     "children": [{"name": "Sit"}, {"name": "Driver"}]}]})";
  ASSERT_TRUE(rt().loadSceneFromText(kScene, "car.json", "Car")) << rt().lastLoadError();
  auto* s = rt().findByName("Car")->component<CarComponents>();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->driving);
  ASSERT_EQ(s->cameraViewSetting.cameraViews.size(), 1u);
  EXPECT_EQ(s->cameraViewSetting.cameraViews[0].get(), rt().findByName("Car/Sit"));
  EXPECT_FLOAT_EQ(s->cameraViewSetting.Angle, 12.0f);

  // Field names are case-sensitive: Angle was read above, while angle makes the whole load fail
  // with an error that names it.
  EXPECT_FALSE(rt().loadSceneFromText(
      R"({"objects": [{"name": "Car", "components": [{"type": "CarComponents", "cameraViewSetting": {"angle": 1}}]}]})",
      "bad.json", "Bad"));
  EXPECT_NE(rt().lastLoadError().find("angle"), std::string::npos) << rt().lastLoadError();
}

}  // namespace
}  // namespace hw::city
