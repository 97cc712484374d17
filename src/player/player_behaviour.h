#pragma once
// The goat's body: walking and running from the stick, jumping, crouching, climbing, the jet
// flight, life, the ragdoll switch, the upper-body aim after each frame and the carried
// weapons. Several of its fields are shared with the rope, the police and the HUD.

#include "common/goat_rig.h"
#include "platform/audio/sound_clip_ref.h"
#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"
#include "platform/scene/sequence.h"
#include "player/camera_behaviour.h"
#include "player/ragdoll_helper.h"
#include "player/weapon_base.h"

#include <functional>
#include <string>
#include <vector>

namespace hw::physics {
class PhysicsBody;
class CapsuleShape;
class CollisionShape;
class PhysicsWorld;
}  // namespace hw::physics
namespace hw::animation {
class AnimationController;
}
namespace hw::audio {
class SoundSource;
}

namespace hw::player {

class Controller;
class IKControl;
class TransformPathMaker;

enum class Direction { Forward = 0, Back = 1, Up = 2, Down = 3, Left = 4, Right = 5 };

/// Parameterless callbacks told when the weapon in hand changes or is taken out or put away.
class WeaponSwitchListeners {
 public:
  int add(std::function<void()> callback);  // returns an id for remove
  void remove(int id);
  void notify() const;
  size_t size() const { return callbacks_.size(); }

 private:
  std::vector<std::pair<int, std::function<void()>>> callbacks_;
  int nextId_ = 1;
};

class PlayerBehaviour : public common::GoatBody {
 public:
  static constexpr std::string_view kTypeName = "PlayerBehaviour";
  static void describe(scene::ClassBuilder<PlayerBehaviour>& c);

  static constexpr int kJetKey = 'j';
  static constexpr float kFlightPoweredSeconds = 4.5f;  // J press to "flystart"
  static constexpr float kFlightGlideSeconds = 4.5f;    // "flystart" to "flyends"
  static constexpr float kFlyOnceSeconds = 0.51f;       // J press to "flyoncefalse"
  static constexpr float kTraceEverySeconds = 0.5f;     // goat samples in an open trace

  void onCreated() override;
  void start() override;
  void frameStep() override;
  void afterFrameStep() override;
  void contactEnter(const scene::Contact& contact) override;
  void contactStay(const scene::Contact& contact) override;
  void contactExit(const scene::Contact& contact) override;

  void PlayerMovement();
  void AnimatorMovementState();
  void GroundCheck();
  void Gravity();
  void LerpSpeed(float final);
  bool SomethingInFront();
  void Jump();
  void Crouch();
  void Climb();
  void RagdollWhenFall();
  void StandUp();
  /// Starts a ragdoll when animated, ends it otherwise; does nothing while the hips bone
  /// moves faster than 1 unit per second.
  void ToggleRagdoll() override;
  void Damage(float amount);
  /// dead := true; life := 0; starts a ragdoll when the body is animated.
  void Die() override;
  void Revive();
  void FootStepAudio();
  void flystart();
  void flyends();
  void flyoncefalse();
  void JetUp();
  void EquipWeaponToggle();
  void SwitchWeapon();
  void PickUpWeapon();
  WeaponBase* GetCurrentWeapon() const;
  void Aim();
  bool SomethingInFrontAim(float distance);

  /// The hips bone (element 0 of boneRb, else `hips`), or nullptr.
  scene::SceneObject* hipsBone() const;
  RagdollHelper::RagdollState ragdollState() const {
    return ragdollh ? ragdollh->state : RagdollHelper::RagdollState::animated;
  }

  scene::ObjectRef movement;                 // on-screen movement control, hidden while flying
  scene::ObjectRef cfmouse;                  // not used
  std::vector<scene::ObjectRef> fires;       // jet flames, shown while powered
  scene::ObjectRef aimHelper;                // weapon holder
  scene::ObjectRef aimHelperSpine;           // spine bone turned by the upper-body aim
  scene::ComponentRef<RagdollHelper> ragdollh;
  scene::ComponentRef<physics::PhysicsBody> rb;
  scene::ComponentRef<physics::CapsuleShape> capsuleC;
  scene::ComponentRef<IKControl> ikControll;
  scene::ComponentRef<TransformPathMaker> pathMaker;
  scene::ComponentRef<Controller> controller;
  scene::ComponentRef<CameraBehaviour> cameraBehaviour;  // on the goat's own object
  scene::ObjectRef transformToRotate;        // T: the visible model
  math::Vec3 moveAxis{0.0f};                 // desired horizontal movement, world, y 0
  std::vector<scene::ComponentRef<physics::PhysicsBody>> boneRb;  // ragdoll bones, 0 = hips
  scene::ObjectRef hipsParent;               // where the hips go back when a ragdoll ends
  physics::CollisionShape* pM = nullptr;     // the capsule's friction, from capsuleC at creation
  scene::ObjectRef cameraParent;             // camera rig root
  std::vector<scene::ObjectRef> camPivot = std::vector<scene::ObjectRef>(2);  // 0 turns, 1 tilts
  float crouchSpeed = 1.0f;     // metres per second
  float walkSpeed = 2.3f;       // metres per second
  float runSpeed = 4.6f;        // metres per second
  float aimWalkSpeed = 1.5f;    // metres per second
  bool crouch = false;
  bool aim = false;             // nothing in the game sets it
  float jumpForce = 7.0f;       // metres per second up
  int bagLimit = 5;             // most weapons carried
  float switchWeaponTime = 0.5f;  // seconds
  bool ragdollWhenFall = true;
  float characterHeight = 1.0f;   // standing capsule size
  float crouchHeight = 0.75f;     // crouching capsule size
  float bellyOffset = 0.0f;       // not used
  Direction spineFacingDirection = Direction::Forward;
  audio::SoundClipRef footStepAudio;
  scene::ComponentRef<audio::SoundSource> audioSource;
  scene::ObjectRef leftFoot;
  scene::ObjectRef rightFoot;
  bool leftCanStep = false;     // the feet have been apart since the last step sound
  bool rightCanStep = false;    // not used
  float factor = 0.0f;          // metres between the feet that tells apart from together
  bool equippedbefore = false;
  float climbY = 0.0f;          // world height of the ledge found by the climb probe
  float xAxis = 0.0f;
  float yAxis = 0.0f;
  math::Quat rotationAux{1.0f, 0.0f, 0.0f, 0.0f};
  math::Quat aimRotationSpineAux{1.0f, 0.0f, 0.0f, 0.0f};
  math::Quat aimRotationAux{1.0f, 0.0f, 0.0f, 0.0f};
  float lean = 0.0f;
  float recoil = 0.0f;          // nothing in the game raises it
  float _capsuleSize = 0.0f;
  float currentMovementState = 0.0f;
  float runKeyPressed = 0.0f;   // eased run factor, 1 walking … 2 running
  std::string currentAnimatorState;  // layer 0's state this frame
  bool grounded = false;
  bool inMoveState = false;
  bool climbing = false;
  bool climbHit = false;
  bool switchingWeapons = false;
  bool halfSwitchingWeapons = false;
  bool flyonce = false;         // the first half second of a flight
  scene::ObjectRef collidedWith;
  std::vector<scene::ComponentRef<WeaponBase>> weapons;
  scene::ComponentRef<WeaponBase> currentWeapon;
  int currentWeaponID = 0;
  bool equippedWeapon = false;
  scene::ObjectRef leftHandInWeapon;
  scene::ObjectRef rightHandInWeapon;
  math::Quat startSpineRot{1.0f, 0.0f, 0.0f, 0.0f};
  scene::ComponentRef<animation::AnimationController> goatanim;
  scene::ObjectRef fuel;        // not used
  WeaponSwitchListeners OnWeaponSwitch;
  scene::ObjectRef hips;        // the hips bone when boneRb is empty

 private:
  void creationReset();
  void traceSample();
  void jetKey();
  void flightDisplacement();
  scene::Sequence WeaponSwitchProgress(int numberP);
  void showFires(bool on);
  math::Vec3 camForward() const;
  math::Vec3 camRight() const;
  math::Vec3 camUp() const;
  scene::SceneObject& model() const;  // T, or the body itself when T is not set
  physics::PhysicsBody* hipsBody() const;

  const physics::CollisionShape* contactShape_ = nullptr;  // the pair behind collidedWith
  const physics::CollisionShape* otherShape_ = nullptr;
  double nextTraceAt_ = 0.0;  // game time of the next trace sample
  physics::PhysicsWorld* world_ = nullptr;
  common::GoatRope* rope_ = nullptr;
};

}  // namespace hw::player
