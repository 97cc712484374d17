#include "rope/ropethrowscript.h"

#include "common/saved_keys.h"
#include "player/player_behaviour.h"
#include "platform/audio/sound_source.h"
#include "platform/graphics/line_shape.h"
#include "platform/input/key_codes.h"
#include "platform/store/settings_store.h"
#include "player/camera_behaviour.h"
#include "police/policeshootscript.h"
#include "police/rotate_round.h"
#include "support/world.h"

#include <ostream>

namespace hw::rope {
namespace {

using scene::SceneObject;

constexpr float kThrowFrame = 1.0f / 60.0f;  // seconds; the rope's rules are tuned per frame at 60 a second

// The goat rig of the play scene, its rating prompt, and a hidden controls panel.
class RopeTest : public testing::WorldFixture {
 protected:
  RopeTest() {
    goat({"RatingPrompt"}, nlohmann::json::array({{{"name", "Controls"}, {"active", false}}}));
    rig_.rb->setKinematic(true);  // no street under it: held still
    rope = rig_.goat->component<ropethrowscript>();
    pbb = rig_.body;
    camera = rig_.camera;
    camera->setEnabled(false);  // the camera stays where the scene puts it: targets are placed along its view
    frame();  // start
  }

  graphics::LineShape& line() { return *rig_.ropeOrigin->component<graphics::LineShape>(); }
  store::SettingsStore& store() { return rt().store(); }
  SceneObject* held() { return rope->centerHit.object(); }

  // Holds K for one frame: one shot when the line is hidden.
  void shootOnce(float delta = kThrowFrame) {
    hold(input::kK);
    frame(delta);
    release(input::kK);
  }
  // Holds K until the pull catches; false when it never does within ten seconds.
  bool ropeAndCatch(float delta = kThrowFrame) {
    hold(input::kK);
    const int n = playUntil([&] { return rope->cancelpull; }, static_cast<int>(10.0f / delta), delta);
    release(input::kK);
    return n < static_cast<int>(10.0f / delta);
  }
  SceneObject* copyOf(bool officer) { return (officer ? rope->policeragdollobject : rope->ragdollobject).get(); }
  SceneObject* boneOf(bool officer) { return (officer ? rope->policergdobject : rope->rgdobject).get(); }

  ropethrowscript* rope = nullptr;
  player::PlayerBehaviour* pbb = nullptr;
  player::CameraBehaviour* camera = nullptr;
};

TEST_F(RopeTest, TheRigIsThePlaySceneGoatWithItsCameraBehindIt) {
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(pbb->cam.get(), rig_.cam);
  // The tests below tell the goat's distance from the camera's only where the camera is well behind.
  EXPECT_LT(rig_.cam->position().z, rig_.goat->position().z - 3.0f);
  EXPECT_GT(rig_.cam->forward().z, 0.9f);
}

TEST_F(RopeTest, StartPublishesTheControllerAndClearsTheGameCoins) {
  store().setInt(common::kGameCoins, 70);
  auto& other = rt().createObject("Other");
  auto& r = other.addComponent<ropethrowscript>();
  frame();
  EXPECT_EQ(ropethrowscript::ropethrow(rt()), &r);
  EXPECT_TRUE(r.ragdollcreated);
  EXPECT_TRUE(r.policeragdollcreated);
  EXPECT_EQ(store().getInt(common::kGameCoins), 0);
  EXPECT_EQ(r.offset, other.position() + math::Vec3(0.0f, 0.2f, 0.2f));
}

TEST_F(RopeTest, DestroyingTheControllerMidPlayResetsCrimeAndCoins) {
  store().setFloat(common::kCrimeRate, 0.4f);
  store().setInt(common::kGameCoins, 55);
  rt().destroy(rig_.goat);
  frame();
  EXPECT_EQ(store().getFloat(common::kCrimeRate), 0.0f);
  EXPECT_EQ(store().getInt(common::kGameCoins), 0);
  EXPECT_EQ(ropethrowscript::ropethrow(rt()), nullptr);
}

TEST_F(RopeTest, CrimeAboveOneDropsThePoliceFlagEveryFrameAndPoliceRaisesItAgain) {
  rope->policeState = true;
  store().setFloat(common::kCrimeRate, 1.0f);  // exactly 1: nothing
  frames(10);
  EXPECT_TRUE(rope->policeState);

  store().setFloat(common::kCrimeRate, 1.0000001f);
  frame(0.02f);
  EXPECT_FALSE(rope->policeState);
  frames(5, 0.02f);  // the first "Police" call, 0.1 s after the first frame, has run
  EXPECT_TRUE(rope->policeState);
}

TEST_F(RopeTest, TwentyKillsTakeTheSinglePrecisionCrimeRateAboveOne) {
  for (int i = 0; i < 19; ++i) rope->Kills();
  EXPECT_FLOAT_EQ(store().getFloat(common::kCrimeRate), 0.95f);
  EXPECT_FALSE(store().getFloat(common::kCrimeRate) > 1.0f);
  rope->policeState = true;
  frame();
  EXPECT_TRUE(rope->policeState);
  rope->Kills();
  EXPECT_GT(store().getFloat(common::kCrimeRate), 1.0f);
  EXPECT_TRUE(rope->killState);
  frame();
  EXPECT_FALSE(rope->policeState);
}

TEST_F(RopeTest, RatingCountdownRunsOnlyWhileTickssIsTwoOrLessAndNotBelowZero) {
  rope->ratinglefts = 10.0f;
  store().setInt(common::kTickss, 3);
  frames(10, 0.1f);
  EXPECT_FLOAT_EQ(rope->ratinglefts, 10.0f);
  store().setInt(common::kTickss, 2);
  frames(10, 0.1f);
  EXPECT_NEAR(rope->ratinglefts, 9.0f, 1e-4f);
  rope->ratinglefts = -0.5f;
  frames(3, 0.1f);
  EXPECT_FLOAT_EQ(rope->ratinglefts, -0.5f);
  EXPECT_LT(rope->timeLeft, 60.0f - 2.0f);  // counts down without bound
}

TEST_F(RopeTest, SpreadWidensTowardItsCapWithSeveralRaysAndNarrowsWithOne) {
  struct Row {
    int rays;
    float from;
    float limit;
  };
  for (const Row& r : {Row{3, 0.0f, 0.025f}, Row{1, 0.025f, 0.0f}, Row{2, 0.1f, 0.025f}}) {
    rope->rayscount = r.rays;
    rope->currentRecoilrope = r.from;
    float last = r.from;
    for (int i = 0; i < 400; ++i) {
      frame();
      const float now = rope->currentRecoilrope;
      // Each frame moves it strictly toward the limit and never past it.
      ASSERT_LT(std::abs(now - r.limit), std::abs(last - r.limit) + 1e-9f) << r.rays << " rays, frame " << i;
      ASSERT_GE((now - r.limit) * (r.from - r.limit), 0.0f) << r.rays << " rays, frame " << i;
      last = now;
    }
    EXPECT_NEAR(last, r.limit, 1e-4f) << r.rays << " rays";
  }
}

TEST_F(RopeTest, HoldingKShootsOnlyWhileTheRopeLineIsHiddenAndLookfalFollowsAFifthOfASecondLater) {
  hold(input::kK);
  line().visible = true;
  frames(3, 0.02f);
  EXPECT_FALSE(rope->lookonce);
  EXPECT_TRUE(recorder().delayedCalls("lookfal").empty());
  line().visible = false;
  frame(0.02f);
  const double shotAt = rt().clock().time;
  EXPECT_TRUE(rope->lookonce);  // a shot, even one that hits nothing
  release(input::kK);
  frames(5, 0.02f);
  EXPECT_TRUE(rope->lookonce);
  frames(10, 0.02f);
  EXPECT_FALSE(rope->lookonce);
  EXPECT_NEAR(recorder().firstCallTime("lookfal") - shotAt, 0.2, 0.005);
}

TEST(TargetTagTable, AimRangesAndCatchDistancesAtTheirEdges) {
  struct Case {
    const char* tag;
    float distance;
    bool aimed;
    float rope;
    bool caught;
  };
  const Case cases[] = {
      {"3", 29.9f, true, 11.99f, true},        {"3", 30.0f, false, 12.0f, false},
      {"1", 29.9f, true, 11.9f, true},         {"Human", 30.0f, false, 12.0f, false},
      {"girl", 29.9f, true, 16.9f, true},      {"girl", 30.0f, false, 17.0f, false},
      {"police", 29.9f, true, 7.99f, true},    {"police", 30.0f, false, 8.0f, false},
      {"Vehicle", 29.0f, true, 9.9f, true},    {"Vehicle", 30.0f, false, 10.0f, false},
      {"StationaryVehicle", 49.0f, false, 30.0f, true},
      {"MovingVehicle", 49.0f, true, 50.0f, true}, {"MovingVehicle", 50.0f, false, 50.01f, false},
      {"policeai", 49.9f, true, 50.0f, true},  {"yellow", 49.0f, true, 50.0f, true},
      {"StationaryBike", 1.0f, false, 0.0f, false},
  };
  for (const Case& c : cases) {
    const common::TargetTag* row = common::findTargetTag(c.tag);
    ASSERT_NE(row, nullptr) << c.tag;
    EXPECT_EQ(common::inAimRange(*row, c.distance), c.aimed) << c.tag << " at " << c.distance;
    EXPECT_EQ(common::catches(*row, c.rope), c.caught) << c.tag << " rope " << c.rope;
  }
  EXPECT_EQ(common::findTargetTag("wall"), nullptr);
  EXPECT_EQ(common::findTargetTag("Girl"), nullptr);  // tags are case-sensitive
  for (const char* t : {"1", "2", "3", "4", "5", "girl", "police", "Vehicle", "StationaryVehicle", "MovingVehicle",
                        "policeai", "yellow", "black", "red", "StationaryBike", "Human"})
    EXPECT_TRUE(common::closeProbeTakes(t)) << t;
  EXPECT_FALSE(common::closeProbeTakes("Bone"));
}

enum class Shape { Person, Car, Box };

// Distances are from the goat; the camera sits about four metres further back.
struct AimCase {
  const char* tag;
  float fromGoat;
  Shape shape;
  bool roped;
  bool pullnearAfter;   // pullnear starts true: out of range clears it, an ignored tag keeps it
  bool navigationOff;   // the agent and motor of a person are switched off
  friend void PrintTo(const AimCase& c, std::ostream* os) {
    *os << "tag " << c.tag << ", " << c.fromGoat << " m from the goat" << (c.roped ? ", roped" : ", not roped");
  }
};

class RopeAimTest : public RopeTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(RopeAimTest, HoldingKAttachesByTagAndRangeFromTheGoat) {
  const AimCase& c = GetParam();
  SceneObject& t = c.shape == Shape::Person ? pedestrianInSight(c.tag, c.fromGoat)
                   : c.shape == Shape::Car  ? carInSight(c.tag, c.fromGoat)
                                            : boxInSight(c.tag, c.fromGoat);
  frame();
  rope->pullnear = true;
  shootOnce();
  ASSERT_EQ(held(), &t) << "the camera ray missed the target";
  EXPECT_NEAR(glm::distance(rope->tgpos, aimPoint(c.fromGoat)), 0.0f, 0.1f);
  EXPECT_EQ(line().visible, c.roped);
  if (c.roped) {
    EXPECT_EQ(line().point0, rig_.ropeOrigin->position());
  } else {
    EXPECT_EQ(rope->pullnear, c.pullnearAfter);
  }
  if (auto* agent = t.component<nav::NavAgent>()) {
    EXPECT_EQ(agent->enabled(), !c.navigationOff);
    EXPECT_EQ(t.component<nav::CharacterMotor>()->enabled(), !c.navigationOff);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, RopeAimTest,
    ::testing::Values(AimCase{"3", 20.0f, Shape::Person, true, true, true},
                      AimCase{"3", 28.0f, Shape::Person, true, true, true},
                      AimCase{"3", 31.0f, Shape::Person, false, false, false},
                      AimCase{"1", 10.0f, Shape::Person, true, true, true},
                      AimCase{"2", 10.0f, Shape::Person, true, true, false},
                      AimCase{"4", 10.0f, Shape::Person, true, true, true},
                      AimCase{"5", 10.0f, Shape::Person, true, true, false},
                      AimCase{"girl", 10.0f, Shape::Person, true, true, false},
                      AimCase{"Human", 10.0f, Shape::Person, true, true, true},
                      AimCase{"police", 10.0f, Shape::Person, true, true, true},
                      AimCase{"police", 29.0f, Shape::Person, true, true, true},
                      AimCase{"MovingVehicle", 48.0f, Shape::Car, true, true, false},
                      AimCase{"MovingVehicle", 51.0f, Shape::Car, false, false, false},
                      AimCase{"policeai", 48.0f, Shape::Car, true, true, false},
                      AimCase{"StationaryVehicle", 28.0f, Shape::Car, true, true, false},
                      AimCase{"StationaryVehicle", 32.0f, Shape::Car, false, false, false},
                      AimCase{"yellow", 48.0f, Shape::Box, true, true, false},
                      AimCase{"StationaryBike", 5.0f, Shape::Box, false, true, false},
                      AimCase{"wall", 5.0f, Shape::Box, false, true, false}),
    [](const auto& info) {
      return std::string("tag_") + info.param.tag + "_at_" + std::to_string(static_cast<int>(info.param.fromGoat));
    });

// On flat ground the camera's slightly lowered view meets the street some twenty metres out:
// the street is no target, so people beyond it cannot be roped and people before it can.
TEST_F(RopeTest, OnTheStreetTheRopeReachesThePedestrianAheadButNotOneBeyondTheViewsGroundPoint) {
  struct Row {
    float z;  // metres ahead of the goat, standing on the street in line with the camera
    bool roped;
  };
  ground();
  for (const Row& r : {Row{16.0f, true}, Row{26.0f, false}}) {
    SceneObject& t = pedestrian("3", {rig_.cam->position().x, 0.0f, r.z});
    frame();
    rope->pullnear = false;
    line().visible = false;
    shootOnce();
    EXPECT_EQ(line().visible, r.roped) << "at " << r.z;
    EXPECT_EQ(rope->pullnear, r.roped) << "at " << r.z;
    ASSERT_NE(held(), nullptr) << "at " << r.z;
    EXPECT_EQ(held()->tag(), r.roped ? "3" : "Street") << "at " << r.z;
    rt().destroyNow(&t);
  }
}

TEST_F(RopeTest, NoClearanceKeepsTheNewAimButAttachesNothingAndStopsTheRays) {
  // The rope origin off to the side: its line to a point past the thin target never touches it.
  boxInSight("3", 20.0f);
  rig_.ropeOrigin->setPosition(aimPoint(20.0f) + math::Vec3(10.0f, 0.0f, 1.5f));
  frame();
  rope->rayscount = 3;
  math::Random oneRay = rt().random();
  oneRay.insideUnitSphere();
  shootOnce();
  EXPECT_TRUE(rope->centerHit.hit());
  EXPECT_FALSE(rope->hit.hit());
  EXPECT_NEAR(glm::distance(rope->tgpos, aimPoint(20.0f)), 0.0f, 0.1f);
  EXPECT_FALSE(rope->pullnear);
  EXPECT_FALSE(line().visible);
  // Exactly one spread sample was drawn: the later rays were not cast.
  EXPECT_EQ(rt().random().insideUnitSphere(), oneRay.insideUnitSphere());
}

TEST_F(RopeTest, EveryRayDrawsASpreadSampleWhenItMeetsATagTheRopeIgnores) {
  boxInSight("wall", 20.0f, 6.0f);
  frame();
  rope->rayscount = 3;
  math::Random threeRays = rt().random();
  for (int i = 0; i < 3; ++i) threeRays.insideUnitSphere();
  shootOnce();
  ASSERT_NE(held(), nullptr);
  EXPECT_EQ(held()->tag(), "wall");
  EXPECT_EQ(rt().random().insideUnitSphere(), threeRays.insideUnitSphere());
}

// At its cap the spread holds still, so a shot's ray directions can be foretold from a copy of the
// run's random numbers. Only the last ray, whose offset is scaled by its index, meets the target:
// the rope holds it only when each miss goes on to the next ray.
TEST_F(RopeTest, MissedRaysGoOnAndEachRaysSpreadGrowsWithItsIndex) {
  const int rays = 6;
  const float cap = 0.025f;
  rope->rayscount = rays;
  rope->currentRecoilrope = cap;
  frame();
  ASSERT_FLOAT_EQ(rope->currentRecoilrope, cap);

  const math::Vec3 c = rig_.cam->position();
  const math::Vec3 f = rig_.cam->forward();
  const float depth = 45.0f;  // metres ahead of the camera, inside a traffic car's aim range
  auto at = [&](const math::Vec3& d) { return c + d * (depth / d.z); };
  math::Random preview = rt().random();
  std::vector<math::Vec3> scaled, unscaled;
  for (int i = 0; i < rays; ++i) {
    const math::Vec3 s = preview.insideUnitSphere() * cap;
    scaled.push_back(at(f + s * float(std::max(i, 1))));
    unscaled.push_back(at(f + s));
  }
  const math::Vec3 last = scaled.back();
  for (int i = 0; i + 1 < rays; ++i) ASSERT_GT(glm::distance(scaled[i], last), 0.8f) << "ray " << i << " of this seed";
  for (int i = 0; i < rays; ++i) ASSERT_GT(glm::distance(unscaled[i], last), 0.8f) << "unscaled ray " << i;

  SceneObject& t = box("Target", "MovingVehicle", last + math::Vec3(0.0f, 0.0f, 0.05f), {0.5f, 0.5f, 0.1f});
  frame();
  shootOnce();
  EXPECT_EQ(held(), &t);
  EXPECT_TRUE(line().visible);
  EXPECT_TRUE(rope->cancelpull);  // a traffic car within 50 is caught on the frame it is roped
  EXPECT_NEAR(glm::distance(line().point1, last), 0.0f, 0.1f);
}

TEST_F(RopeTest, CloseProbeTakesTaggedObjectsWithin1Point7) {
  struct Case {
    const char* tag;
    float distance;
    bool taken;
  };
  // The probe runs from a metre above the goat's feet along the camera's view.
  const math::Vec3 from = rig_.goat->position() + math::Vec3(0.0f, 1.0f, 0.0f);
  const math::Vec3 view = glm::normalize(rig_.cam->forward());
  for (const Case& c : {Case{"3", 1.5f, true}, Case{"StationaryBike", 1.68f, true}, Case{"3", 1.72f, false},
                        Case{"wall", 1.0f, false}}) {
    rope->pulledObject = nullptr;
    SceneObject& t = box("Probe", c.tag, from + view * (c.distance + 0.05f), {1.0f, 1.0f, 0.1f});
    frames(2);
    EXPECT_EQ(rope->pulledObject.get() == &t, c.taken) << c.tag << " at " << c.distance;
    rt().destroyNow(&t);
  }
}

struct CatchCase {
  const char* tag;
  const char* copyRoot;  // the ragdoll copy's root name
  int coins;
  int sound;             // index of the hit sound in `die`
  friend void PrintTo(const CatchCase& c, std::ostream* os) {
    *os << "tag " << c.tag << " -> " << c.copyRoot << ", " << c.coins << " coins, sound " << c.sound;
  }
};

class RopeCatchTest : public RopeTest, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(RopeCatchTest, HoldingKCatchesMakesTheCopyPaysOnceSoundsAndCarries) {
  const CatchCase& c = GetParam();
  const bool officer = std::string(c.tag) == "police";
  SceneObject& t = pedestrianInSight(c.tag, 20.0f);
  frame();
  ASSERT_TRUE(ropeAndCatch());
  EXPECT_FALSE(rope->pullnear);
  SceneObject* copy = copyOf(officer);
  SceneObject* bone = boneOf(officer);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(copy->name(), c.copyRoot);
  EXPECT_EQ(bone->name(), "Hips");
  EXPECT_FALSE(copy->isTemplate());
  for (int i = 0; i < static_cast<int>(rope->die.size()); ++i)
    EXPECT_EQ(rope->die[i]->isPlaying(), i == c.sound) << "hit sound " << i;
  EXPECT_EQ(store().getInt(common::kGameCoins), c.coins);
  EXPECT_FLOAT_EQ(store().getFloat(common::kCrimeRate), 0.05f);

  frames(30, kThrowFrame);
  EXPECT_FALSE(t.activeSelf());  // the copy replaces the pedestrian
  EXPECT_TRUE(line().visible);
  EXPECT_LT(glm::distance(line().point1, bone->position()), 0.5f);
  EXPECT_EQ(recorder().storeWrites(common::kGameCoins).back()["value"], c.coins);
  int paid = 0;
  for (const auto& w : recorder().storeWrites(common::kGameCoins)) paid += w["value"] == c.coins;
  EXPECT_EQ(paid, 1) << "pays once";
  EXPECT_FLOAT_EQ(camera->maxDistance, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(People, RopeCatchTest,
                         ::testing::Values(CatchCase{"1", "Person1", 10, 0}, CatchCase{"2", "Person2", 10, 0},
                                           CatchCase{"3", "Person3", 10, 0}, CatchCase{"4", "Person4", 10, 0},
                                           CatchCase{"5", "Person5", 10, 0}, CatchCase{"girl", "Girl", 10, 1},
                                           CatchCase{"Human", "Human", 10, 0}, CatchCase{"police", "Police", 15, 0}),
                         [](const auto& info) { return std::string("tag_") + info.param.tag; });

TEST_F(RopeTest, CoinsAndCrimeAddUpOverSeveralCatches) {
  struct Row {
    const char* tag;
    int coinsAfter;
  };
  const Row rows[] = {{"3", 10}, {"police", 25}, {"girl", 35}, {"Human", 45}};
  int n = 0;
  for (const Row& r : rows) {
    SceneObject& t = pedestrianInSight(r.tag, 20.0f);
    frame();
    rope->cancelpull = false;
    line().visible = false;
    ASSERT_TRUE(ropeAndCatch()) << r.tag;
    ++n;
    EXPECT_EQ(store().getInt(common::kGameCoins), r.coinsAfter) << r.tag;
    EXPECT_NEAR(store().getFloat(common::kCrimeRate), 0.05f * n, 1e-5f) << r.tag;
    rt().destroyNow(&t);
    for (SceneObject* copy : {rope->ragdollobject.get(), rope->policeragdollobject.get()})
      if (copy) rt().destroyNow(copy);
  }
  EXPECT_EQ(recorder().storeWrites(common::kGameCoins).back()["value"], 45);
}

TEST_F(RopeTest, ThePulledPersonRisesAndSpinsOnTheRope) {
  SceneObject& t = pedestrianInSight("3", 25.0f);
  frame();
  const math::Vec3 before = t.position();
  const int pulls = 20;
  hold(input::kK);
  frames(pulls, kThrowFrame);
  release(input::kK);
  ASSERT_TRUE(rope->pullnear);
  ASSERT_FALSE(rope->cancelpull);
  // Dragging alone never takes it above the rope's origin; the lift on each pull frame does.
  EXPECT_GT(t.position().y, rig_.ropeOrigin->position().y + 0.5f);
  EXPECT_LT(glm::distance(t.position(), rig_.ropeOrigin->position()), glm::distance(before, rig_.ropeOrigin->position()));
  // At least 0.2 degrees about each axis on each pull frame.
  const float turned = math::angle(t.rotation(), math::kIdentity);
  EXPECT_GT(turned, 0.3f * pulls);
}

// On the catch frame the copy's rope bone is pulled a twelfth of the way in (five times the
// frame time), and from then on each carried frame pulls it in by 1.5 times the frame time.
TEST_F(RopeTest, TheCaughtBoneIsDraggedHardOnceThenGentlyWhileCarried) {
  pedestrianInSight("3", 20.0f);
  frame();
  hold(input::kK);
  playUntil([&] { return rope->cancelpull; }, 600, kThrowFrame);
  release(input::kK);
  ASSERT_TRUE(rope->cancelpull);
  SceneObject* copy = copyOf(false);
  SceneObject* bone = boneOf(false);
  ASSERT_TRUE(copy && bone);
  // Where the bone stood in the fresh copy, before any drag.
  SceneObject* templ = rope->ragdoll[common::findTargetTag("3")->ragdollTemplate].get();
  ASSERT_NE(templ, nullptr);
  const SceneObject* templBone = templ->findChild("Armature/Skeleton/Root/Hips");
  ASSERT_NE(templBone, nullptr);
  const math::Vec3 boneAtSpawn = copy->transformPoint(templ->inverseTransformPoint(templBone->position()));
  const math::Vec3 origin = line().point0;
  const math::Vec3 afterCatchDrag = math::lerp(boneAtSpawn, origin, kThrowFrame * 5.0f);
  EXPECT_LT(glm::distance(line().point1, afterCatchDrag), 1e-3f);
  EXPECT_LT(glm::distance(bone->position(), math::lerp(afterCatchDrag, origin, kThrowFrame * 1.5f)), 1e-3f);

  for (int i = 0; i < 5; ++i) {
    frame(kThrowFrame);
    const math::Vec3 lineEnd = line().point1;  // the bone where this frame found it
    EXPECT_GT(glm::distance(lineEnd, line().point0), 1.0f);
    EXPECT_LT(glm::distance(bone->position(), math::lerp(lineEnd, line().point0, kThrowFrame * 1.5f)), 1e-3f) << "frame " << i;
  }
}

// The girl's rope end is taken from where she is now; other people's from where the rope last
// left them. With long frames each pull step moves a long way, so the two rules part by a frame.
TEST_F(RopeTest, TheGirlIsCaughtOnTheFirstFrameThatFindsHerWithinSeventeenMetres) {
  const float delta = 0.1f;  // seconds: each pull step closes 15% of the gap
  SceneObject& girl = pedestrianInSight("girl", 19.5f);
  frame(delta);
  hold(input::kK);
  std::vector<math::Vec3> before;  // her position as each frame starts
  for (int i = 0; i < 100 && !rope->cancelpull; ++i) {
    before.push_back(girl.position());
    frame(delta);
  }
  ASSERT_TRUE(rope->cancelpull);
  const math::Vec3 origin = rig_.ropeOrigin->position();
  ASSERT_GE(before.size(), 2u);
  // The shot frame attaches and pulls at once.
  for (size_t i = 0; i + 1 < before.size(); ++i)
    EXPECT_GE(glm::distance(before[i], origin), 17.0f) << "caught late: frame " << i << " began within reach";
  EXPECT_LT(glm::distance(before.back(), origin), 17.0f);
}

TEST_F(RopeTest, GirlIsCaughtSoonerThanOthersAndPoliceLater) {
  // Ropes start 20 m long; the number of pull frames to the catch orders the catch distances.
  auto framesToCatch = [&](const char* tag) {
    SceneObject& t = pedestrianInSight(tag, 20.0f);
    frame();
    rope->cancelpull = false;
    line().visible = false;
    hold(input::kK);
    const int n = playUntil([&] { return rope->cancelpull; }, 600, kThrowFrame);
    release(input::kK);
    rt().destroyNow(&t);
    // The copy left hanging would stand in the next target's line of sight.
    for (scene::ObjectRef* copy : {&rope->ragdollobject, &rope->policeragdollobject})
      if (scene::SceneObject* o = copy->get()) rt().destroyNow(o);
    return n;
  };
  int girl = framesToCatch("girl");
  int person = framesToCatch("3");
  int officer = framesToCatch("police");
  EXPECT_LT(girl, person);
  EXPECT_LT(person, officer);
  EXPECT_LT(officer, 600);
}

TEST_F(RopeTest, CarriedCopyGravityFollowsTheFlightFlags) {
  pedestrianInSight("3", 20.0f);
  frame();
  ASSERT_TRUE(ropeAndCatch());
  auto bodies = rope->ragdollobject->componentsInChildren<physics::PhysicsBody>();
  ASSERT_FALSE(bodies.empty());
  auto all = [&](bool on) {
    for (auto* b : bodies)
      if (b->useGravity() != on) return false;
    return true;
  };
  struct Step {
    bool flynow;
    bool flyend;
    bool gravity;
    float cameraAfter;  // from 3.5
  };
  for (const Step& s : {Step{true, true, false, 3.5f}, Step{false, true, false, 3.5f}, Step{false, false, true, 5.0f},
                        Step{true, false, false, 3.5f}}) {
    pbb->flynow = s.flynow;
    pbb->flyend = s.flyend;
    camera->maxDistance = 3.5f;
    frame();
    EXPECT_TRUE(all(s.gravity)) << "flynow " << s.flynow << " flyend " << s.flyend;
    EXPECT_FLOAT_EQ(camera->maxDistance, s.cameraAfter) << "flynow " << s.flynow << " flyend " << s.flyend;
  }
}

TEST_F(RopeTest, NothingCarriedBringsTheCameraInUnlessFlying) {
  camera->maxDistance = 4.0f;
  pbb->flyend = true;
  frame();
  EXPECT_FLOAT_EQ(camera->maxDistance, 4.0f);
  pbb->flyend = false;
  frame();
  EXPECT_FLOAT_EQ(camera->maxDistance, 2.0f);
}

TEST_F(RopeTest, DestroyedTargetAndCopyWhileCarriedDoNotCrash) {
  SceneObject& t = pedestrianInSight("3", 25.0f);
  frame();
  shootOnce();
  frames(2, kThrowFrame);
  ASSERT_TRUE(rope->pullnear);
  rt().destroy(&t);  // mid-pull
  frames(5);
  EXPECT_FALSE(held());
  EXPECT_FALSE(rope->pullnear);  // the rope lets go of a target that is gone

  SceneObject& u = pedestrianInSight("4", 20.0f);
  frame();
  rope->pullnear = false;
  line().visible = false;
  ASSERT_TRUE(ropeAndCatch());
  rt().destroy(rope->ragdollobject.get());
  frames(3);
  rt().destroy(&u);
  frames(3);
  EXPECT_FALSE(rope->cancelpull);
}

// What the knock-down leaves: while it lasts, each frame asks for both stop calls two seconds on;
// each stop asks for the release of the knocked object one second after it.
TEST_F(RopeTest, KnockDownStopsAfterTwoSecondsAndLetsGoAfterThree) {
  SceneObject& t = box("Close", "3", rig_.goat->position() + math::Vec3(0.0f, 1.0f, 1.2f), {1.0f, 1.0f, 0.2f});
  frames(2, 0.02f);
  ASSERT_EQ(rope->pulledObject.get(), &t);
  t.setActive(false);  // out of the probe's way, so nothing takes it again
  rope->objecthit = true;
  rope->ragdollcreated = false;
  rope->policeragdollcreated = false;
  frame(0.02f);
  const double knockedAt = rt().clock().time;
  frames(95, 0.02f);  // 1.9 s after
  EXPECT_TRUE(rope->objecthit);
  EXPECT_FALSE(rope->ragdollcreated);
  EXPECT_FALSE(rope->policeragdollcreated);
  frames(10, 0.02f);  // 2.1 s
  EXPECT_FALSE(rope->objecthit);
  EXPECT_TRUE(rope->ragdollcreated);
  EXPECT_TRUE(rope->policeragdollcreated);
  EXPECT_EQ(rope->pulledObject.get(), &t);
  frames(50, 0.02f);  // 3.1 s
  EXPECT_FALSE(rope->pulledObject);

  EXPECT_NEAR(recorder().firstCallTime("stopObjecthit") - knockedAt, 2.0, 0.005);
  EXPECT_NEAR(recorder().firstCallTime("stopPoliceObjecthit") - knockedAt, 2.0, 0.005);
  EXPECT_NEAR(recorder().firstCallTime("destoryobject") - knockedAt, 3.0, 0.005);
}

// Operations reached by name, as a delayed call, a button or an animation event reaches them.
TEST_F(RopeTest, OperationsByName) {
  struct Row {
    const char* operation;
    void (*arrange)(ropethrowscript&, SceneObject&);
    bool (*done)(const ropethrowscript&);
  };
  const Row rows[] = {
      {"jussgo", [](ropethrowscript& r, SceneObject& o) { r.justgo = true; r.hitObject = &o; },
       [](const ropethrowscript& r) { return !r.justgo && !r.hitObject; }},
      {"lookfal", [](ropethrowscript& r, SceneObject&) { r.lookonce = true; },
       [](const ropethrowscript& r) { return !r.lookonce; }},
      {"leanoff", [](ropethrowscript& r, SceneObject&) { r.lean = false; }, [](const ropethrowscript& r) { return r.lean; }},
      {"nearoff", [](ropethrowscript& r, SceneObject&) { r.near = false; }, [](const ropethrowscript& r) { return r.near; }},
      {"destoryobject", [](ropethrowscript& r, SceneObject& o) { r.pulledObject = &o; },
       [](const ropethrowscript& r) { return !r.pulledObject; }},
      {"Call_Fun", [](ropethrowscript& r, SceneObject&) { r.killState = false; },
       [](const ropethrowscript& r) { return r.killState; }},
  };
  SceneObject& thing = rt().createObject("Thing");
  for (const Row& row : rows) {
    row.arrange(*rope, thing);
    ASSERT_FALSE(row.done(*rope)) << row.operation;
    ASSERT_TRUE(rt().schedule(*rope, row.operation, 0.1f)) << row.operation;
    frames(2, 0.02f);
    EXPECT_FALSE(row.done(*rope)) << row.operation << " ran early";
    frames(4, 0.02f);
    EXPECT_TRUE(row.done(*rope)) << row.operation;
  }
  EXPECT_FALSE(rt().schedule(*rope, "JussGo", 0.1f));  // names are exact
}

TEST_F(RopeTest, RatingPromptButtons) {
  SceneObject* rating = rope->ratingss.get();
  ASSERT_NE(rating, nullptr);
  rating->setActive(true);
  SceneObject* controls = nullptr;
  for (SceneObject* r : rt().roots())
    if (r->name() == "Controls") controls = r;
  ASSERT_NE(controls, nullptr);
  rope->controls = {controls};

  rope->ratinglefts = 12.0f;
  ASSERT_TRUE(scene::SceneRuntime::callOperation(*rope, "cancels"));
  EXPECT_EQ(store().getInt(common::kTickss), 1);
  EXPECT_FLOAT_EQ(rope->ratinglefts, 300.0f);
  EXPECT_TRUE(rope->dis);
  EXPECT_FALSE(rating->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  scene::SceneRuntime::callOperation(*rope, "cancels");
  EXPECT_EQ(store().getInt(common::kTickss), 2);
  frames(5, 0.1f);
  EXPECT_LT(rope->ratinglefts, 300.0f);  // still counting at 2
  scene::SceneRuntime::callOperation(*rope, "cancels");
  frames(5, 0.1f);
  EXPECT_FLOAT_EQ(rope->ratinglefts, 300.0f);  // stopped at 3

  rating->setActive(true);
  scene::SceneRuntime::callOperation(*rope, "oks");
  scene::SceneRuntime::callOperation(*rope, "oks");
  EXPECT_EQ(store().getInt(common::kTickss), 4);
  EXPECT_FALSE(rating->activeSelf());
  auto calls = recorder().where("host_call", "method", "openUrl");
  ASSERT_EQ(calls.size(), 2u);
  const std::string url = calls[0]["url"];
  EXPECT_NE(url.find("id=com.quillmoor.hornwild"), std::string::npos) << url;
  EXPECT_NE(url.find("hl=en"), std::string::npos) << url;
}

// Police cars go by tag; officers only with their shooter, the waves' attackers only with their
// walk at the goat: officers and people of those tags without one stay.
TEST_F(RopeTest, ClearingPoliceRemovesThePoliceActorsAndSpawnsTheAdvertCopyEachPress) {
  struct Row {
    const char* name;
    const char* tag;
    bool shooter;
    bool attacker;
    bool stays;
  };
  const Row rows[] = {
      {"car 1", "policeai", false, false, false}, {"car 2", "policeai", false, false, false},
      {"officer", "police", true, false, false},  {"guard", "police", false, false, true},
      {"attacker 2", "2", false, true, false},     {"walker 2", "2", false, false, true},
      {"attacker 5", "5", false, true, false},     {"walker 5", "5", false, false, true},
      {"walker 3", "3", false, true, true},        {"stray", "Untagged", true, false, true},
  };
  std::vector<scene::ObjectRef> made;
  for (const Row& r : rows) {
    SceneObject& o = rt().createObject(r.name);
    o.setTag(r.tag);
    o.setPosition({40.0f, 0.0f, 40.0f});  // far from the goat: the officer never shoots
    if (r.shooter) o.addComponent<police::policeshootscript>();
    if (r.attacker) o.addComponent<police::Rotate_Round>();
    made.push_back(&o);
  }
  store().setFloat(common::kCrimeRate, 0.6f);
  frame();
  scene::SceneRuntime::callOperation(*rope, "clrpolice");
  scene::SceneRuntime::callOperation(*rope, "clrpolice");
  frame();
  EXPECT_EQ(store().getFloat(common::kCrimeRate), 0.0f);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(static_cast<bool>(made[i]), rows[i].stays) << rows[i].name;
  EXPECT_EQ(recorder().where("object_spawned", "from", "Advert").size(), 2u);
}

}  // namespace
}  // namespace hw::rope
