// The rope's tuning played frame by frame: how fast the spread settles, when a held vehicle is
// dragged and where the camera goes, gravity on a thing carried in flight, the attack ray's reach,
// and how far the super carry and the ground check's fly-off sweep and spin their objects.
#include "city/ai_vehicle.h"
#include "city/bike_components.h"
#include "city/car_components.h"
#include "platform/graphics/line_shape.h"
#include "platform/input/key_codes.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "player/camera_behaviour.h"
#include "player/player_behaviour.h"
#include "rope/groundcheckscript.h"
#include "rope/ropethrowscript.h"
#include "support/held_input.h"
#include "support/scene_fixture.h"

#include <cmath>
#include <string>

namespace hw::rope {
namespace {

using scene::SceneObject;

constexpr float kFrame = 1.0f / 60.0f;  // seconds; the rope's rules are tuned per frame at 60 a second

// The goat at the origin looking along +Z with its camera at its own position, an upright neck,
// and an attack point whose backward axis looks ahead (+Z) from half a metre up.
constexpr const char* kRig = R"({
  "objects": [
    {"name": "Player", "tag": "Player",
     "components": [
       {"type": "PlayerBehaviour", "cam": "Player/cam", "cameraBehaviour": "Player"},
       {"type": "CameraBehaviour"},
       {"type": "ropethrowscript", "pbb": "Player", "gb": "Player/RopeOrigin", "neck": "Player/neck",
        "empty": "Player/AttackPoint",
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
       {"name": "AttackPoint", "position": [0, 0.5, 0.5], "rotation": [0, 180, 0]},
       {"name": "Hit0", "components": [{"type": "SoundSource", "clip": "hit"}]},
       {"name": "Hit1", "components": [{"type": "SoundSource", "clip": "hit"}]}
     ]}
  ]
})";

class RopeRulesTest : public testing::SceneFixture {
 protected:
  RopeRulesTest() {
    EXPECT_TRUE(rt().loadSceneFromText(kRig, "rig.json", "Rig")) << rt().lastLoadError();
    player = rt().findByName("Player");
    rope = player->component<ropethrowscript>();
    camera = player->component<player::CameraBehaviour>();
    frame(kFrame);
  }

  graphics::LineShape& line() { return *player->findChild("RopeOrigin")->component<graphics::LineShape>(); }
  math::Vec3 ropeStart() { return player->findChild("RopeOrigin")->position(); }

  // A box on a kinematic body (it stays where the rules put it) whose centre is `z` ahead, with
  // the traffic driver and seat its tag needs.
  SceneObject& thing(const std::string& tag, float z, const math::Vec3& size = {1.5f, 1.5f, 2.0f}) {
    SceneObject& o = rt().createObject("thing " + tag);
    o.setTag(tag);
    o.setPosition({0.0f, 0.5f, z});
    o.addComponent<physics::PhysicsBody>().setKinematic(true);
    auto& box = o.addComponent<physics::BoxShape>();
    box.size = size;
    box.refresh();
    const bool bike = tag == "yellow" || tag == "red" || tag == "black";
    const bool car = tag == "MovingVehicle" || tag == "policeai";
    if (bike || car) o.addComponent<city::AIVehicle>();
    if (car) o.addComponent<city::CarComponents>();
    if (bike) o.addComponent<city::BikeComponents>();
    return o;
  }

  // Shoots the rope at `v` and lets the catch frame run; false when it was not caught.
  bool catchIt(SceneObject& v) {
    rope->RayShoot();
    if (rope->centerHit.object() != &v) return false;
    frame(kFrame);
    return rope->cancelpull;
  }

  // Holds 2 for one frame, then plays on until the super carry runs.
  void attackOnceAndWaitForTheCarry() {
    keys.hold(input::k2);
    frame(kFrame);
    keys.release(input::k2);
    for (int i = 0; i < 30 && !rope->justgo; ++i) frame(kFrame);
  }

  testing::HeldInput keys{rt().input()};
  SceneObject* player = nullptr;
  ropethrowscript* rope = nullptr;
  player::CameraBehaviour* camera = nullptr;
};

// The turn of an object between two rotations, in degrees.
float turnDegrees(const math::Quat& a, const math::Quat& b) {
  const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
  return glm::degrees(2.0f * std::acos(d));
}

TEST_F(RopeRulesTest, TheSpreadClosesTwoPercentAFrameWithOneRayAndOpensThreePercentWithMore) {
  struct Row {
    int rays;
    float from;
    float target;  // the radius it settles on
    float share;   // of the remaining gap closed each frame
  };
  for (const Row& r : {Row{1, 0.5f, 0.0f, 0.02f}, Row{3, 0.0f, 0.025f, 0.03f}, Row{2, 1.0f, 0.025f, 0.03f}}) {
    SCOPED_TRACE(std::to_string(r.rays) + " rays from " + std::to_string(r.from));
    rope->rayscount = r.rays;
    rope->currentRecoilrope = r.from;
    frame(kFrame);
    EXPECT_NEAR(rope->currentRecoilrope, r.target + (r.from - r.target) * (1.0f - r.share), 1e-6f);
    frames(29, kFrame);
    // Per frame, not per second: thirty frames close the gap by the share thirty times over.
    EXPECT_NEAR(rope->currentRecoilrope, r.target + (r.from - r.target) * std::pow(1.0f - r.share, 30.0f), 1e-5f);
  }
}

TEST_F(RopeRulesTest, AHeldVehicleIsDraggedOnlyBeyondItsKindsReachAndSetsTheCameraDistance) {
  struct Row {
    const char* tag;
    float fromRopeStart;  // metres from rope point 0 when the carry frame runs
    bool dragged;
    float camera;  // maxDistance the carry sets
  };
  const Row rows[] = {
      {"StationaryVehicle", 5.9f, false, 1.8f}, {"StationaryVehicle", 6.1f, true, 1.8f},
      {"MovingVehicle", 7.9f, false, 1.8f},     {"MovingVehicle", 8.1f, true, 1.8f},
      {"policeai", 7.9f, false, 1.8f},          {"policeai", 8.1f, true, 1.8f},
      {"red", 7.9f, false, 6.0f},               {"red", 8.1f, true, 6.0f},
      {"Vehicle", 3.0f, true, 5.0f},  // a loose vehicle follows the rope at any length
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " at " + std::to_string(row.fromRopeStart));
    SceneObject& v = thing(row.tag, 5.0f);
    frame(kFrame);
    ASSERT_TRUE(catchIt(v));
    const math::Vec3 start = ropeStart();
    v.setPosition(start + math::Vec3(0.0f, 0.0f, row.fromRopeStart));
    camera->maxDistance = 0.0f;
    frame(kFrame);
    const float now = glm::distance(v.position(), start);
    // A drag step closes delta x 1.5 of the gap to rope point 0.
    EXPECT_NEAR(now, row.dragged ? row.fromRopeStart * (1.0f - kFrame * 1.5f) : row.fromRopeStart, 1e-4f);
    EXPECT_FLOAT_EQ(camera->maxDistance, row.camera);
    rope->pullnear = rope->cancelpull = false;
    line().visible = false;
    rt().destroyNow(&v);
  }
}

TEST_F(RopeRulesTest, ALooseVehicleCarriedInFlightLosesItsGravityAndLeavesTheCameraAlone) {
  struct Row {
    bool flynow, flyend;
    bool gravity;  // of the carried body after one carry frame
    float camera;  // maxDistance after it (0 where the carry leaves it)
  };
  // The goat body is switched off: its flags stay where the rows put them.
  player->component<player::PlayerBehaviour>()->setEnabled(false);
  auto* pbb = player->component<player::PlayerBehaviour>();
  for (const Row& row : {Row{false, false, true, 5.0f}, Row{true, true, false, 0.0f}, Row{false, true, false, 0.0f},
                         Row{true, false, false, 0.0f}}) {
    SCOPED_TRACE(std::string("flynow ") + (row.flynow ? "on" : "off") + ", flyend " + (row.flyend ? "on" : "off"));
    SceneObject& v = thing("Vehicle", 5.0f);
    auto* body = v.component<physics::PhysicsBody>();
    frame(kFrame);
    ASSERT_TRUE(catchIt(v));
    pbb->flynow = row.flynow;
    pbb->flyend = row.flyend;
    body->setUseGravity(true);
    camera->maxDistance = 0.0f;
    frame(kFrame);
    EXPECT_EQ(body->useGravity(), row.gravity);
    EXPECT_FLOAT_EQ(camera->maxDistance, row.camera);
    pbb->flynow = pbb->flyend = false;
    rope->pullnear = rope->cancelpull = false;
    line().visible = false;
    rt().destroyNow(&v);
  }
}

TEST_F(RopeRulesTest, TheAttackRayReachesFourMetresFromTheAttackPoint) {
  struct Row {
    float face;  // metres from the attack point to the face of the box
    bool taken;
  };
  const math::Vec3 from = player->findChild("AttackPoint")->position();
  for (const Row& row : {Row{3.9f, true}, Row{4.1f, false}}) {
    SCOPED_TRACE(row.face);
    SceneObject& v = thing("Vehicle", 0.0f, {1.0f, 1.0f, 1.0f});
    v.setPosition(from + math::Vec3(0.0f, 0.0f, row.face + 0.5f));
    frame(kFrame);
    rope->pulledObject = nullptr;
    keys.hold(input::k2);
    frame(kFrame);
    keys.release(input::k2);
    EXPECT_EQ(rope->superhit, row.taken);
    EXPECT_EQ(rope->pulledObject.get(), row.taken ? &v : nullptr);
    if (row.taken) {
      EXPECT_NEAR(rope->superrays.distance, row.face, 1e-3f);
    }
    rt().destroyNow(&v);
    frames(200, kFrame);  // the super carry this may have started is over
  }
}

TEST_F(RopeRulesTest, TheSuperCarrySweepsAPersonHigherAndAnythingElseFurtherAlongTheNeck) {
  struct Row {
    const char* tag;
    float up, forward;  // metres per frame along the neck's up and forward axes
    float spin;         // degrees per axis of the spin step
  };
  const Row rows[] = {{"1", 0.2f, 0.251f, 3.0f}, {"girl", 0.2f, 0.251f, 3.0f}, {"Human", 0.13f, 0.5f, 4.0f},
                      {"Vehicle", 0.13f, 0.5f, 4.0f}, {"StationaryVehicle", 0.13f, 0.5f, 4.0f}};
  const SceneObject& neck = *player->findChild("neck");
  ASSERT_GT(glm::dot(neck.up(), math::Vec3(0.0f, 1.0f, 0.0f)), 0.9999f);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    SceneObject& v = thing(row.tag, 2.5f, {1.0f, 1.0f, 1.0f});
    frame(kFrame);
    // No copy is due: a person stays itself, so the carry acts on the object the ray hit.
    rope->ragdollcreated = false;
    rope->policeragdollcreated = false;
    attackOnceAndWaitForTheCarry();
    ASSERT_TRUE(rope->justgo);
    ASSERT_EQ(rope->superrays.object(), &v);
    const math::Vec3 before = v.position();
    const math::Quat turned = v.rotation();
    frame(kFrame);
    const math::Vec3 moved = v.position() - before;
    EXPECT_NEAR(moved.y, row.up, 1e-4f);
    EXPECT_NEAR(moved.z, row.forward, 1e-4f);
    EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
    if (std::string(row.tag).find("Vehicle") != std::string::npos) {
      // Nothing else turns a vehicle: the frame's turn is the spin step alone.
      const math::Quat expected =
          turned * math::fromEuler(math::Vec3(turned.x + row.spin, turned.y + row.spin, turned.z + row.spin));
      EXPECT_LT(turnDegrees(v.rotation(), expected), 0.01f);
    } else {
      // A person also turns towards the goat, by well under a degree a frame.
      EXPECT_NEAR(turnDegrees(turned, v.rotation()), turnDegrees(math::kIdentity, math::fromEuler(math::Vec3(row.spin))),
                  0.6f);
    }
    rt().destroyNow(&v);
    frames(200, kFrame);
  }
}

TEST_F(RopeRulesTest, TheKnockedDownCopyIsSweptForwardAQuarterAndUpLessEachFrame) {
  SceneObject& v = thing("Vehicle", 2.5f, {1.0f, 1.0f, 1.0f});
  frame(kFrame);
  attackOnceAndWaitForTheCarry();
  ASSERT_TRUE(rope->justgo);
  SceneObject& copy = rt().createObject("copy");
  copy.setPosition({3.0f, 0.0f, 0.0f});
  rope->hitObject = &copy;
  frame(kFrame);
  EXPECT_NEAR(copy.position().x, 3.0f, 1e-5f);
  EXPECT_NEAR(copy.position().y, 0.13f, 1e-5f);
  EXPECT_NEAR(copy.position().z, 0.251f, 1e-5f);
  EXPECT_LT(turnDegrees(copy.rotation(), math::fromEuler(math::Vec3(3.0f))), 0.01f);
  (void)v;
}

TEST_F(RopeRulesTest, TheGroundChecksFlyOffSpinsFiveAndSweepsAlongTheNeckEachFrame) {
  SceneObject& bin = rt().createObject("Bin");
  bin.setPosition({6.0f, 0.5f, 0.0f});
  auto& check = bin.addComponent<groundcheckscript>();
  check.root = &bin;
  frame(kFrame);
  ASSERT_EQ(check.cams.get(), player->findChild("neck"));
  check.justgoi = true;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const math::Vec3 before = bin.position();
    const math::Quat q = bin.rotation();
    frame(kFrame);
    EXPECT_NEAR(bin.position().y - before.y, 0.13f, 1e-5f);
    EXPECT_NEAR(bin.position().z - before.z, 0.15f, 1e-5f);
    const math::Quat expected = q * math::fromEuler(math::Vec3(q.x + 5.0f, q.y + 5.0f, q.z + 5.0f));
    EXPECT_LT(turnDegrees(bin.rotation(), expected), 0.01f);
  }
}

}  // namespace
}  // namespace hw::rope
