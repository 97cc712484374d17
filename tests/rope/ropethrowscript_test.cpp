#include "rope/ropethrowscript.h"

#include "menus/saved_keys.h"
#include "platform/graphics/line_shape.h"
#include "platform/input/input.h"
#include "platform/log/trace.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/store/settings_store.h"
#include "player/camera_behaviour.h"
#include "support/scene_fixture.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

namespace hw::rope {
namespace {

using scene::SceneObject;

// Holds the keys a test names, every frame.
class HeldKeys : public input::InputSource {
 public:
  void poll(long long, input::InputFrame& frame) override {
    for (int k : keys) frame.press(k);
  }
  std::set<int> keys;
};

// The goat at the origin looking along +Z; its camera sits at the goat's own position so an aimed
// point's distance from the camera is its distance from the controller.
constexpr const char* kRig = R"({
  "templates": [{"name": "Ad"}],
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
        "die": ["Player/Hit0", "Player/Hit1"], "ratingss": "Rating", "controls": ["Controls"],
        "ads": {"template": "Ad"}}
     ],
     "children": [
       {"name": "cam"},
       {"name": "RopeOrigin", "position": [0, 0, 0.5], "components": [{"type": "LineShape", "visible": false}]},
       {"name": "neck", "position": [0, 1.2, 0.7]},
       {"name": "Hit0", "components": [{"type": "SoundSource", "clip": "hit"}]},
       {"name": "Hit1", "components": [{"type": "SoundSource", "clip": "hit"}]}
     ]},
    {"name": "Rating"},
    {"name": "Controls", "active": false}
  ]
})";

class RopeTest : public testing::SceneFixture {
 protected:
  RopeTest() {
    EXPECT_TRUE(rt().loadSceneFromText(kRig, "rig.json", "Rig")) << rt().lastLoadError();
    player = rt().findByName("Player");
    rope = player->component<ropethrowscript>();
    rt().input().addSource(&keys);
    frame();  // start
  }
  ~RopeTest() override { rt().input().removeSource(&keys); }

  graphics::LineShape& line() { return *rt().findByName("Player")->findChild("RopeOrigin")->component<graphics::LineShape>(); }
  store::SettingsStore& store() { return rt().store(); }

  // A box target whose face towards the goat is `distance` ahead on the camera ray (or at height y).
  SceneObject& target(const std::string& tag, float distance, float y = 0.0f, float depth = 1.0f) {
    SceneObject& o = rt().createObject("target " + tag);
    o.setTag(tag);
    o.setPosition({0.0f, y, distance + depth * 0.5f});
    auto& box = o.addComponent<physics::BoxShape>();
    box.size = {1.0f, 1.0f, depth};
    box.refresh();
    return o;
  }
  SceneObject& pedestrian(const std::string& tag, float distance) {
    SceneObject& o = target(tag, distance);
    o.addComponent<nav::NavAgent>();
    o.addComponent<nav::CharacterMotor>();
    return o;
  }

  // Shoots and pulls until the catch (or gives up after ten seconds of frames).
  void shootAndCatch() {
    rope->RayShoot();
    for (int i = 0; i < 600 && !rope->cancelpull; ++i) frame(1.0f / 60.0f);
  }

  HeldKeys keys;
  SceneObject* player = nullptr;
  ropethrowscript* rope = nullptr;
};

TEST_F(RopeTest, StartPublishesTheControllerAndClearsTheGameCoins) {
  store().setInt(menus::kGameCoins, 70);
  auto& other = rt().createObject("Other");
  auto& r = other.addComponent<ropethrowscript>();
  frame();
  EXPECT_EQ(ropethrowscript::ropethrow.get(), &r);
  EXPECT_TRUE(r.ragdollcreated);
  EXPECT_TRUE(r.policeragdollcreated);
  EXPECT_EQ(store().getInt(menus::kGameCoins), 0);
  EXPECT_EQ(r.offset, other.position() + math::Vec3(0.0f, 0.2f, 0.2f));
}

TEST_F(RopeTest, DestroyingTheControllerMidPlayResetsCrimeAndCoins) {
  store().setFloat(menus::kCrimeRate, 0.4f);
  store().setInt(menus::kGameCoins, 55);
  rt().destroy(player);
  frame();
  EXPECT_EQ(store().getFloat(menus::kCrimeRate), 0.0f);
  EXPECT_EQ(store().getInt(menus::kGameCoins), 0);
  EXPECT_FALSE(ropethrowscript::ropethrow);
}

TEST_F(RopeTest, CrimeAboveOneDropsThePoliceFlagEveryFrameAndPoliceRaisesItAgain) {
  rope->policeState = true;
  store().setFloat(menus::kCrimeRate, 1.0f);  // exactly 1: nothing
  frames(10);
  EXPECT_TRUE(rope->policeState);

  store().setFloat(menus::kCrimeRate, 1.0000001f);
  frame(0.02f);
  EXPECT_FALSE(rope->policeState);
  frames(5, 0.02f);  // the first "Police" call, 0.1 s after the first frame, has run
  EXPECT_TRUE(rope->policeState);
}

TEST_F(RopeTest, TwentyKillsTakeTheSinglePrecisionCrimeRateAboveOne) {
  for (int i = 0; i < 19; ++i) rope->Kills();
  EXPECT_FLOAT_EQ(store().getFloat(menus::kCrimeRate), 0.95f);
  EXPECT_FALSE(store().getFloat(menus::kCrimeRate) > 1.0f);
  rope->policeState = true;
  frame();
  EXPECT_TRUE(rope->policeState);
  rope->Kills();
  EXPECT_GT(store().getFloat(menus::kCrimeRate), 1.0f);
  EXPECT_TRUE(rope->killState);
  frame();
  EXPECT_FALSE(rope->policeState);
}

TEST_F(RopeTest, RatingCountdownRunsOnlyWhileTickssIsTwoOrLessAndNotBelowZero) {
  rope->ratinglefts = 10.0f;
  store().setInt(menus::kTickss, 3);
  frames(10, 0.1f);
  EXPECT_FLOAT_EQ(rope->ratinglefts, 10.0f);
  store().setInt(menus::kTickss, 2);
  frames(10, 0.1f);
  EXPECT_NEAR(rope->ratinglefts, 9.0f, 1e-4f);
  rope->ratinglefts = -0.5f;
  frames(3, 0.1f);
  EXPECT_FLOAT_EQ(rope->ratinglefts, -0.5f);
  EXPECT_LT(rope->timeLeft, 60.0f - 2.0f);  // counts down without bound
}

TEST_F(RopeTest, SpreadDecaysByTheGapEachFrame) {
  rope->currentRecoilrope = 1.0f;
  frame();
  EXPECT_FLOAT_EQ(rope->currentRecoilrope, 0.98f);
  rope->rayscount = 3;
  rope->currentRecoilrope = 1.0f;
  frame();
  EXPECT_FLOAT_EQ(rope->currentRecoilrope, 1.0f + (0.025f - 1.0f) * 0.03f);
}

TEST_F(RopeTest, HoldingKShootsOnlyWhileTheRopeLineIsHidden) {
  keys.keys = {input::kK};
  line().visible = true;
  frames(3);
  EXPECT_FALSE(rope->lookonce);
  line().visible = false;
  frame();
  EXPECT_TRUE(rope->lookonce);  // a shot, even one that hits nothing
  keys.keys.clear();
  frames(15);  // "lookfal" 0.2 s later
  EXPECT_FALSE(rope->lookonce);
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
    const TargetTag* row = findTargetTag(c.tag);
    ASSERT_NE(row, nullptr) << c.tag;
    EXPECT_EQ(inAimRange(*row, c.distance), c.aimed) << c.tag << " at " << c.distance;
    EXPECT_EQ(catches(*row, c.rope), c.caught) << c.tag << " rope " << c.rope;
  }
  EXPECT_EQ(findTargetTag("wall"), nullptr);
  EXPECT_EQ(findTargetTag("Girl"), nullptr);  // tags are case-sensitive
  for (const char* t : {"1", "2", "3", "4", "5", "girl", "police", "Vehicle", "StationaryVehicle", "MovingVehicle",
                        "policeai", "yellow", "black", "red", "StationaryBike", "Human"})
    EXPECT_TRUE(closeProbeTakes(t)) << t;
  EXPECT_FALSE(closeProbeTakes("Bone"));
}

struct AimCase {
  const char* tag;
  float distance;
  bool roped;
  bool pullnearAfter;  // pullnear starts true: out of range clears it, an ignored tag keeps it
};

class RopeAimTest : public RopeTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(RopeAimTest, RayShootAttachesByTagAndRange) {
  const AimCase& c = GetParam();
  SceneObject& t = c.roped && std::string(c.tag) == "3" ? pedestrian(c.tag, c.distance) : target(c.tag, c.distance);
  frame();
  rope->pullnear = true;
  rope->cancelpull = false;
  rope->RayShoot();
  ASSERT_TRUE(rope->centerHit.hit());
  EXPECT_EQ(rope->centerHit.object(), &t);
  // Bullet's convex casts stop within a collision margin of the face.
  EXPECT_NEAR(rope->tgpos.z, c.distance, 0.02f);
  EXPECT_NEAR(rope->jrlt, c.distance, 0.02f);
  EXPECT_EQ(line().visible, c.roped);
  EXPECT_EQ(rope->pullnear, c.pullnearAfter);
  if (c.roped) {
    EXPECT_EQ(line().point1, rope->tgpos);
    EXPECT_EQ(line().point0, player->findChild("RopeOrigin")->position());
  }
  if (auto* agent = t.component<nav::NavAgent>()) {
    EXPECT_FALSE(agent->enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, RopeAimTest,
    ::testing::Values(AimCase{"3", 20.0f, true, true}, AimCase{"3", 29.5f, true, true},
                      AimCase{"3", 30.5f, false, false}, AimCase{"MovingVehicle", 49.0f, true, true},
                      AimCase{"StationaryVehicle", 49.0f, false, false}, AimCase{"StationaryBike", 5.0f, false, true},
                      AimCase{"wall", 5.0f, false, true}),
    [](const auto& info) {
      return std::string(info.param.tag) + "_at_" + std::to_string(static_cast<int>(info.param.distance * 10));
    });

TEST_F(RopeTest, NoClearanceKeepsTheNewAimButAttachesNothingAndStopsTheRays) {
  // The rope origin off to the side: its line to a point past the thin target never touches it.
  target("3", 20.0f, 0.0f, 0.5f);
  player->findChild("RopeOrigin")->setPosition({10.0f, 0.0f, 21.5f});
  frame();
  rope->rayscount = 3;
  math::Random oneRay = rt().random();
  oneRay.insideUnitSphere();
  rope->RayShoot();
  EXPECT_TRUE(rope->centerHit.hit());
  EXPECT_FALSE(rope->hit.hit());
  EXPECT_NEAR(rope->tgpos.z, 20.0f, 0.02f);
  EXPECT_FALSE(rope->pullnear);
  EXPECT_FALSE(line().visible);
  // Exactly one spread sample was drawn: the later rays were not cast.
  EXPECT_EQ(rt().random().insideUnitSphere(), oneRay.insideUnitSphere());
}

TEST_F(RopeTest, EveryRayDrawsASpreadSampleWhenTheLineIsClear) {
  target("wall", 20.0f);
  frame();
  rope->rayscount = 3;
  math::Random threeRays = rt().random();
  for (int i = 0; i < 3; ++i) threeRays.insideUnitSphere();
  rope->RayShoot();
  EXPECT_EQ(rt().random().insideUnitSphere(), threeRays.insideUnitSphere());
}

TEST_F(RopeTest, CloseProbeTakesTaggedObjectsWithin1Point7) {
  struct Case {
    const char* tag;
    float distance;
    bool taken;
  };
  // Bullet's cast distances carry float noise, so the edges are probed a centimetre either side.
  for (const Case& c : {Case{"3", 1.5f, true}, Case{"StationaryBike", 1.69f, true}, Case{"3", 1.71f, false},
                        Case{"wall", 1.0f, false}}) {
    rope->pulledObject = nullptr;
    SceneObject& t = target(c.tag, c.distance, 1.0f);  // the probe starts 1 unit above the goat
    frames(2);
    EXPECT_EQ(rope->pulledObject.get() == &t, c.taken) << c.tag << " at " << c.distance;
    rt().destroyNow(&t);
  }
}

TEST_F(RopeTest, CloseProbeLooksPastTheGoatsOwnCapsule) {
  // The probe starts inside the goat's own collider, 1 unit above its feet.
  auto& body = player->addComponent<physics::PhysicsBody>();
  body.setKinematic(true);
  auto& capsule = player->addComponent<physics::CapsuleShape>();
  capsule.center = {0.0f, 0.8f, 0.0f};
  capsule.radius = 0.35f;
  capsule.height = 1.6f;
  capsule.refresh();
  SceneObject& t = target("3", 1.5f, 1.0f);
  frames(2);
  EXPECT_EQ(rope->pulledObject.get(), &t);
}

struct CatchCase {
  const char* tag;
  const char* templateRoot;  // the copy's root name
  int coins;
};

class RopeCatchTest : public RopeTest, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(RopeCatchTest, PullCatchesMakesTheCopyPaysOnceAndCarries) {
  const CatchCase& c = GetParam();
  const bool officer = std::string(c.tag) == "police";
  SceneObject& t = pedestrian(c.tag, 20.0f);
  frame();
  shootAndCatch();
  ASSERT_TRUE(rope->cancelpull);
  EXPECT_FALSE(rope->pullnear);
  SceneObject* copy = (officer ? rope->policeragdollobject : rope->ragdollobject).get();
  SceneObject* bone = (officer ? rope->policergdobject : rope->rgdobject).get();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(copy->name(), c.templateRoot);
  EXPECT_EQ(bone->name(), "Hips");
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(store().getInt(menus::kGameCoins), c.coins);
  EXPECT_FLOAT_EQ(store().getFloat(menus::kCrimeRate), 0.05f);

  frames(30);
  EXPECT_FALSE(t.activeSelf());  // the copy replaces the pedestrian
  EXPECT_TRUE(line().visible);
  // The line ends at the bone before the frame's drag step moves the bone on.
  EXPECT_LT(glm::distance(line().point1, bone->position()), 0.5f);
  EXPECT_EQ(store().getInt(menus::kGameCoins), c.coins);  // pays once
  EXPECT_FLOAT_EQ(player->component<player::CameraBehaviour>()->maxDistance, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(People, RopeCatchTest,
                         ::testing::Values(CatchCase{"1", "Person1", 10}, CatchCase{"2", "Person2", 10},
                                           CatchCase{"3", "Person3", 10}, CatchCase{"4", "Person4", 10},
                                           CatchCase{"5", "Person5", 10}, CatchCase{"girl", "Girl", 10},
                                           CatchCase{"Human", "Human", 10}, CatchCase{"police", "Police", 15}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(RopeTest, GirlIsCaughtSoonerThanOthersAndPoliceLater) {
  // Ropes start 20 units long; the number of pull frames to the catch orders the catch distances.
  auto framesToCatch = [&](const char* tag) {
    SceneObject& t = pedestrian(tag, 20.0f);
    frame();
    rope->cancelpull = false;
    rope->RayShoot();
    int n = 0;
    while (!rope->cancelpull && n < 600) {
      frame(1.0f / 60.0f);
      ++n;
    }
    rt().destroyNow(&t);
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
  pedestrian("3", 20.0f);
  frame();
  shootAndCatch();
  ASSERT_TRUE(rope->cancelpull);
  auto bodies = rope->ragdollobject->componentsInChildren<physics::PhysicsBody>();
  ASSERT_FALSE(bodies.empty());
  auto all = [&](bool on) {
    for (auto* b : bodies)
      if (b->useGravity() != on) return false;
    return true;
  };
  auto* pbb = player->component<player::PlayerBehaviour>();
  auto* camera = player->component<player::CameraBehaviour>();

  pbb->flynow = true;
  pbb->flyend = true;
  camera->maxDistance = 3.5f;
  frame();
  EXPECT_TRUE(all(false));
  EXPECT_FLOAT_EQ(camera->maxDistance, 3.5f);
  pbb->flynow = false;  // gliding
  frame();
  EXPECT_TRUE(all(false));
  pbb->flyend = false;  // landed
  frame();
  EXPECT_TRUE(all(true));
  EXPECT_FLOAT_EQ(camera->maxDistance, 5.0f);
}

TEST_F(RopeTest, NothingCarriedBringsTheCameraInUnlessFlying) {
  auto* pbb = player->component<player::PlayerBehaviour>();
  auto* camera = player->component<player::CameraBehaviour>();
  camera->maxDistance = 4.0f;
  pbb->flyend = true;
  frame();
  EXPECT_FLOAT_EQ(camera->maxDistance, 4.0f);
  pbb->flyend = false;
  frame();
  EXPECT_FLOAT_EQ(camera->maxDistance, 2.0f);
}

TEST_F(RopeTest, DestroyedTargetAndCopyWhileCarriedDoNotCrash) {
  SceneObject& t = pedestrian("3", 20.0f);
  frame();
  rope->RayShoot();
  frames(3);
  ASSERT_TRUE(rope->pullnear);
  rt().destroy(&t);  // mid-pull
  frames(5);
  EXPECT_FALSE(rope->centerHit.object());
  EXPECT_FALSE(rope->pullnear);  // the rope lets go of a target that is gone

  SceneObject& u = pedestrian("4", 20.0f);
  frame();
  rope->pullnear = false;
  shootAndCatch();
  ASSERT_TRUE(rope->cancelpull);
  rt().destroy(rope->ragdollobject.get());
  frames(3);
  rt().destroy(&u);
  frames(3);
  EXPECT_FALSE(rope->cancelpull);
}

TEST_F(RopeTest, RatingPromptButtons) {
  SceneObject* rating = rt().findByName("Rating");
  rope->ratinglefts = 12.0f;
  rope->cancels();
  EXPECT_EQ(store().getInt(menus::kTickss), 1);
  EXPECT_FLOAT_EQ(rope->ratinglefts, 300.0f);
  EXPECT_TRUE(rope->dis);
  EXPECT_FALSE(rating->activeSelf());
  EXPECT_TRUE(rt().findByName("Controls")->activeSelf());
  rope->cancels();
  EXPECT_EQ(store().getInt(menus::kTickss), 2);
  frames(5, 0.1f);
  EXPECT_LT(rope->ratinglefts, 300.0f);  // still counting at 2
  rope->cancels();
  frames(5, 0.1f);
  EXPECT_FLOAT_EQ(rope->ratinglefts, 300.0f);  // stopped at 3

  rating->setActive(true);
  auto traceFile = std::filesystem::temp_directory_path() / ("hw_rope_oks_" + std::to_string(::getpid()) + ".jsonl");
  rt().trace().open(traceFile.string());
  rope->oks();
  rope->oks();
  rt().trace().close();
  EXPECT_EQ(store().getInt(menus::kTickss), 4);
  EXPECT_FALSE(rating->activeSelf());
  std::ifstream in(traceFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("openUrl"), std::string::npos);
  EXPECT_NE(text.find("id=com.quillmoor.hornwild"), std::string::npos);
  EXPECT_NE(text.find("hl=en"), std::string::npos);
  std::filesystem::remove(traceFile);
}

TEST_F(RopeTest, CoinAwardsOfEachKind) {
  struct Case {
    CoinAward award;
    int coins;
    bool kill;
  };
  for (const Case& c : {Case{CoinAward::PedestrianCatch, 10, true}, Case{CoinAward::OfficerCatch, 15, true},
                        Case{CoinAward::ParkedCarCatch, 20, false}, Case{CoinAward::TrafficCarCatch, 29, true},
                        Case{CoinAward::BikeCatch, 25, true}, Case{CoinAward::OtherVehicleCatch, 0, false},
                        Case{CoinAward::CarAttack, 35, false}, Case{CoinAward::BikeAttack, 20, false},
                        Case{CoinAward::PedestrianKnockDown, 15, true}, Case{CoinAward::OfficerKnockDown, 20, true}}) {
    store().setInt(menus::kGameCoins, 100);
    store().setFloat(menus::kCrimeRate, 0.0f);
    rope->pay(c.award);
    EXPECT_EQ(store().getInt(menus::kGameCoins), 100 + c.coins);
    EXPECT_FLOAT_EQ(store().getFloat(menus::kCrimeRate), c.kill ? 0.05f : 0.0f);
  }
}

TEST_F(RopeTest, ClearingPoliceSpawnsTheAdvertCopyAndClearsCrime) {
  store().setFloat(menus::kCrimeRate, 0.6f);
  rt().createObject("car 1").setTag("policeai");
  rt().createObject("car 2").setTag("policeai");
  rt().createObject("walker").setTag("2");
  rope->clrpolice();
  rope->clrpolice();
  frame();
  EXPECT_EQ(store().getFloat(menus::kCrimeRate), 0.0f);
  EXPECT_TRUE(rt().findAllByTag("policeai").empty());
  EXPECT_NE(rt().findByName("walker"), nullptr);
  int ads = 0;
  for (SceneObject* o : rt().findAllByTag("Untagged"))
    if (o->name() == "Ad") ++ads;
  EXPECT_EQ(ads, 2);
}

}  // namespace
}  // namespace hw::rope
