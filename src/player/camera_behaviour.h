#pragma once
// The over-the-shoulder camera on the goat. Each frame it turns the rig's pivots by the look
// axes, keeps the rig root above the hips, slides the camera back to maxDistance while nothing
// is in the way (in front of whatever is), and shakes it with the body's recoil. Other behaviours
// write maxDistance.

#include "common/goat_rig.h"
#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::physics {
class PhysicsWorld;
struct HitRecord;
}

namespace hw::player {

class PlayerBehaviour;
class Controller;

class CameraBehaviour : public common::GoatCamera {
 public:
  static constexpr std::string_view kTypeName = "CameraBehaviour";
  static void describe(scene::ClassBuilder<CameraBehaviour>& c);

  void onCreated() override;
  void start() override;
  void frameStep() override;

  /// Moves the camera towards the local position (x, 0, z) at rate t per second; first puts the
  /// shoulder back to originalSide while not aiming.
  void GoSmooth(float x, float z, float t);

  scene::ComponentRef<PlayerBehaviour> pB;
  scene::ComponentRef<Controller> controller;  // from this object
  bool recoilInfluence = true;
  float recoilInfluenceFactor = 20.0f;       // divisor of the shake
  math::Vec2 cameraOffset{0.5f, 1.5f};       // x: metres to the right; y: rig height above the hips
  // maxDistance (GoatCamera): distance behind the pivot when nothing is in the way, metres.
  float aimDifference = 0.3f;                // metres closer while aiming
  float mouseSensitivity = 3.0f;             // degrees per unit of look axis per frame
  float currentCamDistance = 0.0f;
  float currentAimDifference = 0.0f;
  float camAngleX = 0.0f;                    // degrees about the vertical
  float camAngleZ = 0.0f;                    // degrees of tilt, positive looks down
  float downClamp = 0.0f;                    // largest tilt, eased towards 89 (70 aiming)
  bool aimIsRightSide = false;
  float originalSide = 0.5f;                 // sideways offset the camera returns to, metres
  bool sideCollision = false;
  bool currentSideCollision = false;
  bool oppositeSideCollision = false;

 private:
  static constexpr float kNearest = 1.1f;         // closest the camera comes to the goat's hips (outside its body), metres
  static constexpr float kPullInRate = 20.0f;     // easing rate in front of an obstruction, per second
  static constexpr float kSightClearance = 0.3f;  // metres the camera keeps in front of what is in the way

  /// Where the camera hangs when nothing is in the way, in world space.
  math::Vec3 clearPlace(const scene::SceneObject& pivot1) const;
  /// The first thing between the goat's hips and the camera's clear place. The probes run from
  /// above the goat, so something lower (a ledge, a car) can stand there unseen by them.
  physics::HitRecord sightLine(const PlayerBehaviour& body, const scene::SceneObject& pivot1) const;
  bool sightBlocked(const PlayerBehaviour& body, const scene::SceneObject& pivot1) const;
  /// Eases the camera to the point of the line from the hips to its clear place that is in front
  /// of the probe's hit and of what stands on that line.
  void comeInFront(const PlayerBehaviour& body, const scene::SceneObject& pivot1, scene::SceneObject& cam,
                   const math::Vec3& origin, const math::Vec3& fwd, const physics::HitRecord& obstruction);

  physics::PhysicsWorld* world_ = nullptr;
};

}  // namespace hw::player
