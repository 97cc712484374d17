// The shoulder the camera looks over, the upper body's aim limits and what shows a carried weapon,
// played on the play scene's goat over a street of the test's own.
#include "platform/animation/animation_controller.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/input/key_codes.h"
#include "platform/physics/physics_body.h"
#include "player/weapon_base.h"
#include "support/world.h"

#include <ostream>
#include <string>

namespace hw::player {
namespace {

using scene::SceneObject;

constexpr float kDelta = 1.0f / 60.0f;  // seconds; the goat's per-frame rules are tuned for 60 a second

class AimRulesTest : public testing::WorldFixture {
 protected:
  AimRulesTest() {
    goat({"RatingPrompt"});
    ground();
    body = rig_.body;
    camera = rig_.camera;
    controller = rig_.controller;
  }

  void SetUp() override {
    ASSERT_NE(body, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(controller, nullptr);
    step(60);  // landed on the street, the animator in its on-foot state
    for (int i = 0; i < 180 && !(body->grounded && body->inMoveState); ++i) step();
    ASSERT_TRUE(body->grounded && body->inMoveState) << "the goat never stood on the street";
  }

  void step(int n = 1) { frames(n, kDelta); }
  void tap(int key) {
    hold(key);
    step();
    release(key);
  }

  // A weapon of the game's own template lying out of the goat's way, under its own name.
  WeaponBase& weapon(const std::string& path, const std::string& name) {
    scene::SceneObject* tpl = rt().resourceTemplate(path);
    EXPECT_NE(tpl, nullptr) << path;
    auto* w = rt().spawn(*tpl, {30.0f, 0.1f, 30.0f}, math::kIdentity)->component<WeaponBase>();
    w->weapon = name;
    return *w;
  }
  // What the contact hook records when the goat touches it; the pick-up is automatic.
  void pickUp(WeaponBase& w) {
    body->collidedWith = &w.object();
    step();
  }
  static bool shown(const WeaponBase& w) {
    const auto renderers = w.object().componentsInChildren<graphics::ShapeRenderer>();
    bool any = false;
    for (const auto* r : renderers) any = any || r->enabled();
    return any;
  }

  PlayerBehaviour* body = nullptr;
  CameraBehaviour* camera = nullptr;
  Controller* controller = nullptr;
};

TEST_F(AimRulesTest, TheShoulderSwitchesOnlyWhenAllowedAndGoesBackToItsOwnSideWhenTheAimEnds) {
  struct Row {
    const char* name;
    bool aiming;
    bool allowed;  // canSwitchAimSide
    bool switched;  // looking over the other shoulder after the key
  };
  const Row rows[] = {
      {"aiming", true, true, true},
      {"aiming, not allowed", true, false, false},
      {"not aiming: the camera goes back to its side at once", false, true, false},
  };
  const float own = camera->originalSide;
  ASSERT_GT(own, 0.0f);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    body->aim = row.aiming;
    controller->canSwitchAimSide = row.allowed;
    step(5);
    ASSERT_TRUE(camera->aimIsRightSide);
    ASSERT_FLOAT_EQ(camera->cameraOffset.x, own);
    tap(controller->SwitchAimSideKey);
    EXPECT_EQ(camera->aimIsRightSide, !row.switched);
    EXPECT_FLOAT_EQ(camera->cameraOffset.x, row.switched ? -own : own);
    step(10);
    EXPECT_EQ(camera->aimIsRightSide, !row.switched) << "the side holds while the aim does";
    // The aim ends: the next frames put the camera back on its own side.
    body->aim = false;
    step();
    EXPECT_TRUE(camera->aimIsRightSide);
    EXPECT_FLOAT_EQ(camera->cameraOffset.x, own);
  }
}

struct AimRow {
  const char* name;
  bool aiming;
  bool crouched;
  bool wallInFront;
  float pitch;        // degrees the camera looks down (negative: up)
  float aimY;         // y of the aim direction before it is normalised, -99 for the camera's own
  float spineY;       // y of the spine's look direction before it is normalised, -99 when not checked
  friend void PrintTo(const AimRow& r, std::ostream* os) { *os << r.name; }
};

class AimLimitTest : public AimRulesTest, public ::testing::WithParamInterface<AimRow> {};

// The upper body's aim (aimRotationAux) and the spine's (aimRotationSpineAux) follow the
// camera, held within limits that depend on the stance and on what stands in front.
TEST_P(AimLimitTest, TheUpperBodyAimStaysWithinItsLimits) {
  const AimRow& row = GetParam();
  camera->setEnabled(false);
  body->aim = row.aiming;
  body->crouch = row.crouched;
  controller->canCrouch = false;  // the stance stays where the row puts it
  SceneObject& model = *body->transformToRotate;
  body->rotationAux = model.rotation();
  if (row.wallInFront)
    box("Wall", "Untagged", model.position() + model.forward() * 0.45f + math::Vec3(0.0f, 0.5f, 0.0f),
        {2.0f, 2.0f, 0.2f});
  rig_.cam->setRotation(model.rotation() * math::fromEuler(math::Vec3(row.pitch, 0.0f, 0.0f)));
  const math::Vec3 fwd = rig_.cam->forward(), up = rig_.cam->up(), right = rig_.cam->right();
  ASSERT_NEAR(fwd.y, -std::sin(glm::radians(row.pitch)), 1e-4f) << "the camera pitches as the row says";
  if (!row.aiming) {
    // Idle, the aim follows the spine's facing, never below the horizon.
    body->playerAnimator->setEnabled(false);
    body->spineFacingDirection = Direction::Forward;
    body->aimHelperSpine->setRotation(rig_.cam->rotation());
  }
  step(90);
  ASSERT_EQ(body->SomethingInFront(), row.wallInFront);
  const math::Vec3 aim = body->aimRotationAux * math::kForward;
  math::Vec3 expected = row.aiming ? fwd - right / 3.0f : fwd;
  if (row.aimY > -99.0f) expected.y = row.aimY;
  if (row.crouched && !row.aiming) expected = expected - model.right() * 0.3f;
  EXPECT_LT(glm::distance(aim, glm::normalize(expected)), 2e-3f)
      << "aim (" << aim.x << ", " << aim.y << ", " << aim.z << ")";
  if (row.spineY > -99.0f) {
    // Without a lean the spine looks along p = camera forward - camera up / 5, turned by its rest pose.
    math::Vec3 p = fwd - up / 5.0f;
    p.y = row.spineY;
    if (row.crouched) p = p + right * 0.3f;
    const math::Vec3 spine = (body->aimRotationSpineAux * glm::inverse(body->startSpineRot)) * math::kForward;
    EXPECT_LT(glm::distance(spine, glm::normalize(p)), 2e-3f)
        << "spine (" << spine.x << ", " << spine.y << ", " << spine.z << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Goat, AimLimitTest,
    ::testing::Values(
        // Standing, the aim follows the camera up and down; the spine stays within -0.4 ... 0.35.
        AimRow{"standing_looking_down", true, false, false, 80.0f, -99.0f, -0.4f},
        AimRow{"standing_looking_up", true, false, false, -60.0f, -99.0f, 0.35f},
        // Crouched, the aim stays within -0.7 ... 0.4 and the spine is held at -0.5.
        AimRow{"crouched_looking_down", true, true, false, 80.0f, -0.7f, -0.5f},
        AimRow{"crouched_looking_up", true, true, false, -60.0f, 0.4f, -0.5f},
        // With something just in front, neither looks below the horizon.
        AimRow{"wall_in_front_looking_down", true, false, true, 60.0f, 0.0f, 0.0f},
        // Not aiming, the spine's own facing is lifted to the horizon.
        AimRow{"idle_spine_looking_down", false, false, false, 40.0f, 0.0f, -99.0f},
        AimRow{"idle_spine_looking_up", false, false, false, -40.0f, -99.0f, -99.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AimRulesTest, OnlyTheWeaponInHandShows) {
  WeaponBase& pistol = weapon("weapons/pistol", "Pistol");
  WeaponBase& rifle = weapon("weapons/rifle", "Rifle");
  ASSERT_TRUE(shown(pistol)) << "a weapon lying in the street shows";
  struct Row {
    const char* action;
    int key;  // pressed for one frame, then the switch is let finish; 0: pick both up
    bool pistolShown, rifleShown;
  };
  const Row rows[] = {
      {"picked up", 0, false, false},
      {"slot 1 takes the pistol out", input::k1, true, false},
      {"slot 2 switches to the rifle", input::k2, false, true},
      {"the equip key puts it away", controller->EquipWeaponKey, false, false},
      {"the equip key takes it out again", controller->EquipWeaponKey, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    if (row.key == 0) {
      pickUp(pistol);
      pickUp(rifle);
      ASSERT_EQ(body->weapons.size(), 2u);
    } else {
      tap(row.key);
    }
    step(static_cast<int>(body->switchWeaponTime * 1.5f / kDelta) + 5);
    EXPECT_EQ(shown(pistol), row.pistolShown);
    EXPECT_EQ(shown(rifle), row.rifleShown);
  }
}

TEST_F(AimRulesTest, NoSwitchWhileTheWeaponInHandReloads) {
  WeaponBase& pistol = weapon("weapons/pistol", "Pistol");
  WeaponBase& rifle = weapon("weapons/rifle", "Rifle");
  pickUp(pistol);
  pickUp(rifle);
  tap(input::k1);
  ASSERT_EQ(body->currentWeapon.get(), &pistol);
  pistol.currentAmmo = 0;
  ASSERT_GT(pistol.reloadBullets, 0);
  tap(controller->ReloadKey);
  ASSERT_TRUE(pistol.reloadProgress);
  tap(input::k2);
  EXPECT_FALSE(body->switchingWeapons);
  step(static_cast<int>(body->switchWeaponTime / kDelta) + 5);
  EXPECT_EQ(body->currentWeaponID, 0);
  EXPECT_EQ(body->currentWeapon.get(), &pistol);
  while (pistol.reloadProgress) step();
  tap(input::k2);
  EXPECT_TRUE(body->switchingWeapons) << "once reloaded the slot key switches";
  step(static_cast<int>(body->switchWeaponTime * 1.5f / kDelta) + 5);
  EXPECT_EQ(body->currentWeapon.get(), &rifle);
}

}  // namespace
}  // namespace hw::player
