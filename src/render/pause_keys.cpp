#include "render/pause_keys.h"

#include "platform/scene/scene_runtime.h"

namespace hw::render {

namespace {
const scene::SceneObject* findAnyActivity(const scene::SceneObject& o, std::string_view name) {
  if (o.name() == name) return &o;
  for (const scene::SceneObject* c : o.children())
    if (const scene::SceneObject* f = findAnyActivity(*c, name)) return f;
  return nullptr;
}
}  // namespace

bool sceneShowsMovementStick(const scene::SceneRuntime& runtime) {
  // The scene hides the stick by deactivating its object named "MovementStick" (the jet flight
  // does); a scene without one keeps the stick.
  for (const scene::SceneObject* root : runtime.roots())
    if (const scene::SceneObject* stick = findAnyActivity(*root, kMovementStickName)) return stick->activeInHierarchy();
  return true;
}

bool sceneWantsTouchControls(const scene::SceneRuntime& runtime) {
  // A paused game has its panel where the controls would be.
  return runtime.clock().timeScale > 0.0f && runtime.findByName(kTouchControlsMarker) != nullptr;
}

}  // namespace hw::render
