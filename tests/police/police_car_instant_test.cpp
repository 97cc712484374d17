/*
 * Checks how a crime rate maps to a band and how the spawner turns a newly entered band into a
 * wave of cars and attackers. The spawner tests write the rate to the settings store, run a frame
 * and then count objects by tag or look at the references the spawner keeps. The band served last
 * is state that carries over from frame to frame, so the order of the rates matters as much as
 * their values. Further tests cover the ground probe that shifts the cars and the stored values
 * cleared when the spawner goes away.
 */
#include "police/police_car_instant.h"

#include "common/saved_keys.h"
#include "platform/store/settings_store.h"
#include "police_test_support.h"

#include <ostream>
#include <set>

namespace hw::police {
namespace {


struct BandOf {
  float rate;
  int band;
};
std::ostream& operator<<(std::ostream& os, const BandOf& c) { return os << "rate " << c.rate; }

class CrimeBands : public ::testing::TestWithParam<BandOf> {};

TEST_P(CrimeBands, EachRateFallsInItsSinglePrecisionBand) { EXPECT_EQ(crimeBand(GetParam().rate), GetParam().band); }

// Each upper bound belongs to the band below it: 0.15 is still band 0, and the next float above it
// is band 1. Negative rates and those above 1.0 give band 0 as well, so a rate that climbs too
// high brings no wave.
INSTANTIATE_TEST_SUITE_P(Rates, CrimeBands,
                         ::testing::Values(BandOf{0.0f, 0}, BandOf{0.15f, 0}, BandOf{std::nextafter(0.15f, 1.0f), 1},
                                           BandOf{0.3f, 1}, BandOf{std::nextafter(0.3f, 1.0f), 2}, BandOf{0.6f, 2},
                                           BandOf{std::nextafter(0.6f, 1.0f), 3}, BandOf{1.0f, 3},
                                           BandOf{std::nextafter(1.0f, 2.0f), 0}, BandOf{-0.5f, 0}, BandOf{5.0f, 0}));

// Builds a spawner from bare objects, with markers far enough apart, and turned differently
// enough, that a copy placed at the wrong one is noticed.
class PoliceSpawnerTest : public PoliceFixture {
 protected:
  PoliceSpawnerTest() {
    auto marker = [&](const char* name, const math::Vec3& at, float yaw) {
      scene::SceneObject& m = rt().createObject(name);
      m.setPosition(at);
      m.setLocalEulerAngles({0.0f, yaw, 0.0f});
      return &m;
    };
    // Copies take over the template's tag, which is how count() tells cars from the two kinds of
    // attacker. Templates themselves are not counted: with no wave the count is 0.
    auto blueprint = [&](const char* name, const char* tag) {
      scene::SceneObject& t = rt().createTemplate(name);
      t.setTag(tag);
      return &t;
    };
    // Must exist before the spawner is added, since the spawner looks up its probe origin by this
    // name when it is created.
    body = &rt().createObject("Body");
    body->setPosition({0.0f, 10.0f, 0.0f});
    auto& o = rt().createObject("PoliceCarInstant");
    spawner = &o.addComponent<PoliceCarInstant>();
    spawner->policeCar = blueprint("PoliceCar", "policeai");
    spawner->hum1 = blueprint("Hum1", "2");
    spawner->hum2 = blueprint("Hum2", "5");
    spawner->pos1 = marker("pos1", {10.0f, 0.0f, 0.0f}, 90.0f);
    spawner->pos2 = marker("pos2", {-10.0f, 0.0f, 0.0f}, -90.0f);
    spawner->pos4 = marker("pos4", {0.0f, 0.0f, 20.0f}, 180.0f);
    spawner->pos5 = marker("pos5", {3.0f, 0.0f, 20.0f}, 0.0f);
    spawner->pos6 = marker("pos6", {6.0f, 0.0f, 20.0f}, 45.0f);
  }

  store::SettingsStore& store() { return rt().store(); }
  // The rate is stored first, so the spawner sees it in the frame that follows; one call is one
  // chance for a wave.
  void rateFrame(float rate) {
    store().setFloat(common::kCrimeRate, rate);
    frame(kDelta);
  }
  size_t count(const char* tag) { return rt().findAllByTag(tag).size(); }

  scene::SceneObject* body = nullptr;
  PoliceCarInstant* spawner = nullptr;
};

TEST_F(PoliceSpawnerTest, FindsTheProbeOriginByNameWhenCreated) { EXPECT_EQ(spawner->detect.get(), body); }

TEST_F(PoliceSpawnerTest, KillStepsOfPointZeroFiveBringWavesOnlyOnEnteringEachBand) {
  float rate = 0.0f;
  std::set<int> waveSteps;
  size_t cars = 0;
  for (int step = 1; step <= 24; ++step) {
    // The sum is built up step by step to keep its rounding: twelve additions end just above 0.6f,
    // so band 3 starts at step 12. An exact 0.6f would still be band 2 and delay the wave to step
    // 13.
    rate += 0.05f;
    rateFrame(rate);
    if (count("policeai") != cars) waveSteps.insert(step);
    cars = count("policeai");
  }
  // 0.15 is no band, 0.2 enters band 1, about 0.35 band 2, just above 0.6 band 3, above 1.0 none.
  EXPECT_EQ(waveSteps, (std::set<int>{4, 7, 12}));
  // One car each for bands 1 and 2 and two for band 3 make 4. Tag "2" likewise comes 1 + 1 + 2
  // times, and tag "5" once a wave.
  EXPECT_EQ(count("policeai"), 4u);
  EXPECT_EQ(count("2"), 4u);
  EXPECT_EQ(count("5"), 3u);
  // These fields are not totals of what was spawned: both read 3 while seven attackers and four
  // cars exist.
  EXPECT_EQ(spawner->humanCount, 3);
  EXPECT_EQ(spawner->policeCount, 3);
}

// Jumping straight to 0.8 serves band 3 alone; the waves of the bands skipped are not made up for.
TEST_F(PoliceSpawnerTest, ABandThreeWaveSpawnsThreeAttackersAndTwoCarsAtTheirMarkers) {
  rateFrame(0.8f);
  ASSERT_NE(spawner->human1.get(), nullptr);
  ASSERT_NE(spawner->human2.get(), nullptr);
  ASSERT_NE(spawner->human3.get(), nullptr);
  ASSERT_NE(spawner->car1.get(), nullptr);
  ASSERT_NE(spawner->car2.get(), nullptr);
  EXPECT_EQ(spawner->human1->tag(), "2");
  EXPECT_EQ(spawner->human2->tag(), "5");
  EXPECT_EQ(spawner->human3->tag(), "2");
  const std::pair<scene::SceneObject*, scene::SceneObject*> placed[] = {{spawner->human1.get(), spawner->pos4.get()},
                                                                        {spawner->human2.get(), spawner->pos5.get()},
                                                                        {spawner->human3.get(), spawner->pos6.get()},
                                                                        {spawner->car1.get(), spawner->pos1.get()},
                                                                        {spawner->car2.get(), spawner->pos2.get()}};
  for (const auto& [copy, marker] : placed) {
    EXPECT_NEAR(glm::distance(copy->position(), marker->position()), 0.0f, 1e-4f) << copy->name();
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit
    // allows about half a degree.
    EXPECT_GT(std::abs(glm::dot(copy->rotation(), marker->rotation())), 0.99999f) << copy->name();
  }
  rateFrame(0.85f);
  EXPECT_EQ(count("2") + count("5"), 3u) << "staying in a band brings nothing more";
  EXPECT_EQ(count("policeai"), 2u);
}

// Both rates run on one spawner, so each wave is measured as the difference from the counts before
// it.
TEST_F(PoliceSpawnerTest, BandsOneAndTwoSpawnTwoAttackersAndOneCar) {
  for (float rate : {0.25f, 0.5f}) {
    const size_t before = count("policeai");
    const size_t people = count("2") + count("5");
    rateFrame(rate);
    EXPECT_EQ(count("policeai") - before, 1u) << rate;
    EXPECT_EQ(count("2") + count("5") - people, 2u) << rate;
  }
}

TEST_F(PoliceSpawnerTest, FallingIntoALowerBandBringsThatBandsWave) {
  rateFrame(0.9f);
  rateFrame(0.5f);
  EXPECT_EQ(spawner->humanCount, 2);
  EXPECT_EQ(spawner->policeCount, 2);
  // Two cars from band 3 plus one from band 2; the earlier wave stays in the scene.
  EXPECT_EQ(count("policeai"), 3u);
}

TEST_F(PoliceSpawnerTest, ComingBackToTheBandServedLastBringsNothingUntilAnotherBand) {
  rateFrame(0.2f);
  // Band 0 spawns nothing and does not erase the memory of band 1, so 0.25 is no new entry. Only
  // 0.45, in band 2, brings the second car.
  rateFrame(0.0f);
  rateFrame(0.25f);
  EXPECT_EQ(count("policeai"), 1u);
  rateFrame(0.45f);
  EXPECT_EQ(count("policeai"), 2u);
}

TEST_F(PoliceSpawnerTest, NoRateNoWave) {
  frames(5);
  EXPECT_EQ(count("policeai"), 0u);
  EXPECT_EQ(spawner->humanCount, 0);
}

struct ProbeCase {
  const char* groundTag;  // nullptr: nothing under "Body"
  bool shifted;
};
// Streaming a null char pointer is undefined, so the case without ground prints a word instead.
std::ostream& operator<<(std::ostream& os, const ProbeCase& c) { return os << (c.groundTag ? c.groundTag : "nothing"); }

class GroundProbe : public PoliceSpawnerTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(GroundProbe, CarsOverABuildingMoveFifteenAlongWorldX) {
  if (GetParam().groundTag) {
    scene::SceneObject& ground = rt().createObject("Under");
    ground.setTag(GetParam().groundTag);
    ground.setPosition({0.0f, 0.0f, 0.0f});
    sizedBox(ground, {4.0f, 2.0f, 4.0f});
  }
  frame(kDelta);
  // Band 3 is needed here, since only its wave fills car2 as well as car1.
  rateFrame(0.7f);
  // `check` tells only that the probe met something. It is true over "Street" too, where the cars
  // stay put; the tag of what was hit decides the shift.
  EXPECT_EQ(spawner->check, GetParam().groundTag != nullptr);
  // With the shift, car1 goes from x = 10 to 25 and car2 from -10 to 5: both move the same way
  // although their markers face opposite directions.
  const float shift = GetParam().shifted ? 15.0f : 0.0f;
  EXPECT_NEAR(spawner->car1->position().x, spawner->pos1->position().x + shift, 1e-4f);
  EXPECT_NEAR(spawner->car2->position().x, spawner->pos2->position().x + shift, 1e-4f);
  EXPECT_NEAR(spawner->car1->position().z, spawner->pos1->position().z, 1e-4f);
  EXPECT_NEAR(spawner->human1->position().x, spawner->pos4->position().x, 1e-4f) << "attackers never move";
}

INSTANTIATE_TEST_SUITE_P(Grounds, GroundProbe,
                         ::testing::Values(ProbeCase{"building", true}, ProbeCase{"wall", true},
                                           ProbeCase{"StationaryVehicle", true}, ProbeCase{"MovingVehicle", true},
                                           ProbeCase{"Street", false}, ProbeCase{nullptr, false}));

TEST_F(PoliceSpawnerTest, DestroyingItClearsTheCrimeRateAndTheGameCoins) {
  store().setFloat(common::kCrimeRate, 0.4f);
  store().setInt(common::kGameCoins, 120);
  frame(kDelta);
  // The frame after destroy() lets the removal run its course; the spawner pointer must not be
  // used from here on.
  rt().destroy(&spawner->object());
  frame(kDelta);
  EXPECT_FLOAT_EQ(store().getFloat(common::kCrimeRate), 0.0f);
  EXPECT_EQ(store().getInt(common::kGameCoins), 0);
}

TEST_F(PoliceSpawnerTest, OnApplicationQuitClearsTheSameTwoKeys) {
  store().setFloat(common::kCrimeRate, 0.7f);
  store().setInt(common::kGameCoins, 30);
  // Called directly with no frame after it, so both keys must be cleared within the call itself.
  spawner->onApplicationQuit();
  EXPECT_FLOAT_EQ(store().getFloat(common::kCrimeRate), 0.0f);
  EXPECT_EQ(store().getInt(common::kGameCoins), 0);
}

}  // namespace
}  // namespace hw::police
