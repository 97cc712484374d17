#include "player/camera_behaviour.h"

#include "platform/math/random.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "player/controller.h"
#include "player/goat_casts.h"
#include "player/player_behaviour.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace hw::scene {

/// A 2-vector written [x, y].
template <>
struct FieldCodec<math::Vec2> {
  static void load(math::Vec2& v, const nlohmann::json& j, LoadContext&) {
    if (!j.is_array() || j.size() != 2) throw FieldError("expects [x, y]");
    v = {readFloat(j[0]), readFloat(j[1])};
  }
  static void copy(const math::Vec2& s, math::Vec2& d, const CopyContext&) { d = s; }
};

}  // namespace hw::scene

namespace hw::player {

void CameraBehaviour::describe(scene::ClassBuilder<CameraBehaviour>& c) {
  c.field("pB", &CameraBehaviour::pB)
      .field("controller", &CameraBehaviour::controller)
      .field("recoilInfluence", &CameraBehaviour::recoilInfluence)
      .field("recoilInfluenceFactor", &CameraBehaviour::recoilInfluenceFactor)
      .field("cameraOffset", &CameraBehaviour::cameraOffset)
      .field("maxDistance", &CameraBehaviour::maxDistance)
      .field("aimDifference", &CameraBehaviour::aimDifference)
      .field("mouseSensitivity", &CameraBehaviour::mouseSensitivity)
      .field("currentCamDistance", &CameraBehaviour::currentCamDistance)
      .field("currentAimDifference", &CameraBehaviour::currentAimDifference)
      .field("camAngleX", &CameraBehaviour::camAngleX)
      .field("camAngleZ", &CameraBehaviour::camAngleZ)
      .field("downClamp", &CameraBehaviour::downClamp)
      .field("aimIsRightSide", &CameraBehaviour::aimIsRightSide)
      .field("originalSide", &CameraBehaviour::originalSide)
      .field("sideCollision", &CameraBehaviour::sideCollision)
      .field("currentSideCollision", &CameraBehaviour::currentSideCollision)
      .field("oppositeSideCollision", &CameraBehaviour::oppositeSideCollision);
}

void CameraBehaviour::onCreated() {
  // Fields from the scene file are set after creation; start repeats what depends on them.
  controller = object().component<Controller>();
}

void CameraBehaviour::start() {
  if (!controller) controller = object().component<Controller>();
  currentCamDistance = maxDistance;
  if (cameraOffset.x >= 0.0f) aimIsRightSide = true;
  world_ = object().runtime().service<physics::PhysicsWorld>();
}

void CameraBehaviour::frameStep() {
  if (!pB) return;
  PlayerBehaviour& body = *pB;
  scene::SceneObject* pivot0 = !body.camPivot.empty() ? body.camPivot[0].get() : nullptr;
  scene::SceneObject* pivot1 = body.camPivot.size() > 1 ? body.camPivot[1].get() : nullptr;
  scene::SceneObject* cam = body.cam.get();
  if (!pivot0 || !pivot1 || !cam) return;
  const float dt = deltaTime();
  const float lookX = controller ? controller->camxAxis : 0.0f;
  const float lookY = controller ? controller->camyAxis : 0.0f;

  camAngleX += lookX * mouseSensitivity;
  pivot0->setLocalEulerAngles({0.0f, camAngleX, 0.0f});
  currentCamDistance = maxDistance;
  camAngleZ -= lookY * mouseSensitivity;
  if (body.aim) {
    currentAimDifference = aimDifference;
    downClamp = math::lerp(downClamp, 70.0f, dt * 8.0f);
  } else {
    currentAimDifference = 0.0f;
    downClamp = math::lerp(downClamp, 89.0f, dt * 5.0f);
  }
  camAngleZ = glm::clamp(camAngleZ, -60.0f, downClamp);
  pivot1->setLocalEulerAngles({camAngleZ, 0.0f, 0.0f});

  const math::Vec3 origin = pivot0->position();
  const math::Vec3 fwd = cam->forward();
  const math::Vec3 right = cam->right();
  // The goat's own capsule and bones are no obstruction: looking up, the probes start inside
  // or pass through them.
  auto cast = [&](float radius, const math::Vec3& dir, float length) {
    return sphereCastPast(world_, object(), origin, radius, dir, length);
  };
  oppositeSideCollision = cast(0.2f, -fwd + right * (-cameraOffset.x), maxDistance * 0.5f).hit();
  if (controller && input().keyDown(controller->SwitchAimSideKey) && controller->canSwitchAimSide &&
      !oppositeSideCollision) {
    aimIsRightSide = !aimIsRightSide;
    cameraOffset.x = -cameraOffset.x;
  }
  if (!body.aim) sideCollision = false;
  physics::HitRecord obstruction = cast(0.1f, -fwd, maxDistance * 0.5f);
  if (!obstruction.hit()) obstruction = cast(0.2f, -fwd + right * (cameraOffset.x * 0.5f), maxDistance);
  if (obstruction.hit() || sightBlocked(body, *pivot1)) {
    comeInFront(body, *pivot1, *cam, origin, fwd, obstruction);
  } else {
    currentCamDistance = maxDistance - currentAimDifference;
    GoSmooth(cameraOffset.x, -currentCamDistance, 10.0f);
  }

  scene::SceneObject* hips = body.hipsBone();
  if (body.cameraParent && hips)
    body.cameraParent->setPosition(hips->position() + object().up() * cameraOffset.y);

  if (recoilInfluence) {
    const float r = body.recoil;
    math::Quat target = math::kIdentity;
    if (r > 0.1f) {
      math::Random& rnd = object().runtime().random();
      const float a = rnd.range(-r, r);
      const float b = rnd.range(-r, r);
      // Written as components (x, y, z, w) and left to the blend to normalise.
      target = math::Quat(1.0f, b / recoilInfluenceFactor, a / recoilInfluenceFactor, 0.0f);
    }
    cam->setLocalRotation(math::lerp(cam->localRotation(), target, dt * 2.0f));
  }
}

math::Vec3 CameraBehaviour::clearPlace(const scene::SceneObject& pivot1) const {
  return pivot1.transformPoint({cameraOffset.x, 0.0f, -(maxDistance - currentAimDifference)});
}

physics::HitRecord CameraBehaviour::sightLine(const PlayerBehaviour& body, const scene::SceneObject& pivot1) const {
  const scene::SceneObject* hips = body.hipsBone();
  if (!hips) return {};
  const math::Vec3 toCamera = clearPlace(pivot1) - hips->position();
  return sphereCastPast(world_, object(), hips->position(), 0.1f, toCamera, math::length(toCamera));
}

bool CameraBehaviour::sightBlocked(const PlayerBehaviour& body, const scene::SceneObject& pivot1) const {
  return sightLine(body, pivot1).hit();
}

void CameraBehaviour::comeInFront(const PlayerBehaviour& body, const scene::SceneObject& pivot1, scene::SceneObject& cam,
                                  const math::Vec3& origin, const math::Vec3& fwd,
                                  const physics::HitRecord& obstruction) {
  const scene::SceneObject* hips = body.hipsBone();
  if (!hips || body.aim) return;
  // The camera slides in along the line from the goat's hips to its clear place, so the goat
  // stays in the view however close it comes.
  const math::Vec3 from = hips->position();
  const math::Vec3 line = clearPlace(pivot1) - from;
  const float reach = math::length(line);
  if (reach < 1e-4f) return;
  const math::Vec3 dir = line / reach;
  float along = reach;
  if (obstruction.hit()) {
    // A probe met something this far behind the turning pivot: keep in front of it.
    const float limit = obstruction.distance - currentAimDifference - kSightClearance;
    const float perMetre = glm::dot(dir, -fwd);
    if (perMetre > 1e-4f) along = std::min(along, (limit - glm::dot(from - origin, -fwd)) / perMetre);
  }
  const physics::HitRecord sight = sphereCastPast(world_, object(), from, 0.1f, dir, reach);
  if (sight.hit()) along = std::min(along, sight.distance - kSightClearance);
  along = glm::clamp(along, kNearest, reach);
  const math::Vec3 target = pivot1.inverseTransformPoint(from + dir * along);
  cam.setLocalPosition(math::lerp(cam.localPosition(), target, deltaTime() * kPullInRate));
}

void CameraBehaviour::GoSmooth(float x, float z, float t) {
  if (!pB) return;
  PlayerBehaviour& body = *pB;
  if (!sideCollision || oppositeSideCollision) {
    if (!body.aim) {
      cameraOffset.x = originalSide;
      aimIsRightSide = originalSide >= 0.0f;
    }
  } else {
    aimIsRightSide = !aimIsRightSide;
    cameraOffset.x = -cameraOffset.x;
  }
  if (body.aim) return;
  if (scene::SceneObject* cam = body.cam.get())
    cam->setLocalPosition(math::lerp(cam->localPosition(), math::Vec3(x, 0.0f, z), deltaTime() * t));
}

}  // namespace hw::player
