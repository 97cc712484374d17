/*
 * Sets off a shell near goats and loose bodies and checks the damage, the knock-down, the push and
 * what the shell leaves behind. Most tests build the shell and its targets, run one frame so that
 * everything has started, and then call explode, which delivers a contact by hand while the shell
 * is at a known place. The tests with a force instead let physics move the shell, one of them
 * until it hits a wall.
 */
#include "police/projectile_base.h"

#include "platform/physics/physics_body.h"
#include "platform/physics/sphere_shape.h"
#include "police_test_support.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace hw::police {
namespace {

using Ragdoll = player::RagdollHelper::RagdollState;

class ProjectileTest : public PoliceFixture {
 protected:
  // A shell at the origin that does not move by itself, so the blast centre is known.
  ProjectileBase& shell(DoForce mode = DoForce::AtStart, float force = 0.0f) {
    shellObject = &rt().createObject("Shell");
    auto& sphere = shellObject->addComponent<physics::SphereShape>();
    sphere.radius = 0.2f;
    sphere.refresh();
    shellObject->addComponent<physics::PhysicsBody>().setUseGravity(false);
    auto& p = shellObject->addComponent<ProjectileBase>();
    p.addForce = mode;
    p.force = force;
    return p;
  }
  // The goat with its body, capsule and ragdoll switch, `distance` along +X from the shell.
  physics::PhysicsBody& goatWithBody(float distance) {
    scene::SceneObject& g = goatAt({distance, 0.0f, 0.0f});
    // Reaches 0.25 from the goat's centre; with the shell's 0.2 that makes 0.45, so even a goat at
    // distance 1 does not touch the shell before the test sets it off.
    sizedBox(g, {0.5f, 0.5f, 0.5f});
    auto& body = g.addComponent<physics::PhysicsBody>();
    body.setUseGravity(false);
    ragdoll = &g.addComponent<player::RagdollHelper>();
    // Ties the goat's behaviour to the same ragdoll switch that the tests read afterwards.
    goatBody->ragdollh = ragdoll;
    return body;
  }
  void explode(ProjectileBase& p) {
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_NE(shellObject->component<ProjectileBase>(), nullptr);
    ASSERT_FALSE(shellObject->destroyPending()) << "the shell already blew up on its own";
    // The contact is empty, so nothing the blast does here can depend on what was touched.
    p.contactEnter(scene::Contact{});
  }

  scene::SceneObject* shellObject = nullptr;
  player::RagdollHelper* ragdoll = nullptr;
};

struct BlastCase {
  // Also becomes the test's name in googletest, so it must be unique and hold only letters, digits
  // or underscores.
  const char* name;
  float distance;  // metres from the blast
  float life;      // before
  bool dead;       // before
  Ragdoll state;   // before
  float lifeAfter;
  bool deadAfter;
  Ragdoll stateAfter;
};
std::ostream& operator<<(std::ostream& os, const BlastCase& c) { return os << c.name; }

class Blast : public ProjectileTest, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(Blast, HurtsByDamageOverDistanceAndKnocksAnAnimatedGoatDown) {
  const BlastCase& c = GetParam();
  auto& p = shell();
  goatWithBody(c.distance);
  goatBody->life = c.life;
  goatBody->dead = c.dead;
  ragdoll->state = c.state;
  // Runs after the goat's state is set and before the blast, so the checks below see the change
  // from the state given in the case.
  frame(kDelta);
  explode(p);
  EXPECT_NEAR(goatBody->life, c.lifeAfter, 1e-3f);
  EXPECT_EQ(goatBody->dead, c.deadAfter);
  EXPECT_EQ(ragdoll->state, c.stateAfter);
}

// Damage is 70 / distance: 7 at 10, 70 at 1, about 2.41 at 29. Between 29 and 31 the blast stops
// reaching. Reaching zero counts as death, as with 7 - 7. A dead goat loses no more life but is
// still knocked down, while one getting up is hurt and keeps its state.
INSTANTIATE_TEST_SUITE_P(
    Goats, Blast,
    ::testing::Values(
        BlastCase{"at10", 10.0f, 100.0f, false, Ragdoll::animated, 93.0f, false, Ragdoll::ragdolled},
        BlastCase{"at1", 1.0f, 100.0f, false, Ragdoll::animated, 30.0f, false, Ragdoll::ragdolled},
        BlastCase{"at29", 29.0f, 100.0f, false, Ragdoll::animated, 100.0f - 70.0f / 29.0f, false, Ragdoll::ragdolled},
        BlastCase{"alreadyRagdolled", 10.0f, 100.0f, false, Ragdoll::ragdolled, 93.0f, false, Ragdoll::ragdolled},
        BlastCase{"gettingUp", 10.0f, 100.0f, false, Ragdoll::blendToAnim, 93.0f, false, Ragdoll::blendToAnim},
        BlastCase{"alreadyDead", 10.0f, 40.0f, true, Ragdoll::animated, 40.0f, true, Ragdoll::ragdolled},
        BlastCase{"exactlyZero", 10.0f, 7.0f, false, Ragdoll::ragdolled, 0.0f, true, Ragdoll::ragdolled},
        BlastCase{"outOfRange", 31.0f, 100.0f, false, Ragdoll::animated, 100.0f, false, Ragdoll::animated}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectileTest, AGoatAtTheCentreTakesAnUnboundedHitAndDies) {
  auto& p = shell();
  // The shell would touch a goat sitting on it before the test could blast it by hand.
  auto* sphere = shellObject->component<physics::SphereShape>();
  sphere->isTrigger = true;
  sphere->refresh();
  goatWithBody(0.0f);
  frame(kDelta);
  explode(p);
  EXPECT_TRUE(goatBody->dead);
  // Dividing by a distance of zero gives damage without limit, yet life ends at zero and not
  // below.
  EXPECT_FLOAT_EQ(goatBody->life, 0.0f);
}

TEST_F(ProjectileTest, ThrowsEveryBodyInRangeAwayFromTheBlast) {
  auto& p = shell();
  auto& goat = goatWithBody(5.0f);
  auto& crate = rt().createObject("Crate");
  crate.setPosition({0.0f, 0.0f, -8.0f});
  sizedBox(crate, {1.0f, 1.0f, 1.0f});
  auto& crateBody = crate.addComponent<physics::PhysicsBody>();
  crateBody.setUseGravity(false);
  // At 40 this body is beyond the blast's reach and serves as the control: it must stay still
  // while the other two fly off in their own directions.
  auto& far = rt().createObject("Far");
  far.setPosition({0.0f, 0.0f, 40.0f});
  sizedBox(far, {1.0f, 1.0f, 1.0f});
  auto& farBody = far.addComponent<physics::PhysicsBody>();
  farBody.setUseGravity(false);
  frame(kDelta);
  explode(p);
  // The push shows up as velocity only after a physics step.
  frame(kDelta);
  EXPECT_GT(goat.velocity().x, 0.1f);
  EXPECT_LT(crateBody.velocity().z, -0.1f);
  EXPECT_NEAR(glm::length(farBody.velocity()), 0.0f, 1e-4f);
}

TEST_F(ProjectileTest, ACollidersWithoutABodyAreNeitherHurtNorPushed) {
  auto& p = shell();
  // The goat's behaviour on a collider with no physics body: the blast passes it by.
  scene::SceneObject& g = goatAt({2.0f, 0.0f, 0.0f});
  // At distance 2 a goat with a body would lose 70 / 2 = 35 lives, so the unchanged 100 comes from
  // the missing body and not from range.
  sizedBox(g, {0.5f, 0.5f, 0.5f});
  frame(kDelta);
  explode(p);
  EXPECT_FLOAT_EQ(goatBody->life, 100.0f);
}

TEST_F(ProjectileTest, LeavesItsEffectAndTrailAndRemovesItself) {
  auto& p = shell();
  auto& effect = rt().createTemplate("Boom");
  p.particle = &effect;
  auto& trail = rt().createObject("Trail", shellObject);
  trail.setLocalPosition({0.0f, 0.0f, -1.0f});
  p.trail = &trail;
  shellObject->setPosition({4.0f, 2.0f, 0.0f});
  frame(kDelta);
  // Both places are noted right before the blast, because the shell is gone when they are
  // compared.
  const math::Vec3 at = shellObject->position();
  const math::Vec3 trailAt = trail.position();
  // Reads as none once the object is destroyed, whereas the raw pointer in the fixture would
  // dangle.
  const scene::ObjectRef self(shellObject);
  explode(p);
  // Removal is only pending after the blast; this frame completes it. The trail outlives its
  // parent because it was detached first.
  frame(kDelta);
  EXPECT_TRUE(self.isNone()) << "the shell removes itself";
  EXPECT_EQ(trail.parent(), nullptr);
  EXPECT_NEAR(glm::distance(trail.position(), trailAt), 0.0f, 1e-4f);
  scene::SceneObject* boom = rt().findByName("Boom");
  ASSERT_NE(boom, nullptr);
  EXPECT_NEAR(glm::distance(boom->position(), at), 0.0f, 1e-4f);
  // A w of 1 or -1 means no rotation, so the effect stands upright in the world.
  EXPECT_GT(std::abs(boom->rotation().w), 0.99999f);
}

TEST_F(ProjectileTest, ExplodesOnceOnItsFirstRealContact) {
  // One step of this force gives 500 * 0.02 = 10 per second. The shell has 2.55 to go before it
  // touches the wall, about 0.26 s, well inside the 50 frames allowed below.
  auto& p = shell(DoForce::AtStart, 500.0f);
  auto& wall = rt().createObject("Wall");
  wall.setPosition({0.0f, 0.0f, 3.0f});
  sizedBox(wall, {10.0f, 10.0f, 0.5f});
  goatWithBody(8.0f);
  const scene::ObjectRef self(shellObject);
  (void)p;
  // Tests the reference before each frame and leaves shellObject alone, since the shell may vanish
  // in any of them.
  for (int i = 0; i < 50 && !self.isNone(); ++i) frame(kDelta);
  EXPECT_TRUE(self.isNone()) << "the shell flew into the wall and blew up";
  EXPECT_LT(goatBody->life, 100.0f);
  // The blast happens about 8.4 from the goat and costs about 8.3, leaving near 91.7. A second one
  // would bring it to about 83.
  EXPECT_GT(goatBody->life, 90.0f) << "one blast only";
}

struct PushCase {
  DoForce mode;
  float speedAfterFive;  // metres per second along forward after five steps
};
std::ostream& operator<<(std::ostream& os, const PushCase& c) { return os << static_cast<int>(c.mode); }

class Push : public ProjectileTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(Push, PushesAlongItsForwardAxisAtStartOrEveryStep) {
  shell(GetParam().mode, 100.0f);
  // Turned before the first frame, since the push at start happens only once and would otherwise
  // go along +Z.
  shellObject->setLocalEulerAngles({0.0f, 90.0f, 0.0f});  // forward is +X
  for (int i = 0; i < 5; ++i) frame(kDelta);
  auto* body = shellObject->component<physics::PhysicsBody>();
  EXPECT_NEAR(body->velocity().x, GetParam().speedAfterFive, 0.05f);
  EXPECT_NEAR(body->velocity().z, 0.0f, 0.05f);
}

// One push of 100 over a step of 0.02 s adds 2 per second to this body. Pushed once it keeps 2;
// pushed in each of the five steps it reaches 10.
INSTANTIATE_TEST_SUITE_P(Modes, Push,
                         ::testing::Values(PushCase{DoForce::AtStart, 100.0f * kDelta},
                                           PushCase{DoForce::InFixedUpdate, 5.0f * 100.0f * kDelta}));

}  // namespace
}  // namespace hw::police
