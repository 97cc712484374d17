#pragma once
// The one goat builder of the game's tests. A test picks the rig it needs (GoatRig): a bare
// body for what others do to the goat, the goat as the shipped play scene has it (camera behind
// and above, rope, animator) with only the roots the test names, or the whole play scene with
// its city for the goat's own movement.

#include "platform/math/math.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "player/player_behaviour.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace hw::testing {

/// Which goat a test builds.
struct GoatRig {
  enum class Kind {
    bareBody,      // an object named and tagged Player with the goat's body and nothing else
    playSceneRig,  // the Player root of content/scenes/Gameplay.json, and the roots a test names
    playScene,     // the whole Gameplay scene, loaded by name
  };

  /// The bare body at `at`, started (full life) with no time passing, so a test's own settings
  /// are not undone by its first frame. Builds into the scene as it is.
  static GoatRig bareBody(const math::Vec3& at) { return {Kind::bareBody, at, {}, nlohmann::json::array()}; }
  /// The play scene's goat with its other root objects named in `alsoFromGameplay` and the
  /// scene objects of `extraObjects` (JSON). It replaces the scene: build it before anything else.
  static GoatRig playSceneRig(std::vector<std::string> alsoFromGameplay = {},
                              nlohmann::json extraObjects = nlohmann::json::array()) {
    return {Kind::playSceneRig, math::Vec3(0.0f), std::move(alsoFromGameplay), std::move(extraObjects)};
  }
  /// The goat in the whole play scene, city, people and traffic included. It replaces the scene.
  static GoatRig playScene() { return {Kind::playScene, math::Vec3(0.0f), {}, nlohmann::json::array()}; }

  Kind kind;
  math::Vec3 at;
  std::vector<std::string> alsoFromGameplay;
  nlohmann::json extraObjects;
};

/// The goat a test built and the parts of it tests reach for; a bare body has no others.
struct Goat {
  scene::SceneObject* goat = nullptr;  // named and tagged Player
  player::PlayerBehaviour* body = nullptr;
  player::CameraBehaviour* camera = nullptr;
  player::Controller* controller = nullptr;
  physics::PhysicsBody* rb = nullptr;
  scene::SceneObject* cam = nullptr;  // the scene's camera, the one the goat aims along
  scene::SceneObject* ropeOrigin = nullptr;
};

namespace detail {

// The play scene's camera and templates with the named root objects only.
inline nlohmann::json playSceneSlice(const GoatRig& rig) {
  std::ifstream in(std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "scenes" / "Gameplay.json");
  nlohmann::json play = nlohmann::json::parse(in, nullptr, false);
  EXPECT_FALSE(play.is_discarded()) << "content/scenes/Gameplay.json does not parse";
  nlohmann::json scene = {{"camera", play.value("camera", "")},
                          {"templates", play.value("templates", nlohmann::json::array())},
                          {"objects", nlohmann::json::array()}};
  std::vector<std::string> wanted = {"Player"};
  wanted.insert(wanted.end(), rig.alsoFromGameplay.begin(), rig.alsoFromGameplay.end());
  // In the scene's own order: lookups by name find the first match, as in the shipped scene.
  for (const auto& o : play["objects"])
    if (std::find(wanted.begin(), wanted.end(), o.value("name", "")) != wanted.end()) scene["objects"].push_back(o);
  for (const std::string& name : wanted) {
    bool found = false;
    for (const auto& o : play["objects"]) found = found || o.value("name", "") == name;
    EXPECT_TRUE(found) << "Gameplay.json has no root object '" << name << "'";
  }
  for (const auto& o : rig.extraObjects) scene["objects"].push_back(o);
  return scene;
}

}  // namespace detail

inline Goat buildGoat(scene::SceneRuntime& rt, const GoatRig& rig) {
  Goat g;
  switch (rig.kind) {
    case GoatRig::Kind::bareBody: {
      scene::SceneObject& o = rt.createObject("Player");
      o.setTag("Player");
      o.setPosition(rig.at);
      g.goat = &o;
      g.body = &o.addComponent<player::PlayerBehaviour>();
      rt.runFrame(0.0f);
      return g;
    }
    case GoatRig::Kind::playSceneRig:
      EXPECT_EQ(rt.roots().size(), 0u) << "the goat rig loads a scene: build it first";
      EXPECT_TRUE(rt.loadSceneFromText(detail::playSceneSlice(rig).dump(), "goat_rig.json", "GoatRig"))
          << rt.lastLoadError();
      break;
    case GoatRig::Kind::playScene:
      EXPECT_TRUE(rt.loadSceneNow("Gameplay")) << rt.lastLoadError();
      break;
  }
  g.goat = rt.findByName("Player");
  g.cam = rt.camera();
  g.ropeOrigin = rt.findByName("Player/RopeOrigin");
  EXPECT_NE(g.goat, nullptr) << "no goat named Player in the play scene";
  EXPECT_NE(g.cam, nullptr);
  EXPECT_NE(g.ropeOrigin, nullptr);
  if (g.goat) {
    g.body = g.goat->component<player::PlayerBehaviour>();
    g.camera = g.goat->component<player::CameraBehaviour>();
    g.controller = g.goat->component<player::Controller>();
    g.rb = g.goat->component<physics::PhysicsBody>();
  }
  return g;
}

}  // namespace hw::testing
