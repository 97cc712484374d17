// What the shipped scenes hold at their first frame: every walker on its area of the mesh, the
// hand-placed people as jointed figures, and nothing standing inside anything else.
#include "city/ai_character_control.h"
#include "city/car_components.h"
#include "platform/animation/animation_controller.h"
#include "platform/graphics/shape_renderer.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/body_set.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_service.h"
#include "common/saved_keys.h"
#include "police/polisechasescript.h"
#include "support/scene_fixture.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hw::city {
namespace {

class PlaySceneAtStart : public testing::SceneFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rt().loadSceneNow("Gameplay")) << rt().lastLoadError();
    frame(1.0f / 60.0f);
  }
  std::vector<AICharacterControl*> people() {
    std::vector<AICharacterControl*> out;
    for (scene::SceneObject* r : rt().roots())
      for (AICharacterControl* c : r->componentsInChildren<AICharacterControl>()) out.push_back(c);
    return out;
  }
};

TEST_F(PlaySceneAtStart, EveryWalkerStandsOnItsAreaOfTheMesh) {
  const auto* mesh = rt().service<nav::NavMeshService>();
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(mesh->hasMesh());
  size_t walkers = 0;
  for (AICharacterControl* person : people()) {
    nav::NavAgent* agent = person->agent.get();
    ASSERT_NE(agent, nullptr) << person->object().path();
    // The hand-placed people stand where the goat first looks, their agents off.
    if (!agent->isActiveAndEnabled()) continue;
    ++walkers;
    const math::Vec3 feet = person->object().position();
    // Within a person's radius of its feet, on an area its agent may walk.
    const auto hit = mesh->nearestPoint(feet, 0.3f, static_cast<uint32_t>(agent->areaMask));
    EXPECT_TRUE(hit.has_value()) << person->object().path() << " at " << feet.x << ", " << feet.z
                                 << " finds no area of its mask";
    EXPECT_TRUE(agent->isOnNavMesh()) << person->object().path() << " is off the mesh";
  }
  EXPECT_GE(walkers, 42u) << "the crowd walks";
}


// The people the goat meets first are jointed figures of their tags, drawn as the crowd walker
// of the same tag is: the same shapes in the same colours on the same bones.
TEST_F(PlaySceneAtStart, TheHandPlacedPeopleAreFiguresLikeTheCrowdOfTheirTag) {
  auto figure = [](const scene::SceneObject& person) {
    std::vector<std::string> parts;
    for (const graphics::ShapeRenderer* r : person.componentsInChildren<graphics::ShapeRenderer>()) {
      const math::Vec4 c = r->materialColor();
      parts.push_back(r->object().name() + " " + std::to_string(static_cast<int>(r->kind)) + " " +
                      std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
    }
    return parts;
  };
  size_t handPlaced = 0;
  for (AICharacterControl* person : people()) {
    const scene::SceneObject& o = person->object();
    if (o.parent() != nullptr) continue;  // the crowd stands under "Crowd"
    ++handPlaced;
    EXPECT_EQ(o.component<graphics::ShapeRenderer>(), nullptr) << o.path() << " is still a coloured capsule";
    ASSERT_NE(person->playerRoot.get(), nullptr) << o.path() << " has no figure for its ragdoll switch";
    EXPECT_TRUE(person->playerRoot->isDescendantOf(&o)) << o.path();
    const scene::SceneObject* walker = nullptr;
    for (AICharacterControl* other : people())
      if (other->object().parent() && other->object().tag() == o.tag()) walker = &other->object();
    ASSERT_NE(walker, nullptr) << "no crowd walker tagged " << o.tag();
    const std::vector<std::string> mine = figure(o);
    EXPECT_GE(mine.size(), 6u) << o.path() << ": head, torso, arms and legs";
    EXPECT_EQ(mine, figure(*walker)) << o.path() << " is not drawn as " << walker->path();
  }
  EXPECT_EQ(handPlaced, 7u);
}

// Everyone riding in a car sits inside its shell (the body and the cabin the car is drawn
// with): no head through the roof, no legs through the floor. Each corner of each shape of
// the figure lies inside one of the car's own boxes.
class SeatedFigures : public PlaySceneAtStart, public ::testing::WithParamInterface<std::string> {};

TEST_P(SeatedFigures, StayInsideTheirCar) {
  scene::SceneObject* car = nullptr;
  if (GetParam().find('/') == std::string::npos) {
    car = rt().findByName(GetParam());
  } else {
    std::string error;
    scene::SceneObject* t = rt().resourceTemplate(GetParam(), &error);
    ASSERT_NE(t, nullptr) << error;
    car = rt().spawn(*t, {-40.0f, 0.6f, -20.0f}, math::kIdentity);  // on a street, clear of the goat
  }
  ASSERT_NE(car, nullptr) << GetParam();
  frame(1.0f / 60.0f);  // the seat places its driver; the officer's clip sits him down
  // Off-screen figures are not posed: pose them as they are drawn once seen.
  for (auto* anim : car->componentsInChildren<animation::AnimationController>()) anim->levelOfDetail = false;
  frame(1.0f / 60.0f);
  std::vector<const graphics::ShapeRenderer*> shell;
  for (const auto& c : car->components())
    if (auto* r = dynamic_cast<const graphics::ShapeRenderer*>(c.get()); r && r->kind == graphics::ShapeKind::Box)
      shell.push_back(r);
  ASSERT_GE(shell.size(), 2u) << "a body and a cabin";
  std::vector<scene::SceneObject*> riders;
  if (auto* seat = car->component<CarComponents>()) riders.push_back(seat->driver.get());
  if (auto* chase = car->component<police::polisechasescript>()) riders.push_back(chase->police.get());
  ASSERT_FALSE(riders.empty());
  constexpr float kSlack = 0.01f;  // metres
  auto insideShell = [&](const math::Vec3& world) {
    const math::Vec3 p = car->inverseTransformPoint(world);
    for (const graphics::ShapeRenderer* r : shell) {
      const math::Vec3 d = glm::abs(p - r->center) - r->size * 0.5f;
      if (d.x <= kSlack && d.y <= kSlack && d.z <= kSlack) return true;
    }
    return false;
  };
  for (scene::SceneObject* rider : riders) {
    ASSERT_NE(rider, nullptr) << GetParam();
    for (const graphics::ShapeRenderer* part : rider->componentsInChildren<graphics::ShapeRenderer>()) {
      int outside = 0;
      for (int corner = 0; corner < 8; ++corner) {
        const math::Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        if (!insideShell(part->object().transformPoint(part->center + sign * part->size * 0.5f))) ++outside;
      }
      EXPECT_EQ(outside, 0) << GetParam() << ": " << part->object().path() << " pokes out of the car";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cars, SeatedFigures,
                         ::testing::Values("Traffic Car 1", "city/traffic_car_blue", "city/traffic_car_green",
                                           "city/traffic_car_red", "city/traffic_car_white", "police/police_car"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The panels' buttons of the play scene do what they say: the rating panel's two answers, the
// game-end panel's way home (the first scene of the build) and its look around, the HUD's freeze.
struct ButtonCase {
  const char* button;
  const char* panel;  // shown first; nullptr: always shown
  int tickssAfter;    // from 1; -1: not read
  bool panelHidden;
  float timeScaleAfter;
  const char* sceneAfter;
  friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.button; }
};

class PlaySceneButton : public PlaySceneAtStart, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PlaySceneButton, DoesWhatItSays) {
  const ButtonCase& c = GetParam();
  rt().store().setInt(common::kTickss, 1);
  scene::SceneObject* panel = c.panel ? rt().findByName(c.panel) : nullptr;
  if (c.panel) {
    // Hidden panels are not found by name; their root is.
    for (scene::SceneObject* r : rt().roots())
      if (r->name() == c.panel) panel = r;
    ASSERT_NE(panel, nullptr) << c.panel;
    panel->setActive(true);
  }
  auto* ui = rt().service<ui::UiService>();
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->click(rt(), c.button)) << c.button << " cannot be pressed";
  frame(1.0f / 60.0f);
  if (c.tickssAfter >= 0) {
    EXPECT_EQ(rt().store().getInt(common::kTickss), c.tickssAfter);
  }
  if (panel && c.panelHidden) {
    EXPECT_FALSE(panel->activeSelf()) << c.panel << " still shown";
  }
  EXPECT_FLOAT_EQ(rt().clock().timeScale, c.timeScaleAfter);
  EXPECT_EQ(rt().sceneName(), c.sceneAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PlaySceneButton,
    ::testing::Values(ButtonCase{"RatingPrompt/Ok", "RatingPrompt", 4, true, 1.0f, "Gameplay"},
                      ButtonCase{"RatingPrompt/Cancel", "RatingPrompt", 2, true, 1.0f, "Gameplay"},
                      ButtonCase{"GameEnd/Box/LookAround", "GameEnd", -1, true, 1.0f, "Gameplay"},
                      ButtonCase{"GameEnd/Box/Home", "GameEnd", -1, false, 1.0f, "MainMenu"},
                      ButtonCase{"HUD/FreezeButton", nullptr, -1, false, 0.0f, "Gameplay"}),
    [](const auto& info) {
      std::string n = info.param.button;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Solid colliders of two different root objects that stand inside each other when the scene
// has loaded, before any frame: a person inside a car turns into a ragdoll on the first frame.
// Static geometry meeting static geometry is the city's own layout and is left out.
class ShippedScene : public testing::SceneFixture, public ::testing::WithParamInterface<std::string> {};

struct Overlaps : btCollisionWorld::ContactResultCallback {
  static constexpr float kDepth = 0.05f;  // metres: deeper than resting contact or a rounding
  std::set<std::pair<std::string, std::string>> found;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > -kDepth) return 0;
    const physics::CollisionShape* sa = physics::BodySet::shapeAt(a->getCollisionObject(), a->m_index);
    const physics::CollisionShape* sb = physics::BodySet::shapeAt(b->getCollisionObject(), b->m_index);
    if (!sa || !sb || sa->isTrigger || sb->isTrigger) return 0;
    if (a->getCollisionObject()->isStaticObject() && b->getCollisionObject()->isStaticObject()) return 0;
    const scene::SceneObject* ra = &sa->object();
    const scene::SceneObject* rb = &sb->object();
    while (ra->parent()) ra = ra->parent();
    while (rb->parent()) rb = rb->parent();
    if (ra == rb) return 0;
    std::string pa = sa->object().path(), pb = sb->object().path();
    if (pb < pa) std::swap(pa, pb);
    found.insert({pa, pb});
    return 0;
  }
};

TEST_P(ShippedScene, NothingStandsInsideAnythingElseAtStart) {
  ASSERT_TRUE(rt().loadSceneNow(GetParam())) << rt().lastLoadError();
  auto* world = rt().service<physics::PhysicsWorld>();
  ASSERT_NE(world, nullptr);
  world->syncTransforms();
  btDiscreteDynamicsWorld& bw = world->bulletWorld();
  Overlaps overlaps;
  const btCollisionObjectArray& all = bw.getCollisionObjectArray();
  for (int i = 0; i < all.size(); ++i)
    if (!all[i]->isStaticObject()) bw.contactTest(all[i], overlaps);
  for (const auto& [a, b] : overlaps.found) ADD_FAILURE() << GetParam() << ": " << a << " stands inside " << b;
}

std::vector<std::string> shippedScenes() {
  std::ifstream in(std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "scenes" / "build.json");
  const nlohmann::json build = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> names;
  if (!build.is_discarded())
    for (const auto& n : build.value("scenes", nlohmann::json::array())) names.push_back(n.get<std::string>());
  return names;
}

INSTANTIATE_TEST_SUITE_P(BuildList, ShippedScene, ::testing::ValuesIn(shippedScenes()));

}  // namespace
}  // namespace hw::city
