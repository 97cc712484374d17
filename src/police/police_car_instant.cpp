/*
 * Turns the saved crime rate into waves of attackers and police cars. Each frame the rate is
 * mapped to a band, and a wave runs when the band differs from the one its own counter holds. The
 * wave stores the band in that counter, so staying in a band spawns nothing more. Outside the
 * bands the counters keep their value, so coming back to the same band spawns nothing either.
 * Destroying the component clears the saved rate and coins.
 */
#include "police/police_car_instant.h"

#include "platform/scene/class_builder.h"

#include "common/saved_keys.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"

#include <array>
#include <string_view>

namespace hw::police {

namespace {

struct Band {
  float above;   // the rate must be greater than this
  float atMost;  // and at most this
};
// Neighbouring bands share an edge without overlapping: 0.3f belongs to band 1, and anything just
// above it to band 2. Rates up to 0.15f or above 1.0f belong to none.
constexpr std::array<Band, 3> kBands = {{{0.15f, 0.3f}, {0.3f, 0.6f}, {0.6f, 1.0f}}};

constexpr std::array<std::string_view, 4> kShiftingTags = {"building", "wall", "StationaryVehicle", "MovingVehicle"};

}  // namespace

int crimeBand(float crimeRate) {
  for (size_t i = 0; i < kBands.size(); ++i)
    if (crimeRate > kBands[i].above && crimeRate <= kBands[i].atMost) return static_cast<int>(i) + 1;
  return 0;
}

void PoliceCarInstant::describe(scene::ClassBuilder<PoliceCarInstant>& c) {
  c.field("policeCar", &PoliceCarInstant::policeCar)
      .field("pos1", &PoliceCarInstant::pos1)
      .field("pos2", &PoliceCarInstant::pos2)
      .field("pos3", &PoliceCarInstant::pos3)
      .field("pos4", &PoliceCarInstant::pos4)
      .field("pos5", &PoliceCarInstant::pos5)
      .field("pos6", &PoliceCarInstant::pos6)
      .field("hum1", &PoliceCarInstant::hum1)
      .field("hum2", &PoliceCarInstant::hum2)
      .field("CanCreatepolice", &PoliceCarInstant::CanCreatepolice)
      .field("policeCount", &PoliceCarInstant::policeCount)
      .field("humanCount", &PoliceCarInstant::humanCount)
      .field("check", &PoliceCarInstant::check)
      .field("humCheck1", &PoliceCarInstant::humCheck1)
      .field("humCheck2", &PoliceCarInstant::humCheck2)
      .field("detect", &PoliceCarInstant::detect)
      .field("car1", &PoliceCarInstant::car1)
      .field("car2", &PoliceCarInstant::car2)
      .field("human1", &PoliceCarInstant::human1)
      .field("human2", &PoliceCarInstant::human2)
      .field("human3", &PoliceCarInstant::human3)
      .field("humDetect1", &PoliceCarInstant::humDetect1)
      .field("humDetect2", &PoliceCarInstant::humDetect2)
      .field("play", &PoliceCarInstant::play)
      .operation("onApplicationQuit", &PoliceCarInstant::onApplicationQuit);
}

void PoliceCarInstant::onCreated() {
  detect = runtime().findByName("Body");
  humDetect1 = runtime().findByTag("neck_c");
  humDetect2 = runtime().findByTag("neck_f");
}

// Returns nullptr with a warning when either reference is empty. The callers have stored their
// band by then, so the failed spawn is not tried again on the next frame.
scene::SceneObject* PoliceCarInstant::spawnAt(const scene::ObjectRef& source, const scene::ObjectRef& marker) {
  scene::SceneObject* s = source.get();
  scene::SceneObject* m = marker.get();
  if (!s || !m) {
    log::warn("PoliceCarInstant on '{}': a wave needs its template and its marker; one is not set", object().path());
    return nullptr;
  }
  return spawn(s, m->position(), m->rotation());
}

float PoliceCarInstant::crimeRate() const { return store().getFloat(common::kCrimeRate); }

void PoliceCarInstant::attackerWave(int band) {
  humanCount = band;
  human1 = spawnAt(hum1, pos4);
  human2 = spawnAt(hum2, pos5);
  // The third attacker reuses the first template at its own marker. Overwriting these references
  // does not remove the attackers of an earlier wave.
  if (band == 3) human3 = spawnAt(hum1, pos6);
}

void PoliceCarInstant::carWave(int band) {
  // Emptied first, so a missing probe origin or physics service counts as no hit instead of
  // leaving the previous result in place.
  rays = {};
  if (scene::SceneObject* origin = detect.get()) {
    if (const auto* world = runtime().service<physics::PhysicsWorld>())
      rays = world->rayCast(origin->position(), -origin->up(), kProbeLength);
  }
  check = rays.hit();
  policeCount = band;
  car1 = spawnAt(policeCar, pos1);
  if (band == 3) car2 = spawnAt(policeCar, pos2);
  const scene::SceneObject* hitObject = check ? rays.object() : nullptr;
  if (!hitObject) return;
  bool shift = false;
  for (std::string_view t : kShiftingTags) shift = shift || hitObject->hasTag(t);
  // Both cars of a band 3 wave get the same shift and keep their spacing. In bands 1 and 2, car2
  // may still refer to a car from an earlier wave, which is why it is passed over.
  if (!shift) return;
  // Markers over a building would drop the cars into it: move them beside it.
  for (scene::SceneObject* car : {car1.get(), band == 3 ? car2.get() : nullptr})
    if (car) car->setPosition(car->position() + math::Vec3(kCarShift, 0.0f, 0.0f));
}

void PoliceCarInstant::frameStep() {
  // A falling rate counts as a change too: going from 0.5 to 0.25 spawns the band 1 waves. A jump
  // from 0.2 to 0.7 between frames goes straight to band 3.
  for (int band = 1; band <= 3; ++band)
    if (crimeBand(crimeRate()) == band && humanCount != band) attackerWave(band);
  for (int band = 1; band <= 3; ++band)
    if (crimeBand(crimeRate()) == band && policeCount != band) carWave(band);
}

// Zero lies below the lowest band, so the next reader of the store gets no wave until the rate
// climbs past 0.15 again.
void PoliceCarInstant::clearGame() {
  store().setFloat(common::kCrimeRate, 0.0f);
  store().setInt(common::kGameCoins, 0);
}

void PoliceCarInstant::onDestroyed() { clearGame(); }

void PoliceCarInstant::onApplicationQuit() { clearGame(); }

}  // namespace hw::police
