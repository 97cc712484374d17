/*
 * Checks the rig the rope throw relies on, and the ragdoll calls on PlayerBehaviour. One test
 * loads the Gameplay scene and follows the references from the goat to its body, rope, sounds,
 * ragdoll templates and camera, so a part wired to the wrong object fails there. The others build
 * a bare goat from just the components the calls touch and write the helper's state by hand where
 * they need it. That state is the shared piece: ToggleRagdoll moves it from animated to ragdolled
 * and on to blendToAnim, while Die starts a ragdoll only from animated.
 */
#include "platform/graphics/line_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/sphere_shape.h"
#include "player/camera_behaviour.h"
#include "player/player_behaviour.h"
#include "rope/ropethrowscript.h"
#include "support/scene_fixture.h"

namespace hw::player {
namespace {

using State = RagdollHelper::RagdollState;

class PlayerRigTest : public hw::testing::SceneFixture {};

// What the rope needs of the play scene's goat: its parts wired to the goat's own objects, a
// ragdoll template with a rope bone for each kind of person, and the camera behind the goat.
TEST_F(PlayerRigTest, GameplayRigWiresTheRopeToTheGoatsOwnParts) {
  ASSERT_TRUE(rt().loadSceneNow("Gameplay")) << rt().lastLoadError();
  scene::SceneObject* goat = rt().findByTag("Player");
  ASSERT_NE(goat, nullptr);
  // Lookup by tag and by name must end at the same object, or code using one would act on a
  // different goat from code using the other.
  EXPECT_EQ(goat, rt().findByName("Player"));
  auto* body = goat->component<PlayerBehaviour>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->cameraBehaviour.get(), goat->component<CameraBehaviour>());
  EXPECT_EQ(body->ragdollh.get(), goat->component<RagdollHelper>());
  ASSERT_NE(rt().camera(), nullptr);
  EXPECT_EQ(body->cam.get(), rt().camera());
  EXPECT_TRUE(rt().camera()->isDescendantOf(goat));

  auto* rope = goat->component<rope::ropethrowscript>();
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(rope->pbb.get(), body);
  ASSERT_TRUE(rope->gb);
  EXPECT_TRUE(rope->gb->isDescendantOf(goat));
  auto* line = rope->gb->component<graphics::LineShape>();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->visible) << "K shoots only while the rope line is hidden";
  ASSERT_GE(rope->die.size(), 2u);
  for (size_t i = 0; i < rope->die.size(); ++i) {
    ASSERT_TRUE(rope->die[i]) << "hit sound " << i;
    EXPECT_TRUE(rope->die[i]->object().isDescendantOf(goat)) << "hit sound " << i;
  }
  ASSERT_TRUE(rope->ratingss);
  EXPECT_FALSE(rope->ratingss->activeSelf());

  // Every ragdoll entry a person tag names, and the officer's, is a template with physics bones.
  std::vector<const scene::SceneObject*> templates;
  for (const common::TargetTag& row : common::kTargetTags) {
    if (row.kind == common::TargetKind::Officer) {
      templates.push_back(rope->policeragdoll.get());
    } else if (row.kind == common::TargetKind::Pedestrian) {
      // The table's number is used as an index into rope->ragdoll, so both bounds are checked
      // first; a negative value cast to size_t would turn into a huge index.
      ASSERT_GE(row.ragdollTemplate, 0) << row.tag;
      ASSERT_LT(static_cast<size_t>(row.ragdollTemplate), rope->ragdoll.size()) << row.tag;
      templates.push_back(rope->ragdoll[row.ragdollTemplate].get());
    }
  }
  for (const scene::SceneObject* t : templates) {
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isTemplate()) << t->name();
    EXPECT_FALSE(t->componentsInChildren<physics::PhysicsBody>(true).empty()) << t->name();
  }

  // Behind, above and looking ahead of the goat: aiming from the camera differs from the goat.
  const scene::SceneObject* cam = rt().camera();
  // In the goat's own space -z is behind it and +y above, so these limits hold whichever way the
  // scene turns the goat.
  const math::Vec3 toCam = goat->inverseTransformPoint(cam->position());
  EXPECT_LT(toCam.z, -2.0f);
  EXPECT_GT(toCam.y, 1.0f);
  EXPECT_GT(glm::dot(cam->forward(), goat->forward()), 0.9f);
}

TEST_F(PlayerRigTest, DieAndToggleRagdollFollowTheRagdollState) {
  auto& goat = rt().createObject("Player");
  auto& helper = goat.addComponent<RagdollHelper>();
  auto& body = goat.addComponent<PlayerBehaviour>();
  body.ragdollh = &helper;
  // No hips are set on this body, so no speed check holds the toggle back.
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::ragdolled);
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::blendToAnim);

  helper.state = State::animated;
  body.life = 40.0f;
  body.Die();
  EXPECT_TRUE(body.dead);
  EXPECT_EQ(body.life, 0.0f);
  EXPECT_EQ(helper.state, State::ragdolled);
  // Die() is now called from a state that is neither animated nor ragdolled, so a ragdoll started
  // without looking at the state would show.
  helper.state = State::blendToAnim;
  body.Die();  // only an animated body starts a ragdoll
  EXPECT_EQ(helper.state, State::blendToAnim);
}

TEST_F(PlayerRigTest, ToggleRagdollWaitsWhileTheHipsMoveFasterThanOneUnitPerSecond) {
  auto& goat = rt().createObject("Player");
  auto& helper = goat.addComponent<RagdollHelper>();
  auto& body = goat.addComponent<PlayerBehaviour>();
  auto& hips = rt().createObject("Hips", &goat);
  auto& hipsBody = hips.addComponent<physics::PhysicsBody>();
  hips.addComponent<physics::SphereShape>();
  hipsBody.setUseGravity(false);
  body.ragdollh = &helper;
  body.hips = &hips;
  frame();

  // At 3 units per second the call leaves the state animated, and a second call at 0.5 gets
  // through. Gravity is off so that it adds nothing to either speed.
  hipsBody.setVelocity({0.0f, 0.0f, 3.0f});
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::animated);
  hipsBody.setVelocity({0.0f, 0.5f, 0.0f});
  body.ToggleRagdoll();
  EXPECT_EQ(helper.state, State::ragdolled);
}

}  // namespace
}  // namespace hw::player
