/*
 * Drives one walking agent at a time and checks where it stands, what it reports and what its
 * motor writes to the animation. No navigation mesh is built in these tests, so the agents walk in
 * straight lines. An agent either moves its own object or only steers, in which case Walker hands
 * its desired velocity to the motor each frame and the motor moves the object. A destination set
 * between frames stays pending until a frame has run, so the checks on paths and movement come
 * after stepping frames. Tests that call the motor directly set the clock's frame time by hand
 * instead.
 */
#include "platform/nav/nav_agent.h"

#include "platform/animation/animation_controller.h"
#include "platform/animation/register_components.h"
#include "platform/log/log.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/register_components.h"
#include "support/platform_fixture.h"

#include <numbers>

namespace hw::nav {
namespace {

// Feeds the agent's desired velocity to the motor, as the game's walkers do.
class Walker : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "NavTestWalker";
  // Both components must sit on the same object, since neither pointer is checked. Once the agent
  // arrives its velocity is zero, and passing that on is what brings the motor's forward amount
  // back to 0.
  void frameStep() override {
    auto* agent = object().component<NavAgent>();
    object().component<CharacterMotor>()->move(agent->desiredVelocity(), crouch, false);
  }
  bool crouch = false;
};

class NavTest : public testing::PlatformFixture {
 protected:
  NavTest() {
    log::setConsoleEnabled(false);
    // Tests look for text in the captured log, so lines left by an earlier test must be gone.
    log::clearCaptured();
  }
  // The reference stays good only until the agent's object is destroyed. A stopping distance of 0
  // makes the agent walk right up to its destination.
  NavAgent& agent(float speed = 2.0f, float stopping = 0.0f) {
    auto& a = rt().createObject("Walker").addComponent<NavAgent>();
    a.speed = speed;
    a.stoppingDistance = stopping;
    return a;
  }
};

TEST_F(NavTest, WalksAStraightLineAtItsSpeed) {
  NavAgent& a = agent();
  EXPECT_FALSE(a.pathPending());
  ASSERT_TRUE(a.setDestination({10.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(a.pathPending());
  EXPECT_FALSE(a.hasPath());
  frames(50);  // 1 s
  EXPECT_FALSE(a.pathPending());
  EXPECT_TRUE(a.hasPath());
  // 50 frames of 0.02 s at 2 m/s make 2 m, leaving 8 of the 10 m. The tight tolerance leaves no
  // room for a slow start: full speed holds from the first frame.
  EXPECT_NEAR(a.object().position().x, 2.0f, 1e-3);
  EXPECT_NEAR(a.remainingDistance(), 8.0f, 1e-3);
  const math::Vec3 v = a.desiredVelocity();
  EXPECT_NEAR(v.x, 2.0f, 1e-4);
  EXPECT_NEAR(v.z, 0.0f, 1e-4);
  // It turned to face its way (+X): a quarter turn about Y.
  EXPECT_NEAR(math::angle(a.object().forward(), math::kRight), 0.0f, 0.1f);
}

TEST_F(NavTest, StopsAtTheStoppingDistance) {
  // The start is 5 m from the goal, so the first three values stop the agent on its way, while 7
  // already covers the whole distance.
  for (float stopping : {0.0f, 0.5f, 3.0f, 7.0f}) {
    NavAgent& a = agent(4.0f, stopping);
    a.object().setPosition({0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 6.0f}));
    // 3 s at 4 m/s would cover 12 m, so even the full 5 m is finished well before the checks.
    frames(150);
    const float expectedZ = std::max(1.0f, 6.0f - stopping);  // already close enough: it stays
    EXPECT_NEAR(a.object().position().z, expectedZ, 1e-3) << stopping;
    // With a stopping distance of 3 the agent ends at z 3 with 3 m left. With 7 it stays at z 1
    // and the full 5 m remain, hence the minimum.
    EXPECT_NEAR(a.remainingDistance(), std::min(5.0f, stopping), 1e-3) << stopping;
    EXPECT_TRUE(a.arrived()) << stopping;
    EXPECT_EQ(a.desiredVelocity(), math::Vec3(0.0f)) << stopping;
    rt().destroyNow(&a.object());
  }
}

TEST_F(NavTest, DisabledAgentDoesNotMove) {
  NavAgent& a = agent();
  ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 10.0f}));
  frames(10);
  const float z = a.object().position().z;
  EXPECT_GT(z, 0.0f);
  a.setEnabled(false);
  frames(20);
  EXPECT_FLOAT_EQ(a.object().position().z, z);
  EXPECT_EQ(a.desiredVelocity(), math::Vec3(0.0f));
  // A refused destination must not replace the stored one: after the agent is enabled again, its
  // destination still has z 10.
  EXPECT_FALSE(a.setDestination({5.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(log::captured("setDestination while the agent is off"));
  a.setEnabled(true);  // walks on to the destination it had
  frames(10);
  EXPECT_GT(a.object().position().z, z);
  EXPECT_FLOAT_EQ(a.destination().z, 10.0f);
}

TEST_F(NavTest, StoppedResetAndBadDestinations) {
  NavAgent& a = agent();
  EXPECT_FALSE(a.setDestination({NAN, 0.0f, 0.0f}));
  EXPECT_FALSE(a.setDestination({0.0f, INFINITY, 0.0f}));
  EXPECT_FALSE(a.hasPath());
  ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 10.0f}));
  a.setStopped(true);
  frames(10);
  EXPECT_FLOAT_EQ(a.object().position().z, 0.0f);
  // The stop is lifted before the path is dropped, so standing still in the next frames can only
  // come from the missing path.
  a.setStopped(false);
  a.resetPath();
  frames(10);
  EXPECT_FLOAT_EQ(a.object().position().z, 0.0f);
  EXPECT_FLOAT_EQ(a.remainingDistance(), 0.0f);
  a.setDestination({0.0f, 0.0f, 10.0f});
  // Warping places the object at once and drops the destination set just before, with no frame in
  // between.
  a.warp({3.0f, 0.0f, 0.0f});
  EXPECT_FALSE(a.hasPath());
  EXPECT_FLOAT_EQ(a.object().position().x, 3.0f);
}

TEST_F(NavTest, MotorDrivesAnAgentThatOnlySteers) {
  scene::SceneObject& o = rt().createObject("Pedestrian");
  auto& anim = o.addComponent<animation::AnimationController>();
  anim.parameters = {{"Forward", animation::ParameterType::Float, 0.0f},
                     {"Turn", animation::ParameterType::Float, 0.0f},
                     {"Crouch", animation::ParameterType::Bool, 0.0f}};
  anim.layers = {{"Base", "", {{"Idle", 1.0f, true, 1.0f}}, {}, {}}};
  anim.rebuild();
  auto& a = o.addComponent<NavAgent>();
  // With both flags off the agent only computes a velocity. Left on, agent and motor would both
  // move the object.
  a.updatePosition = false;
  a.updateRotation = false;
  a.speed = 3.5f;
  a.stoppingDistance = 0.5f;
  auto& motor = o.addComponent<CharacterMotor>();
  o.addComponent<Walker>().crouch = true;
  ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 20.0f}));
  frames(2);
  // The motor gives 0.5 for 1.75 m/s straight ahead, so 3.5 m/s gives the full 1.
  EXPECT_NEAR(anim.getFloat("Forward"), 1.0f, 1e-4);
  EXPECT_NEAR(anim.getFloat("Turn"), 0.0f, 1e-4);
  EXPECT_TRUE(anim.getBool("Crouch"));
  // About 8 s at 3.5 m/s would cover 28 m, enough for the 19.5 m to the stop. One motor step is
  // 3.5 * 0.02 = 0.07 m, which the tolerance of 0.1 m allows for.
  frames(400);
  EXPECT_NEAR(o.position().z, 19.5f, 0.1f);  // the motor moves by frames: within one step of the stop
  EXPECT_TRUE(a.arrived());
  EXPECT_FLOAT_EQ(motor.forwardAmount(), 0.0f);
  EXPECT_FLOAT_EQ(anim.getFloat("Forward"), 0.0f);
}

TEST_F(NavTest, MotorTurnsTowardsTheVelocityAndStaysOnTheGround) {
  // What a single move call must give on a new object at the origin that faces +Z.
  struct Case {
    math::Vec3 velocity;
    // The part of the velocity along the facing, as a share of full speed: 0 when it points
    // sideways or backwards, and at most 1.
    float forward;
    // The signed angle from the facing to the velocity: positive towards +X, and 0 when there is
    // no velocity.
    float turn;       // radians
    float turnedDeg;  // about Y in one 0.02 s frame
    // The velocity times 0.02 s with its height dropped. The cap on the forward amount does not
    // limit it: 7 m/s still moves 0.14 m. The object moves along the velocity even while it faces
    // elsewhere.
    math::Vec3 moved;
  };
  const float halfPi = std::numbers::pi_v<float> / 2.0f;
  const std::vector<Case> cases{
      {{0.0f, 0.0f, 1.75f}, 0.5f, 0.0f, 0.0f, {0.0f, 0.0f, 0.035f}},
      {{0.0f, 5.0f, 7.0f}, 1.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.14f}},  // capped at 1; no climbing
      {{2.0f, 0.0f, 0.0f}, 0.0f, halfPi, 3.6f, {0.04f, 0.0f, 0.0f}},  // standing turn: 180 deg/s
      {{-2.0f, 0.0f, 0.0f}, 0.0f, -halfPi, -3.6f, {-0.04f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, -1.0f}, 0.0f, std::numbers::pi_v<float>, 3.6f, {0.0f, 0.0f, -0.02f}},
      {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    scene::SceneObject& o = rt().createObject("Mover");
    auto& m = o.addComponent<CharacterMotor>();
    // No frame is run here, so the time step that the motor reads has to be set by hand.
    rt().clock().deltaTime = 0.02f;
    m.move(c.velocity, false, false);
    EXPECT_NEAR(m.forwardAmount(), c.forward, 1e-4);
    EXPECT_NEAR(m.turnAmount(), c.turn, 1e-4);
    float yaw = o.eulerAngles().y;
    // A small turn to the left may be read back as 356.4 degrees; folding gives the -3.6 that the
    // table expects.
    if (yaw > 180.0f) yaw -= 360.0f;
    EXPECT_NEAR(yaw, c.turnedDeg, 1e-2);
    EXPECT_NEAR(glm::length(o.position() - c.moved), 0.0f, 1e-5);
    rt().destroyNow(&o);
  }
}

// The motor sets the parameters the controller declares, of their types; one of another type is
// left alone and said once; a rebuilt controller is looked at again.
TEST_F(NavTest, MotorSetsTheControllersParametersOfTheirTypes) {
  using animation::ParameterType;
  scene::SceneObject& o = rt().createObject("Mover");
  auto& anim = o.addComponent<animation::AnimationController>();
  // Turn and Crouch are declared with the wrong types on purpose, while Forward and Jump are
  // right.
  anim.parameters = {{"Forward", ParameterType::Float, 0.0f},
                     {"Turn", ParameterType::Bool, 0.0f},
                     {"Crouch", ParameterType::Float, 0.0f},
                     {"Jump", ParameterType::Trigger, 0.0f}};
  anim.layers = {{"Base", "", {{"Idle", 1.0f, true, 1.0f}}, {}, {}}};
  anim.rebuild();
  auto& m = o.addComponent<CharacterMotor>();
  rt().clock().deltaTime = 0.02f;
  log::clearCaptured();
  // Three calls tell one warning per parameter from one per call, which would give six.
  for (int i = 0; i < 3; ++i) m.move({2.0f, 0.0f, 1.75f}, true, true);
  EXPECT_GT(anim.getFloat("Forward"), 0.4f);
  EXPECT_FALSE(anim.getBool("Turn"));
  EXPECT_FLOAT_EQ(anim.getFloat("Crouch"), 0.0f);
  EXPECT_TRUE(anim.getTrigger("Jump"));
  size_t typeWarnings = 0;
  for (const std::string& line : log::capturedLines()) typeWarnings += line.find("parameter, not a") != std::string::npos;
  EXPECT_EQ(typeWarnings, 2u);  // Turn and Crouch, once each
  // Rebuilt with the types right and in another order.
  anim.parameters = {{"Jump", ParameterType::Trigger, 0.0f},
                     {"Turn", ParameterType::Float, 0.0f},
                     {"Crouch", ParameterType::Bool, 0.0f},
                     {"Forward", ParameterType::Float, 0.0f}};
  // Forward moves from the first place to the last, so a place remembered from before the rebuild
  // would now point at another parameter.
  anim.rebuild();
  m.move({2.0f, 0.0f, 1.75f}, true, false);
  EXPECT_NEAR(anim.getFloat("Forward"), m.forwardAmount(), 1e-6f);
  EXPECT_GT(m.forwardAmount(), 0.4f);
  EXPECT_NEAR(anim.getFloat("Turn"), m.turnAmount(), 1e-6f);
  // The angle starts at atan2(2, 1.75), about 0.85 rad, and shrinks as the earlier calls turn the
  // object towards the velocity; the bound leaves room for that.
  EXPECT_GT(m.turnAmount(), 0.5f);
  EXPECT_TRUE(anim.getBool("Crouch"));
  EXPECT_FALSE(anim.getTrigger("Jump"));
}

TEST_F(NavTest, DisabledMotorDoesNotMove) {
  scene::SceneObject& o = rt().createObject("Mover");
  auto& m = o.addComponent<CharacterMotor>();
  rt().clock().deltaTime = 0.02f;
  m.setEnabled(false);
  // The call is made directly and not through a frame, so the motor itself has to check that it is
  // enabled.
  m.move({3.0f, 0.0f, 3.0f}, false, false);
  EXPECT_EQ(o.position(), math::Vec3(0.0f));
  EXPECT_EQ(o.eulerAngles(), math::Vec3(0.0f));
}

TEST_F(NavTest, AgentFromASceneFile) {
  const char* text = R"({"objects": [{"name": "Cop", "position": [0, 0, 0],
      "components": [{"type": "NavAgent", "speed": 5, "stoppingDistance": 1, "updateRotation": false},
                     {"type": "CharacterMotor", "fullSpeed": 5}]}]})";
  ASSERT_TRUE(rt().loadSceneFromText(text, "cop.json", "Cop")) << rt().lastLoadError();
  auto* a = rt().findByName("Cop")->component<NavAgent>();
  EXPECT_FLOAT_EQ(a->speed, 5.0f);
  // An agent turns its own object by default, so false here shows that the value came from the
  // scene text.
  EXPECT_FALSE(a->updateRotation);
  EXPECT_FLOAT_EQ(rt().findByName("Cop")->component<CharacterMotor>()->fullSpeed, 5.0f);
}

}  // namespace
}  // namespace hw::nav
