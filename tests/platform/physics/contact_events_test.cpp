// Contact and trigger hooks: enter / stay / exit across steps, on both objects, exit on destroy.

#include "physics_fixture.h"
#include "platform/physics/ball_joint.h"
#include "platform/physics/hinge_joint.h"

namespace hw::physics::testing {
namespace {

using Events = std::vector<std::string>;

TEST_F(PhysicsFixture, ContactsGoEnterThenStayThenExitOnBothObjects) {
  scene::SceneObject& ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto& groundLog = ground.addComponent<EventLog>();
  scene::SceneObject& box = dynamicBox("Box", {0, 1.0f, 0});
  auto& boxLog = box.addComponent<EventLog>();
  steps(40);
  ASSERT_FALSE(boxLog.events.empty());
  EXPECT_EQ(boxLog.collapsed(), (Events{"enter:Ground", "stay:Ground"}));
  EXPECT_EQ(groundLog.collapsed(), (Events{"enter:Box", "stay:Box"}));
  // Seen from the box, the normal points up out of the ground; the box was falling onto it.
  ASSERT_FALSE(boxLog.last.points.empty());
  EXPECT_GT(boxLog.last.points[0].normal.y, 0.9f);
  EXPECT_LT(boxLog.last.relativeVelocity.y, -1.0f);
  EXPECT_EQ(boxLog.last.otherShape, ground.component<BoxShape>());
  EXPECT_EQ(boxLog.last.otherBody, nullptr);

  box.setPosition({0, 10, 0});
  steps(1);
  EXPECT_EQ(boxLog.collapsed().back(), "exit:Ground");
  EXPECT_EQ(groundLog.collapsed().back(), "exit:Box");
  size_t n = boxLog.events.size();
  steps(3);
  EXPECT_EQ(boxLog.events.size(), n);  // nothing while apart
}

TEST_F(PhysicsFixture, DestroyingOneSideSendsExitToTheOther) {
  scene::SceneObject& ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto& groundLog = ground.addComponent<EventLog>();
  scene::SceneObject& box = dynamicBox("Box", {0, 0.5f, 0});
  steps(5);
  ASSERT_EQ(groundLog.collapsed(), (Events{"enter:Box", "stay:Box"}));
  rt_.destroy(&box);
  steps(1);
  EXPECT_EQ(groundLog.collapsed().back(), "exit:Box");  // sent while the box is being destroyed
  size_t n = groundLog.events.size();
  steps(3);
  EXPECT_EQ(groundLog.events.size(), n);
}

TEST_F(PhysicsFixture, DisabledBehavioursAndInactiveObjectsHearNothing) {
  scene::SceneObject& ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto& groundLog = ground.addComponent<EventLog>();
  scene::SceneObject& box = dynamicBox("Box", {0, 0.5f, 0});
  auto& quiet = box.addComponent<EventLog>();
  quiet.setEnabled(false);
  auto& loud = box.addComponent<EventLog>();
  steps(5);
  EXPECT_TRUE(quiet.events.empty());
  ASSERT_EQ(loud.collapsed(), (Events{"enter:Ground", "stay:Ground"}));  // the same contact, heard by an enabled one

  // Deactivating the box ends the contact at once: the ground hears the exit, the box's own
  // behaviours are inactive with it and hear nothing, then or later.
  size_t heard = loud.events.size();
  box.setActive(false);
  EXPECT_EQ(groundLog.collapsed().back(), "exit:Box");
  steps(3);
  EXPECT_EQ(loud.events.size(), heard);
  EXPECT_TRUE(quiet.events.empty());

  // The same for a trigger: the zone hears the ball leave, the ball's own log does not.
  scene::SceneObject& zone = staticBox("Zone", {10, 5, 0}, {4, 4, 4});
  zone.component<BoxShape>()->isTrigger = true;
  zone.component<BoxShape>()->refresh();
  auto& zoneLog = zone.addComponent<EventLog>();
  scene::SceneObject& ball = rt_.createObject("Ball");
  ball.setPosition({10, 5, 0});
  ball.addComponent<PhysicsBody>().setUseGravity(false);
  ball.addComponent<SphereShape>();
  auto& ballLog = ball.addComponent<EventLog>();
  steps(3);
  ASSERT_EQ(ballLog.collapsed(), (Events{"tenter:Zone", "tstay:Zone"}));
  heard = ballLog.events.size();
  ball.setActive(false);
  EXPECT_EQ(zoneLog.collapsed().back(), "texit:Ball");
  steps(2);
  EXPECT_EQ(ballLog.events.size(), heard);
}

TEST_F(PhysicsFixture, ACompoundChildReportsToItsObjectAndToTheBodyObject) {
  staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  scene::SceneObject& cart = rt_.createObject("Cart");
  cart.setPosition({0, 1, 0});
  cart.addComponent<PhysicsBody>();
  auto& cartLog = cart.addComponent<EventLog>();
  scene::SceneObject& wheel = rt_.createObject("Wheel", &cart);
  wheel.setLocalPosition({0, -0.5f, 0});
  wheel.addComponent<SphereShape>();
  auto& wheelLog = wheel.addComponent<EventLog>();
  steps(30);
  EXPECT_EQ(wheelLog.collapsed(), (Events{"enter:Ground", "stay:Ground"}));
  EXPECT_EQ(cartLog.collapsed(), (Events{"enter:Ground", "stay:Ground"}));
  EXPECT_NEAR(cart.position().y, 1.0f, 0.05f);  // rests on the wheel, 1 m above its bottom
}

TEST_F(PhysicsFixture, TriggersReportEnterAndExitAndDoNotPush) {
  scene::SceneObject& zone = staticBox("Zone", {0, 0, 5}, {2, 2, 2});
  zone.component<BoxShape>()->isTrigger = true;
  zone.component<BoxShape>()->refresh();
  auto& zoneLog = zone.addComponent<EventLog>();
  scene::SceneObject& ball = rt_.createObject("Ball");
  ball.addComponent<PhysicsBody>().setUseGravity(false);
  ball.addComponent<SphereShape>();
  auto& ballLog = ball.addComponent<EventLog>();
  body(ball).setVelocity({0, 0, 5});
  steps(100);  // 10 m: through the zone and out
  EXPECT_EQ(zoneLog.collapsed(), (Events{"tenter:Ball", "tstay:Ball", "texit:Ball"}));
  EXPECT_EQ(ballLog.collapsed(), (Events{"tenter:Zone", "tstay:Zone", "texit:Zone"}));
  EXPECT_NEAR(body(ball).velocity().z, 5.0f, 1e-3f);
  EXPECT_GT(ball.position().z, 9.0f);
}

TEST_F(PhysicsFixture, AKinematicBodyEntersAStaticZoneAndItsOwnTriggerIgnoresItself) {
  scene::SceneObject& zone = staticBox("Zone", {0, 0, 5}, {2, 2, 2});
  zone.component<BoxShape>()->isTrigger = true;
  zone.component<BoxShape>()->refresh();
  staticBox("Wall", {0, 0, -5}, {2, 2, 2});
  scene::SceneObject& goat = dynamicBox("Goat", {0, 0, 0});
  body(goat).setKinematic(true);
  auto& goatLog = goat.addComponent<EventLog>();
  scene::SceneObject& horns = rt_.createObject("Horns", &goat);
  auto& sense = horns.addComponent<SphereShape>();
  sense.isTrigger = true;
  sense.radius = 1.0f;
  sense.refresh();
  auto& hornsLog = horns.addComponent<EventLog>();
  steps(2);
  EXPECT_TRUE(goatLog.events.empty());  // the horns never report the goat's own box
  EXPECT_TRUE(hornsLog.events.empty());
  goat.setPosition({0, 0, 4.5f});
  steps(2);
  EXPECT_EQ(goatLog.collapsed().front(), "tenter:Zone");
  goat.setPosition({0, 0, -3.8f});  // the horns reach the wall, the box does not
  steps(2);
  EXPECT_EQ(hornsLog.collapsed().back(), "tstay:Wall");
  EXPECT_EQ(sense.body(), goat.component<PhysicsBody>());
  // From the side: the horns' sphere starts 2 m along the ray, the goat's box 2.5 m.
  EXPECT_FALSE(world().rayCast({3, 0, -3.8f}, {-1, 0, 0}, 2.3f).hit());  // casts never see the trigger
  EXPECT_NEAR(world().rayCast({3, 0, -3.8f}, {-1, 0, 0}, 3.0f).distance, 2.5f, 1e-3f);
}

TEST_F(PhysicsFixture, DeactivatingATriggerSendsExitAtOnce) {
  scene::SceneObject& zone = staticBox("Zone", {0, 0, 0}, {4, 4, 4});
  zone.component<BoxShape>()->isTrigger = true;
  zone.component<BoxShape>()->refresh();
  scene::SceneObject& ball = rt_.createObject("Ball");
  ball.addComponent<PhysicsBody>().setUseGravity(false);
  ball.addComponent<SphereShape>();
  auto& ballLog = ball.addComponent<EventLog>();
  steps(3);
  ASSERT_EQ(ballLog.collapsed(), (Events{"tenter:Zone", "tstay:Zone"}));
  zone.setActive(false);
  EXPECT_EQ(ballLog.collapsed().back(), "texit:Zone");
  size_t n = ballLog.events.size();
  steps(2);
  EXPECT_EQ(ballLog.events.size(), n);
}

TEST_F(PhysicsFixture, ABallJointKeepsTwoBodiesTogether) {
  // A chain: Top hangs from a fixed point in the world, Bottom hangs from Top.
  scene::SceneObject& top = dynamicBox("Top", {0, 10, 0}, 1.0f, {0.2f, 1, 0.2f});
  auto& hook = top.addComponent<BallJoint>();
  hook.anchor = {0, 0.5f, 0};
  scene::SceneObject& bottom = dynamicBox("Bottom", {0, 9, 0}, 1.0f, {0.2f, 1, 0.2f});
  auto& link = bottom.addComponent<BallJoint>();
  link.anchor = {0, 0.5f, 0};
  link.connectedBody = top.component<PhysicsBody>();
  body(bottom).setVelocity({3, 0, 0});  // swing it
  steps(100);
  EXPECT_TRUE(hook.connected());
  EXPECT_TRUE(link.connected());
  EXPECT_LT(glm::distance(top.transformPoint({0, 0.5f, 0}), math::Vec3(0, 10.5f, 0)), 0.05f);
  EXPECT_LT(glm::distance(bottom.transformPoint({0, 0.5f, 0}), top.transformPoint({0, -0.5f, 0})), 0.05f);
  EXPECT_GT(bottom.position().y, 8.0f);  // would have fallen 49 m without the joints

  rt_.destroy(&top);
  steps(1);
  EXPECT_FALSE(link.connected());
  float y = bottom.position().y;
  steps(25);
  EXPECT_LT(bottom.position().y, y - 1.0f);  // falls free once its partner is gone
}

TEST_F(PhysicsFixture, AHingeJointTurnsAboutItsAxisOnly) {
  scene::SceneObject& door = dynamicBox("Door", {0.5f, 1, 0}, 1.0f, {1, 2, 0.1f});
  body(door).setUseGravity(false);
  auto& hinge = door.addComponent<HingeJoint>();
  hinge.anchor = {-0.5f, 0, 0};
  hinge.axis = {0, 1, 0};
  body(door).setAngularVelocity({2, 2, 2});
  steps(30);
  EXPECT_TRUE(hinge.connected());
  math::Vec3 up = door.up();
  EXPECT_GT(up.y, 0.99f);  // only turned about Y
  EXPECT_LT(glm::distance(door.transformPoint({-0.5f, 0, 0}), math::Vec3(0, 1, 0)), 0.05f);
}

TEST_F(PhysicsFixture, JointsFromASceneFileHoldAfterLoad) {
  std::string text = R"({"objects": [
    {"name": "Hips", "position": [0, 5, 0], "components": [
      {"type": "PhysicsBody", "mass": 3, "angularDrag": 0.1},
      {"type": "BoxShape", "size": [0.4, 0.3, 0.3]},
      {"type": "BallJoint", "anchor": [0, 0, 0]}],
     "children": [
      {"name": "Spine", "position": [0, 0.4, 0], "components": [
        {"type": "PhysicsBody", "mass": 2, "freezeRotation": [0, 0, 0]},
        {"type": "CapsuleShape", "radius": 0.15, "height": 0.5},
        {"type": "HingeJoint", "connectedBody": "Hips", "anchor": [0, -0.2, 0], "axis": [1, 0, 0],
         "lowLimit": -30, "highLimit": 60}]}]}
  ]})";
  ASSERT_TRUE(rt_.loadSceneFromText(text, "ragdoll.json", "Ragdoll")) << rt_.lastLoadError();
  scene::SceneObject* hips = rt_.findByName("Hips");
  scene::SceneObject* spine = rt_.findByName("Hips/Spine");
  ASSERT_TRUE(hips && spine);
  EXPECT_FLOAT_EQ(hips->component<PhysicsBody>()->mass(), 3.0f);
  EXPECT_FLOAT_EQ(hips->component<PhysicsBody>()->angularDrag(), 0.1f);
  ASSERT_EQ(hips->component<PhysicsBody>()->shapes().size(), 1u);  // the spine's capsule belongs to the spine
  EXPECT_EQ(spine->component<CollisionShape>()->body(), spine->component<PhysicsBody>());
  steps(50);
  EXPECT_TRUE(spine->component<HingeJoint>()->connected());
  EXPECT_LT(glm::distance(spine->transformPoint({0, -0.2f, 0}), hips->transformPoint({0, 0.2f, 0})), 0.05f);
  EXPECT_LT(glm::distance(hips->position(), math::Vec3(0, 5, 0)), 0.05f);
}

// A body hangs below another in the scene and both fall: the parent's pull moves the child's
// object, which must not push the child back to Bullet (rounded, and woken) every step, or a
// ragdoll lying still never sleeps. Away from the origin the rounding is largest.
TEST_F(PhysicsFixture, ANestedChainAtRestFallsAsleep) {
  std::string text = R"({"objects": [
    {"name": "Floor", "position": [37, -0.5, -43], "components": [{"type": "BoxShape", "size": [20, 1, 20]}]},
    {"name": "Hips", "position": [37, 0.6, -43], "rotation": [0, 0, 80], "components": [
      {"type": "PhysicsBody", "mass": 3},
      {"type": "CapsuleShape", "radius": 0.16, "height": 0.4}],
     "children": [
      {"name": "Spine", "position": [0, 0.4, 0], "components": [
        {"type": "PhysicsBody", "mass": 3},
        {"type": "CapsuleShape", "radius": 0.15, "height": 0.4},
        {"type": "BallJoint", "connectedBody": "Hips", "anchor": [0, -0.2, 0]}],
       "children": [
        {"name": "Head", "position": [0, 0.4, 0], "components": [
          {"type": "PhysicsBody", "mass": 1},
          {"type": "SphereShape", "radius": 0.12},
          {"type": "BallJoint", "connectedBody": "Hips/Spine", "anchor": [0, -0.2, 0]}]}]}]}
  ]})";
  ASSERT_TRUE(rt_.loadSceneFromText(text, "chain.json", "Chain")) << rt_.lastLoadError();
  std::vector<PhysicsBody*> chain;
  for (const char* name : {"Hips", "Hips/Spine", "Hips/Spine/Head"}) {
    scene::SceneObject* o = rt_.findByName(name);
    ASSERT_TRUE(o) << name;
    chain.push_back(o->component<PhysicsBody>());
  }
  steps(750);  // 15 s: it has lain still for most of them
  for (PhysicsBody* b : chain) {
    EXPECT_TRUE(b->isSleeping()) << b->object().name() << " moves at " << glm::length(b->velocity()) << " m/s, "
                                 << glm::length(b->angularVelocity()) << " rad/s";
    EXPECT_LT(b->object().position().y, 0.6f);  // lying on the floor
  }
}

}  // namespace
}  // namespace hw::physics::testing
