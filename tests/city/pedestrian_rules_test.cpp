// The pedestrian's walk step, played on a person of the city over a walk area of the test's own:
// when it picks a new point, how much of the agent's velocity the motor gets, and how far from
// a random point of the area's bounds it looks for the area.
#include "city/ai_character_control.h"
#include "city/walk_area.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "support/scene_fixture.h"
#include "support/temp_dir.h"

#include <string>

namespace hw::city {
namespace {

using scene::SceneObject;

class PedestrianRulesTest : public testing::SceneFixture {
 protected:
  PedestrianRulesTest() {
    SceneObject& a = rt().createObject("Walk");
    area = &a.addComponent<WalkArea>();
    area->rects = {{-10.0f, -10.0f, 10.0f, 10.0f}};
    area->height = 0.15f;
    frame();
  }

  // A person facing +Z: a kinematic capsule with an agent walking at `speed`, a motor and the controller.
  AICharacterControl& person(float speed, math::Vec3 at = {0.0f, 0.15f, 0.0f}) {
    SceneObject& o = rt().createObject("Person");
    o.setTag("2");
    o.setPosition(at);
    o.addComponent<physics::PhysicsBody>().setKinematic(true);
    auto& capsule = o.addComponent<physics::CapsuleShape>();
    capsule.center = {0.0f, 0.9f, 0.0f};
    capsule.radius = 0.3f;
    capsule.height = 1.8f;
    capsule.refresh();
    o.addComponent<nav::NavAgent>().speed = speed;
    o.addComponent<nav::CharacterMotor>();
    auto& c = o.addComponent<AICharacterControl>();
    c.deathSoundClips = {"hit"};
    return c;
  }

  WalkArea* area = nullptr;
};

TEST_F(PedestrianRulesTest, APersonPicksANewPointOnlyWhenItsAgentAsksForLessThanATenthOfAMetreASecond) {
  struct Row {
    float speed;  // metres per second of its agent
    bool keeps;   // the destination the test gave it
  };
  for (const Row& row : {Row{0.15f, true}, Row{0.11f, true}, Row{0.09f, false}, Row{0.05f, false}}) {
    SCOPED_TRACE(row.speed);
    AICharacterControl& c = person(row.speed);
    frames(2);
    const math::Vec3 far{9.0f, 0.15f, 9.0f};
    ASSERT_TRUE(c.agent->setDestination(far));
    frames(10);
    EXPECT_EQ(c.agent->destination() == far, row.keeps);
    rt().destroyNow(&c.object());
  }
}

TEST_F(PedestrianRulesTest, TheMotorWalksAtHalfTheAgentsVelocity) {
  AICharacterControl& c = person(2.0f);
  frames(2);
  ASSERT_NE(c.character.get(), nullptr);
  c.character->fullSpeed = 10.0f;  // the forward amount reads the speed given, in tenths
  ASSERT_TRUE(c.agent->setDestination({0.0f, 0.15f, 9.0f}));  // straight ahead
  for (int i = 0; i < 20; ++i) {
    frame();
    ASSERT_NEAR(glm::length(c.agent->desiredVelocity()), 2.0f, 1e-4f) << "still walking at frame " << i;
    EXPECT_NEAR(c.character->forwardAmount() * c.character->fullSpeed, 1.0f, 0.01f) << "frame " << i;
  }
}

TEST_F(PedestrianRulesTest, ARandomPointFindsTheAreaOnlyWithinAHundredthOfTheBoundsSize) {
  struct Row {
    float boundsSize;  // metres between the bounds' corners
    float gap;         // from the point drawn to the area's edge
    bool found;
  };
  // The bounds are one point, so every draw is that point, `gap` beyond the area's east edge.
  const Row rows[] = {{100.0f, 0.9f, true}, {100.0f, 1.1f, false}, {50.0f, 0.4f, true}, {50.0f, 0.6f, false}};
  area->rects = {{-1.0f, -1.0f, 1.0f, 1.0f}};
  AICharacterControl& c = person(0.0f, {0.0f, 0.15f, 5.0f});
  frame();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.boundsSize) + ", " + std::to_string(row.gap) + " off");
    c.boundsSize = row.boundsSize;
    c.minBoundsPoint = c.maxBoundsPoint = {1.0f + row.gap, 0.15f, 0.0f};
    const math::Vec3 p = c.GetRandomTargetPoint();
    EXPECT_EQ(p, row.found ? math::Vec3(1.0f, 0.15f, 0.0f) : c.object().position());
  }
}

TEST_F(PedestrianRulesTest, AFarPersonWaitsForItsPathBeforeItPicksAnotherPoint) {
  // A sidewalk with a navigation mesh, and the camera far away: the person walks in the crowd
  // that is updated every few frames, so a new destination stays pending for some frames.
  testing::TempDir cache;
  auto& nav = *rt().service<nav::NavMeshService>();
  nav.setCacheDir(cache / "nav");
  SceneObject& walk = rt().createObject("Sidewalk");
  walk.setPosition({0.0f, -0.1f, 0.0f});
  walk.addComponent<physics::BoxShape>().size = {30.0f, 0.2f, 30.0f};
  walk.addComponent<nav::NavArea>().area = "sidewalk";
  ASSERT_TRUE(nav.build(rt()));
  SceneObject& eye = rt().createObject("Camera");
  eye.setPosition({0.0f, 2.0f, -nav.farDistance * 3.0f});
  rt().setCamera(&eye);
  AICharacterControl& c = person(2.0f, {0.0f, 0.0f, 0.0f});
  frames(2);
  ASSERT_TRUE(c.agent->isOnNavMesh());
  int pendingFrames = 0, picks = 0;
  math::Vec3 last = c.agent->destination();
  bool pendingBefore = c.agent->pathPending();
  for (int i = 0; i < 600; ++i) {
    frame();
    const bool picked = c.agent->destination() != last;
    if (picked) ++picks;
    EXPECT_FALSE(picked && pendingBefore) << "a new point while the last one's path was pending, frame " << i;
    if (pendingBefore) ++pendingFrames;
    last = c.agent->destination();
    pendingBefore = c.agent->pathPending();
  }
  EXPECT_GT(pendingFrames, 2) << "the far crowd kept paths pending over frames";
  EXPECT_GT(picks, 1);
}

}  // namespace
}  // namespace hw::city
