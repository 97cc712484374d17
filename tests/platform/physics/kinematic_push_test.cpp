// Kinematic bodies moved by code: where casts and contacts find them between a move and the step,
// and the rarely pushed ones far walkers have.

#include "physics_fixture.h"
#include "platform/physics/ball_joint.h"

#include <gtest/gtest.h>

namespace hw::physics::testing {
namespace {

class KinematicPushTest : public PhysicsFixture {
 protected:
  scene::SceneObject& kinematicBox(math::Vec3 at) {
    scene::SceneObject& o = dynamicBox("Walker", at);
    body(o).setKinematic(true);
    return o;
  }
  // Whether a ray straight down at x finds the box (set at x 0 ... 20, y 0.5, z 0).
  bool foundAt(float x) {
    const HitRecord h = world().rayCast({x, 5.0f, 0.0f}, {0, -1, 0}, 10.0f);
    return h.hit() && h.object() && h.object()->name() == "Walker";
  }
};

TEST_F(KinematicPushTest, MovedByCodeItIsWhereCastsLookBeforeAndAfterEachStep) {
  scene::SceneObject& o = kinematicBox({0, 0.5f, 0});
  steps(3);
  for (float x : {3.0f, 6.0f, 6.2f, 12.0f}) {
    const float was = o.position().x;
    o.setPosition({x, 0.5f, 0});
    EXPECT_TRUE(foundAt(x)) << "before the step, at " << x;
    EXPECT_FALSE(foundAt(was - 0.7f)) << "left behind, at " << was;
    steps(1);
    EXPECT_TRUE(foundAt(x)) << "after the step, at " << x;
  }
}

TEST_F(KinematicPushTest, ItPushesADynamicBodyWhereverCodeTakesIt) {
  staticBox("Ground", {0, -0.5f, 0}, {60, 1, 60});
  scene::SceneObject& pusher = kinematicBox({-2, 0.5f, 0});
  scene::SceneObject& crate = dynamicBox("Crate", {8, 0.5f, 0});
  steps(5);
  pusher.setPosition({6.5f, 0.5f, 0});  // a jump to just short of the crate, then a walk into it
  for (int i = 0; i < 40; ++i) {
    pusher.setPosition(pusher.position() + math::Vec3(0.05f, 0, 0));
    steps(1);
  }
  EXPECT_GT(crate.position().x, 8.5f);
}

TEST_F(KinematicPushTest, ARarelyPushedBodyReachesBulletOnceInSoManyStepsAndAtOnceWhenReleased) {
  scene::SceneObject& o = kinematicBox({0, 0.5f, 0});
  steps(2);
  body(o).setRarePush(true);
  // Moved once: casts find it where it was until its step comes, within the interval.
  o.setPosition({10, 0.5f, 0});
  int stepsUntilThere = 0;
  while (!foundAt(10.0f) && stepsUntilThere <= PhysicsBody::kRarePushInterval) {
    EXPECT_TRUE(foundAt(0.0f));
    steps(1);
    ++stepsUntilThere;
  }
  EXPECT_TRUE(foundAt(10.0f));
  EXPECT_FALSE(foundAt(0.0f));
  EXPECT_LE(stepsUntilThere, PhysicsBody::kRarePushInterval);
  // Moved every frame, after the step as walkers are: pushed on one step in the interval.
  int pushes = 0;
  for (int i = 0; i < 4 * PhysicsBody::kRarePushInterval; ++i) {
    steps(1);
    const float x = 10.0f + 1.0f * static_cast<float>(i + 1);
    o.setPosition({x, 0.5f, 0});
    pushes += foundAt(x) ? 1 : 0;
  }
  EXPECT_EQ(pushes, 4);
  // Released: the next cast finds it where its object is.
  o.setPosition({2, 0.5f, 0});
  body(o).setRarePush(false);
  EXPECT_TRUE(foundAt(2.0f));
  // A dynamic body is pushed at once whatever it is asked.
  body(o).setKinematic(false);
  body(o).setUseGravity(false);
  body(o).setRarePush(true);
  o.setPosition({15, 0.5f, 0});
  EXPECT_TRUE(foundAt(15.0f));
}

// A walker far off passes through ragdolls (bodies held by joints), which a crowd would otherwise
// keep pushing and awake; it still pushes every other body, and every walker near pushes both.
TEST_F(KinematicPushTest, ARarelyPushedBodyPassesThroughJointedBodiesOnly) {
  staticBox("Ground", {0, -0.5f, 0}, {80, 1, 80});
  struct Lane {
    bool rare;
    bool jointed;
    bool pushed;
    scene::SceneObject* walker = nullptr;
    scene::SceneObject* target = nullptr;
  };
  std::vector<Lane> lanes{{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
  for (size_t i = 0; i < lanes.size(); ++i) {
    Lane& l = lanes[i];
    const float z = 4.0f * static_cast<float>(i);
    l.walker = &kinematicBox({-2, 0.5f, z});
    body(*l.walker).setRarePush(l.rare);
    l.target = &dynamicBox("Target", {8, 0.5f, z});
    if (l.jointed) {  // hung from a second body beside the lane, as a ragdoll's bones are
      scene::SceneObject& torso = dynamicBox("Torso", {8, 0.5f, z + 1.5f});
      auto& joint = l.target->addComponent<BallJoint>();
      joint.anchor = {0, 0, 0.75f};
      joint.connectedBody = torso.component<PhysicsBody>();
    }
  }
  steps(5);
  for (Lane& l : lanes) l.walker->setPosition({6.5f, 0.5f, l.walker->position().z});
  for (int i = 0; i < 60; ++i) {
    for (Lane& l : lanes) l.walker->setPosition(l.walker->position() + math::Vec3(0.05f, 0, 0));
    steps(1);
  }
  for (const Lane& l : lanes) {
    SCOPED_TRACE(std::string(l.rare ? "far" : "near") + " walker, " + (l.jointed ? "jointed" : "free") + " body");
    EXPECT_EQ(l.target->position().x > 8.5f, l.pushed) << l.target->position().x;
  }
  // Near again, it pushes the ragdoll as any walker does.
  Lane& far = lanes.back();
  body(*far.walker).setRarePush(false);
  far.walker->setPosition({far.target->position().x - 1.5f, 0.5f, far.walker->position().z});
  const float was = far.target->position().x;
  for (int i = 0; i < 40; ++i) {
    far.walker->setPosition(far.walker->position() + math::Vec3(0.05f, 0, 0));
    steps(1);
  }
  EXPECT_GT(far.target->position().x, was + 0.5f);
}

// A walker passing a body at rest, near enough for their bounds to overlap but never touching it,
// leaves it asleep; walking into it, it wakes the body and pushes it.
TEST_F(KinematicPushTest, AWalkerWakesABodyAtRestByTouchingItNotByPassingClose) {
  staticBox("Ground", {0, -0.5f, 0}, {60, 1, 60});
  scene::SceneObject& crate = dynamicBox("Crate", {0, 0.5f, 0});
  steps(200);
  ASSERT_TRUE(body(crate).isSleeping());
  scene::SceneObject& walker = kinematicBox({-6, 0.5f, 1.05f});  // a lane 5 cm beside the crate
  for (int i = 0; i < 240; ++i) {
    walker.setPosition(walker.position() + math::Vec3(0.05f, 0, 0));
    steps(1);
  }
  EXPECT_TRUE(body(crate).isSleeping());
  EXPECT_NEAR(crate.position().x, 0.0f, 1e-4f);
  walker.setPosition({-2, 0.5f, 0});
  for (int i = 0; i < 40; ++i) {
    walker.setPosition(walker.position() + math::Vec3(0.05f, 0, 0));
    steps(1);
  }
  EXPECT_GT(crate.position().x, 0.5f);
}

}  // namespace
}  // namespace hw::physics::testing
