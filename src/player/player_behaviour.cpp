/*
 * Runs the goat's body: walking, jumping, crouching, climbing, jet flight, ragdoll, life and
 * weapons. Each frame PlayerMovement goes first, then either the flight displacement or the ground
 * check and gravity, so movement tests the grounded value left by an earlier frame. Contact
 * callbacks just record the touched object, which PickUpWeapon later consumes. After the frame
 * step, the spine and aim rotations are eased towards the camera or the animated pose. start must
 * have fetched the physics world before the probes can find anything.
 */
#include "player/player_behaviour.h"

#include "platform/animation/animation_controller.h"
#include "platform/audio/sound_source.h"
#include "platform/input/input.h"
#include "platform/log/trace.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_shape.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "player/controller.h"
#include "player/goat_casts.h"
#include "player/ik_control.h"
#include "player/transform_path_maker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace hw::player {

using State = RagdollHelper::RagdollState;

namespace {
// Compares exactly, so even the slightest stick deflection counts as movement.
bool isZero(const math::Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// The result is not normalised: a forward vector pitched 45 degrees keeps a length of about 0.71,
// so callers that need a pure direction must normalise it.
math::Vec3 flat(math::Vec3 v) {
  v.y = 0.0f;
  return v;
}
}  // namespace

// Ids count upwards and are not handed out again after a removal, so an old id cannot remove a
// newer listener.
int WeaponSwitchListeners::add(std::function<void()> callback) {
  callbacks_.emplace_back(nextId_, std::move(callback));
  return nextId_++;
}

void WeaponSwitchListeners::remove(int id) {
  std::erase_if(callbacks_, [id](const auto& c) { return c.first == id; });
}

void WeaponSwitchListeners::notify() const {
  // A copy: a callback may add or remove listeners.
  const auto callbacks = callbacks_;
  // Since the round runs over the copy, a listener removed by an earlier callback is still called
  // this time, and one added meanwhile waits for the next round.
  for (const auto& c : callbacks)
    if (c.second) c.second();
}

// The operation names must keep matching the strings given to callLater in jetKey and flystart:
// "flystart", "flyends" and "flyoncefalse".
void PlayerBehaviour::describe(scene::ClassBuilder<PlayerBehaviour>& c) {
  c.field("movement", &PlayerBehaviour::movement)
      .field("cfmouse", &PlayerBehaviour::cfmouse)
      .field("fires", &PlayerBehaviour::fires)
      .field("aimHelper", &PlayerBehaviour::aimHelper)
      .field("aimHelperSpine", &PlayerBehaviour::aimHelperSpine)
      .field("playerAnimator", &PlayerBehaviour::playerAnimator)
      .field("ragdollh", &PlayerBehaviour::ragdollh)
      .field("rb", &PlayerBehaviour::rb)
      .field("capsuleC", &PlayerBehaviour::capsuleC)
      .field("ikControll", &PlayerBehaviour::ikControll)
      .field("pathMaker", &PlayerBehaviour::pathMaker)
      .field("controller", &PlayerBehaviour::controller)
      .field("cameraBehaviour", &PlayerBehaviour::cameraBehaviour)
      .field("transformToRotate", &PlayerBehaviour::transformToRotate)
      .field("moveAxis", &PlayerBehaviour::moveAxis)
      .field("boneRb", &PlayerBehaviour::boneRb)
      .field("hipsParent", &PlayerBehaviour::hipsParent)
      .field("cameraParent", &PlayerBehaviour::cameraParent)
      .field("cam", &PlayerBehaviour::cam)
      .field("camPivot", &PlayerBehaviour::camPivot)
      .field("life", &PlayerBehaviour::life)
      .field("crouchSpeed", &PlayerBehaviour::crouchSpeed)
      .field("walkSpeed", &PlayerBehaviour::walkSpeed)
      .field("runSpeed", &PlayerBehaviour::runSpeed)
      .field("aimWalkSpeed", &PlayerBehaviour::aimWalkSpeed)
      .field("dead", &PlayerBehaviour::dead)
      .field("crouch", &PlayerBehaviour::crouch)
      .field("aim", &PlayerBehaviour::aim)
      .field("jumpForce", &PlayerBehaviour::jumpForce)
      .field("bagLimit", &PlayerBehaviour::bagLimit)
      .field("switchWeaponTime", &PlayerBehaviour::switchWeaponTime)
      .field("ragdollWhenFall", &PlayerBehaviour::ragdollWhenFall)
      .field("characterHeight", &PlayerBehaviour::characterHeight)
      .field("crouchHeight", &PlayerBehaviour::crouchHeight)
      .field("bellyOffset", &PlayerBehaviour::bellyOffset)
      .field("spineFacingDirection", &PlayerBehaviour::spineFacingDirection)
      .field("footStepAudio", &PlayerBehaviour::footStepAudio)
      .field("audioSource", &PlayerBehaviour::audioSource)
      .field("leftFoot", &PlayerBehaviour::leftFoot)
      .field("rightFoot", &PlayerBehaviour::rightFoot)
      .field("leftCanStep", &PlayerBehaviour::leftCanStep)
      .field("rightCanStep", &PlayerBehaviour::rightCanStep)
      .field("factor", &PlayerBehaviour::factor)
      .field("equippedbefore", &PlayerBehaviour::equippedbefore)
      .field("climbY", &PlayerBehaviour::climbY)
      .field("xAxis", &PlayerBehaviour::xAxis)
      .field("yAxis", &PlayerBehaviour::yAxis)
      .field("rotationAux", &PlayerBehaviour::rotationAux)
      .field("aimRotationSpineAux", &PlayerBehaviour::aimRotationSpineAux)
      .field("aimRotationAux", &PlayerBehaviour::aimRotationAux)
      .field("lean", &PlayerBehaviour::lean)
      .field("recoil", &PlayerBehaviour::recoil)
      .field("_capsuleSize", &PlayerBehaviour::_capsuleSize)
      .field("currentMovementState", &PlayerBehaviour::currentMovementState)
      .field("runKeyPressed", &PlayerBehaviour::runKeyPressed)
      .field("currentAnimatorState", &PlayerBehaviour::currentAnimatorState)
      .field("grounded", &PlayerBehaviour::grounded)
      .field("inMoveState", &PlayerBehaviour::inMoveState)
      .field("climbing", &PlayerBehaviour::climbing)
      .field("climbHit", &PlayerBehaviour::climbHit)
      .field("switchingWeapons", &PlayerBehaviour::switchingWeapons)
      .field("halfSwitchingWeapons", &PlayerBehaviour::halfSwitchingWeapons)
      .field("flynow", &PlayerBehaviour::flynow)
      .field("flyend", &PlayerBehaviour::flyend)
      .field("flyonce", &PlayerBehaviour::flyonce)
      .field("collidedWith", &PlayerBehaviour::collidedWith)
      .field("weapons", &PlayerBehaviour::weapons)
      .field("currentWeapon", &PlayerBehaviour::currentWeapon)
      .field("currentWeaponID", &PlayerBehaviour::currentWeaponID)
      .field("equippedWeapon", &PlayerBehaviour::equippedWeapon)
      .field("leftHandInWeapon", &PlayerBehaviour::leftHandInWeapon)
      .field("rightHandInWeapon", &PlayerBehaviour::rightHandInWeapon)
      .field("startSpineRot", &PlayerBehaviour::startSpineRot)
      .field("goatanim", &PlayerBehaviour::goatanim)
      .field("fuel", &PlayerBehaviour::fuel)
      .field("hips", &PlayerBehaviour::hips)
      .operation("PlayerMovement", &PlayerBehaviour::PlayerMovement)
      .operation("AnimatorMovementState", &PlayerBehaviour::AnimatorMovementState)
      .operation("GroundCheck", &PlayerBehaviour::GroundCheck)
      .operation("Gravity", &PlayerBehaviour::Gravity)
      .operation("Jump", &PlayerBehaviour::Jump)
      .operation("Crouch", &PlayerBehaviour::Crouch)
      .operation("Climb", &PlayerBehaviour::Climb)
      .operation("RagdollWhenFall", &PlayerBehaviour::RagdollWhenFall)
      .operation("StandUp", &PlayerBehaviour::StandUp)
      .operation("ToggleRagdoll", &PlayerBehaviour::ToggleRagdoll)
      .operation("Die", &PlayerBehaviour::Die)
      .operation("Revive", &PlayerBehaviour::Revive)
      .operation("FootStepAudio", &PlayerBehaviour::FootStepAudio)
      .operation("flystart", &PlayerBehaviour::flystart)
      .operation("flyends", &PlayerBehaviour::flyends)
      .operation("flyoncefalse", &PlayerBehaviour::flyoncefalse)
      .operation("JetUp", &PlayerBehaviour::JetUp)
      .operation("EquipWeaponToggle", &PlayerBehaviour::EquipWeaponToggle)
      .operation("SwitchWeapon", &PlayerBehaviour::SwitchWeapon)
      .operation("PickUpWeapon", &PlayerBehaviour::PickUpWeapon)
      .operation("Aim", &PlayerBehaviour::Aim);
}

// creationReset writes the same two values again, so anything assigned to these fields between
// creation and start does not last.
void PlayerBehaviour::onCreated() {
  factor = 0.45f;
  halfSwitchingWeapons = true;
}

void PlayerBehaviour::start() {
  // The world has to be fetched before the reset, which uses it to switch off collisions between
  // the bones and the capsule.
  world_ = object().runtime().service<physics::PhysicsWorld>();
  rope_ = object().component<common::GoatRope>();
  // The reset reads the scene's references, which are in place by now.
  creationReset();
}

// Shared by start and Revive. It restores life, flags and aim rotations but leaves the ragdoll
// state alone, which is why Revive toggles that separately.
void PlayerBehaviour::creationReset() {
  factor = 0.45f;
  // The spine's rotation at this moment becomes the base that afterFrameStep multiplies into the
  // aiming pose.
  if (aimHelperSpine) startSpineRot = aimHelperSpine->rotation();
  rotationAux = aimRotationAux = aimRotationSpineAux = math::kIdentity;
  life = 100.0f;
  dead = false;
  crouch = false;
  halfSwitchingWeapons = true;
  // The bones' boxes and spheres lie within the goat's own capsule; left colliding, they would
  // push against it.
  if (world_ && capsuleC) {
    for (const auto& bone : boneRb) {
      if (!bone) continue;
      if (auto* box = bone->object().component<physics::BoxShape>()) world_->ignoreCollision(*box, *capsuleC);
      for (const auto& comp : bone->object().components())
        if (auto* sphere = dynamic_cast<physics::SphereShape*>(comp.get())) world_->ignoreCollision(*sphere, *capsuleC);
    }
  }
  pM = capsuleC.get();
}

// Falls back to this object, so callers can use the result without a null test.
scene::SceneObject& PlayerBehaviour::model() const {
  return transformToRotate ? *transformToRotate : object();
}

// Without a camera the goat's own axes stand in, which makes the stick steer relative to the goat.
math::Vec3 PlayerBehaviour::camForward() const { return cam ? cam->forward() : object().forward(); }
math::Vec3 PlayerBehaviour::camRight() const { return cam ? cam->right() : object().right(); }
math::Vec3 PlayerBehaviour::camUp() const { return cam ? cam->up() : object().up(); }

// The first entry of boneRb counts as the hips. When that list has entries but the first is empty,
// the result is null; the hips field is consulted only for an empty list.
scene::SceneObject* PlayerBehaviour::hipsBone() const {
  if (!boneRb.empty()) return boneRb[0] ? &boneRb[0]->object() : nullptr;
  return hips.get();
}

physics::PhysicsBody* PlayerBehaviour::hipsBody() const {
  if (!boneRb.empty()) return boneRb[0].get();
  return hips ? hips->component<physics::PhysicsBody>() : nullptr;
}

void PlayerBehaviour::frameStep() {
  PlayerMovement();
  // The ground check and gravity are skipped for the whole flight, so grounded keeps the result of
  // the last check before it.
  if (flynow || flyend)
    flightDisplacement();
  else {
    GroundCheck();
    Gravity();
  }
  // The glide, after the thrust has ended. This comes on top of flightDisplacement: upwards 0.21 -
  // 0.2 = 0.01 and forwards 0.453 + 0.151 = 0.604 per frame, along the camera's axes.
  if (!flynow && flyend && !grounded) {
    object().setPosition(object().position() + camUp() * -0.2f);
    object().setPosition(object().position() + camForward() * 0.151f);
  }
  FootStepAudio();
  jetKey();
  traceSample();
}

void PlayerBehaviour::traceSample() {
  // A bug report wants to see where the goat went and in what state, not every frame of it.
  log::Trace& trace = object().runtime().trace();
  // The next deadline counts from now rather than from the old one, so a long gap yields one
  // sample instead of a burst.
  if (!trace.isOpen() || clock().time < nextTraceAt_) return;
  nextTraceAt_ = clock().time + kTraceEverySeconds;
  const math::Vec3 p = object().position();
  const math::Vec3 v = rb ? rb->velocity() : math::Vec3(0.0f);
  trace.emit("goat", {{"object", object().path()},
                      {"position", {p.x, p.y, p.z}},
                      {"velocity", {v.x, v.y, v.z}},
                      {"grounded", grounded},
                      {"climbing", climbing},
                      {"flynow", flynow},
                      {"flyend", flyend},
                      {"ragdoll", static_cast<int>(ragdollState())},
                      {"life", life}});
}

void PlayerBehaviour::flightDisplacement() {
  // Once per frame, not scaled by delta: the flight's speed follows the frame rate.
  object().setPosition(object().position() + camUp() * 0.21f);
  // That is 0.453 forward per frame: about 27 units a second at 60 frames, half as much at 30.
  object().setPosition(object().position() + (camForward() * 3.0f) * 0.151f);
}

// Works in two stages. Animator values, climbing, the ragdoll and shooting are handled in any
// living state; turning, walking, jumping, crouching and weapon changes come after a gate that
// needs the animator's Grounded state, a climb or the rope's lookonce.
void PlayerBehaviour::PlayerMovement() {
  if (dead) return;
  const float dt = deltaTime();
  // Has to come first, as it refreshes inMoveState and currentMovementState for the tests below.
  // The stick axes are copied later, so it still eases towards the previous frame's stick.
  AnimatorMovementState();
  Climb();
  RagdollWhenFall();
  StandUp();
  if (controller) {
    xAxis = controller->xAxis;
    yAxis = controller->yAxis;
  }
  // The ragdoll may leave the model away from its parent's origin; while blending back to the
  // animation it slides home.
  if (ragdollState() == State::blendToAnim && transformToRotate)
    transformToRotate->setLocalPosition(math::lerp(transformToRotate->localPosition(), math::Vec3(0.0f), dt * 10.0f));
  const input::Input& in = input();
  // Tests the key as held, so Shoot is called on every such frame and not once per press.
  if (equippedWeapon && !climbing && !switchingWeapons && controller && in.key(controller->ShootKey))
    if (WeaponBase* w = currentWeapon.get()) w->Shoot();
  const bool lookonce = rope_ != nullptr && rope_->lookonce;
  // Returning here leaves moveAxis as it was, and GroundCheck goes on choosing friction by that
  // older value.
  if ((!inMoveState || climbing) && !lookonce) return;

  moveAxis = flat(camForward()) * yAxis + flat(camRight()) * xAxis;
  // Turns the goat to face where the camera looks, flattened to the horizontal so it does not tip
  // over. Crouched and aiming over the left side, it faces partly to the left.
  if (lookonce || flyonce) {
    math::Vec3 d = camForward();
    if (cameraBehaviour && !cameraBehaviour->aimIsRightSide && crouch) d = d - camRight() / 2.0f;
    rotationAux = math::lookRotation({d.x, 0.0f, d.z});
  }
  scene::SceneObject& t = model();
  const math::Quat from = playerAnimator ? playerAnimator->object().rotation() : t.rotation();
  t.setRotation(math::lerp(from, rotationAux, dt * 20.0f));
  // Written after the turn above, so the new heading first shows on the next frame, unless the
  // camera-facing branch replaces it. While aiming, the stick does not change the heading.
  if (!isZero(moveAxis) && !aim) rotationAux = math::lookRotation(moveAxis);

  const float s = currentMovementState;
  float speed = 0.0f;
  // State eases between 0 for crouching and 1 for standing, so the speed changes when it crosses
  // 0.5 and not at the key press. Values from 2.5 up give no speed.
  if (s < 0.5f)
    speed = crouchSpeed;
  else if (s < 1.5f)
    speed = runKeyPressed > 1.5f && !crouch ? runSpeed : walkSpeed;
  else if (s < 2.5f)
    speed = aimWalkSpeed;

  // With an obstacle right ahead no walking velocity is set, so the goat is not driven into it.
  if (!SomethingInFront()) {
    if (controller && in.key(controller->RunKey) && !isZero(moveAxis)) {
      LerpSpeed(2.0f);
      if (goatanim) goatanim->speed = 1.0f;
    } else {
      LerpSpeed(1.0f);
      if (goatanim) goatanim->speed = 2.0f;
    }
    // Normalising keeps diagonals and a tilted camera from changing the speed. The vertical
    // velocity is kept, or walking would cancel a fall.
    if (grounded && rb) {
      const math::Vec3 n = math::normalizedOrZero(moveAxis);
      rb->setVelocity({n.x * speed, rb->velocity().y, n.z * speed});
    }
  }
  // Must follow the walking velocity, which would otherwise replace the jump's forward speed.
  Jump();
  Crouch();
  SwitchWeapon();
  PickUpWeapon();
  // Equipping or reloading in mid-switch would act on a weapon that is about to be replaced.
  if (switchingWeapons) return;
  if (controller && in.keyDown(controller->EquipWeaponKey) && !weapons.empty()) EquipWeaponToggle();
  if (equippedWeapon && controller && in.keyDown(controller->ReloadKey))
    if (WeaponBase* w = currentWeapon.get()) w->Reload();
}

// Eases between 1 for walking and 2 for running. With a delta of 0.02 it goes 1.2, 1.36, 1.49,
// 1.59, so the run speed's threshold of 1.5 is passed on the fourth frame.
void PlayerBehaviour::LerpSpeed(float final) { runKeyPressed = math::lerp(runKeyPressed, final, deltaTime() * 10.0f); }

void PlayerBehaviour::AnimatorMovementState() {
  if (!playerAnimator) return;
  animation::AnimationController& a = *playerAnimator;
  const float dt = deltaTime();
  currentAnimatorState = a.currentState(0);
  inMoveState = currentAnimatorState == "Grounded";
  a.setBool("Grounded", grounded);
  a.setFloat("Speed", runKeyPressed);
  a.setBool("HoldingWeapon", equippedWeapon);
  // Read before the line below writes it, so movement uses the value from before this frame's
  // easing.
  currentMovementState = a.getFloat("State");
  a.setFloat("State", math::lerp(currentMovementState, crouch ? 0.0f : 1.0f, dt * 5.0f));
  // The three stick parameters keep their last values while something blocks the way.
  if (SomethingInFront()) return;
  // The sum is capped at 1, so a full diagonal counts like a full push: Move heads for 1 at a walk
  // and 2 at a run.
  const float m = glm::clamp(std::fabs(xAxis) + std::fabs(yAxis), 0.0f, 1.0f);
  a.setFloat("Move", math::lerp(a.getFloat("Move"), m * runKeyPressed, dt * 10.0f));
  a.setFloat("AxisX", math::lerp(a.getFloat("AxisX"), xAxis, dt * 10.0f));
  a.setFloat("AxisY", math::lerp(a.getFloat("AxisY"), yAxis, dt * 10.0f));
}

bool PlayerBehaviour::SomethingInFront() {
  const scene::SceneObject& t = model();
  return rayCastPast(world_, object(), t.position() + t.up() * 0.5f, t.forward(), 0.5f).hit();
}

// The sphere's centre starts 2 above the goat's position and travels 2.5 down, ending 0.5 below
// it; with the radius, ground down to about 0.65 below still counts. Starting high keeps the sweep
// from beginning inside the floor.
void PlayerBehaviour::GroundCheck() {
  const math::Vec3 up = object().up();
  const bool hit = sphereCastPast(world_, object(), object().position() + up * 2.0f, 0.15f, -up, 2.5f).hit();
  float friction = 0.0f;
  if (hit) {
    grounded = true;
    // Friction holds a goat that stands still or is getting up. Otherwise it is zero, so the
    // capsule neither drags on the ground nor clings to walls in the air.
    if (isZero(moveAxis) || ragdollState() == State::blendToAnim) friction = 3.0f;
  } else {
    grounded = false;
  }
  if (pM) pM->setFriction(friction, friction);
}

void PlayerBehaviour::Gravity() {
  // A ragdolled goat's main body is kinematic with its velocity cleared, so there is nothing to
  // pull down.
  if (ragdollState() != State::animated || !rb) return;
  math::Vec3 v = rb->velocity();
  v.y -= 10.0f * deltaTime();
  rb->setVelocity(v);
}

// Called every frame by PlayerMovement and also by the animation listener. A ledge in reach sets
// climbHit and blocks the jump, which leaves the same key free for climbing.
void PlayerBehaviour::Jump() {
  const WeaponBase* w = currentWeapon.get();
  const bool allowed = (w == nullptr || !w->reloadProgress) && grounded && inMoveState && !climbing && !crouch &&
                       !climbHit && ragdollState() == State::animated;
  if (!allowed || !controller || !input().key(controller->JumpKey)) return;
  if (playerAnimator) playerAnimator->setTrigger("Jump Forward");
  if (!rb) return;
  const scene::SceneObject& t = model();
  // A moving goat gets the full jumpForce plus 4 forward; a standing or blocked one gets about
  // 0.91 of the force and no forward push.
  if (!isZero(moveAxis) && !SomethingInFront())
    rb->setVelocity(t.up() * jumpForce + t.forward() * 4.0f);
  else
    rb->setVelocity(t.up() * jumpForce / 1.1f);
}

void PlayerBehaviour::Crouch() {
  if (!controller || !controller->canCrouch) return;
  const math::Vec3 up = object().up();
  // Looks for a ceiling between 0.5 and 1.9 above the goat's position, the room it needs to stand.
  const bool blocked = rayCastPast(world_, object(), object().position() + up * 0.5f, up, 1.4f).hit();
  const input::Input& in = input();
  if (in.keyDown(controller->CrouchKey)) crouch = blocked || !crouch;
  // Jump has already run this frame and refused because of the crouch, so the jump key first
  // stands the goat up.
  if (in.key(controller->JumpKey) && crouch && !blocked) crouch = false;
  float target = crouch ? crouchHeight : characterHeight;
  // A ceiling overrides the keys: the goat is put into a crouch, and stays in it until there is
  // room and a key ends it.
  if (blocked) {
    crouch = true;
    target = crouchHeight;
  }
  _capsuleSize = math::lerp(_capsuleSize, target, deltaTime() * 5.0f);
  if (capsuleC) {
    // The shape cannot be shorter than its two caps.
    const float height = std::max(_capsuleSize * 1.8f, 2.0f * capsuleC->radius);
    // The centre sits at half the height, which keeps the capsule's foot at the object's origin
    // while it shrinks: a size of 1 spans 0 to 1.8, a size of 0.8 spans 0 to 1.44, unless the cap
    // limit sets the height.
    const math::Vec3 center{0.0f, _capsuleSize * 0.9f, 0.0f};
    // Rebuilding the collider drops its contacts: only a change worth seeing rebuilds it.
    constexpr float kResize = 1e-3f;  // metres
    if (std::fabs(height - capsuleC->height) > kResize || math::distance(center, capsuleC->center) > kResize) {
      capsuleC->center = center;
      capsuleC->height = height;
      capsuleC->refresh();
    }
  }
}

// Looks for a ledge by casting down from a point in front of and above the goat. With
// characterHeight 1 the ray covers heights from 2.1 down to 0.3 over the position. A hit can start
// a climb or guide the hands; without one, the climb state is cleared.
void PlayerBehaviour::Climb() {
  const WeaponBase* w = currentWeapon.get();
  const bool weaponFree = w == nullptr || !w->reloadProgress;
  const scene::SceneObject& t = model();
  const math::Vec3 origin = object().position() + t.forward() * 0.45f + t.up() * (2.1f * characterHeight);
  const physics::HitRecord hit = rayCastPast(world_, object(), origin, -object().up(), 1.8f);
  if (hit.hit() && ragdollState() == State::animated && weaponFree) {
    climbHit = true;
    climbY = hit.point.y;
    const float feetY = object().position().y;
    const bool wanted = controller && (controller->automaticClimb || input().key(controller->JumpKey));
    // The test of play keeps a climb already under way from being set up again while the key is
    // held.
    if (hit.object()->hasTag("Climbable") && wanted && pathMaker && !pathMaker->play) {
      // Remembers that a weapon was out, so the branch without a ledge can draw it again.
      equippedbefore = equippedWeapon;
      if (equippedWeapon) EquipWeaponToggle();
      if (climbY - feetY > 1.0f) {
        climbing = true;
        if (playerAnimator) playerAnimator->setTrigger("Climb");
        TransformPathMaker& p = *pathMaker;
        // The path needs three points with their times; shorter lists are padded with zeros,
        // longer ones keep their extra entries.
        if (p.points.size() < 3) p.points.resize(3, math::Vec3(0.0f));
        if (p.pointsTime.size() < 3) p.pointsTime.resize(3, 0.0f);
        p.pointsTime[0] = math::distance(object().position(), p.points[0]);
        p.points[0].y = climbY - 1.5f;
        p.pointsTime[1] = 1.0f;
        // Heights are taken from the ledge: with climbY at 2 the three points lie at 0.5, 2.8 and
        // 3.3.
        p.points[1].y = climbY + 0.8f;
        p.points[1].z = 1.0f;
        p.pointsTime[2] = 1.0f;
        p.points[2].y = climbY + 1.3f;
        p.points[2].z = 1.0f;
        p.Play();
        return;
      }
    }
    if (climbing && ikControll) {
      ikControll->LerpHandWeight(1.0f, 3.0f);
      // The hands go 0.3 to either side of the ledge point and 0.3 back towards the goat.
      ikControll->leftHandPos = hit.point + t.right() * -0.3f + t.forward() * -0.3f;
      ikControll->rightHandPos = hit.point + t.right() * 0.3f + t.forward() * -0.3f;
    }
  } else {
    climbing = false;
    climbHit = false;
    // Runs on each frame without a usable ledge, so the hands ease back to the animation instead
    // of snapping.
    if (ikControll) ikControll->LerpHandWeight(0.0f, 5.0f);
    // The flag is cleared first, so the weapon is toggled back once and not on every following
    // frame.
    if (equippedbefore) {
      equippedbefore = false;
      EquipWeaponToggle();
    }
  }
}

void PlayerBehaviour::RagdollWhenFall() {
  if (ragdollState() == State::animated && ragdollWhenFall && rb && rb->velocity().y < -15.0f) ToggleRagdoll();
}

// Keeps the goat's object with its loose hips, then lets the jump key end the ragdoll when ground
// is near. The object must follow so that the goat gets up where it has fallen.
void PlayerBehaviour::StandUp() {
  scene::SceneObject* h = hipsBone();
  const State s = ragdollState();
  if (h && h->parent() == nullptr && s != State::animated) object().setPosition(h->position());
  if (s != State::animated && controller && input().key(controller->JumpKey)) {
    const math::Vec3 up = object().up();
    // The ragdolled hips have left the goat's tree; the probe looks past them too.
    if (sphereCastPast(world_, object(), object().position() + up, 0.2f, -up, 3.0f, h).hit()) ToggleRagdoll();
  }
}

// Switches both ways, by the state found on entry. Callers must treat it as a request: it can
// return without changing anything.
void PlayerBehaviour::ToggleRagdoll() {
  // A body still flying about would snap back mid-air: wait until the hips settle. A kinematic
  // hips bone only follows the animation and has no speed of its own.
  if (physics::PhysicsBody* hb = hipsBody(); hb && !hb->isKinematic() && math::length(hb->velocity()) > 1.0f) return;
  if (!ragdollh) return;
  // Taken once for all bones: handle changes the ragdoll's state, and reading it again would send
  // the second bone the opposite way.
  const State s = ragdollh->state;
  scene::SceneObject* h = hipsBone();
  auto handle = [&](physics::PhysicsBody* b) {
    if (s != State::animated) {
      if (capsuleC) capsuleC->setEnabled(true);
      ragdollh->setRagdolled(false);
      if (b) {
        b->setKinematic(true);
        b->setVelocity(math::Vec3(0.0f));
      }
      if (h && hipsParent) h->setParent(hipsParent.get());
      if (cameraParent) cameraParent->setParent(&object());
    } else {
      // The toggle clears equippedWeapon, so the passes for further bones do not draw the weapon
      // again.
      if (equippedWeapon) EquipWeaponToggle();
      crouch = false;
      ragdollh->setRagdolled(true);
      if (pathMaker) pathMaker->Reset();
      if (rb) rb->setUseGravity(false);
      if (b) {
        b->setKinematic(false);
        b->setVelocity(rb ? rb->velocity() * 1.5f : math::Vec3(0.0f));
      }
      if (playerAnimator) {
        playerAnimator->setFloat("Move", 0.0f);
        // A running animator would fight physics over the bones. afterFrameStep also checks this
        // before it turns the spine.
        playerAnimator->setEnabled(false);
      }
      if (rb) {
        rb->setVelocity(math::Vec3(0.0f));
        rb->setKinematic(true);
      }
      if (capsuleC) capsuleC->setEnabled(false);
      // The hips must leave the tree, because StandUp moves the goat's object to them; as a child
      // they would be carried along by every such move.
      if (h) h->setParent(nullptr);
      if (cameraParent) cameraParent->setParent(nullptr);
    }
  };
  // With no bones the switch still runs once, so the ragdoll state follows.
  if (boneRb.empty()) handle(nullptr);
  for (const auto& b : boneRb) handle(b.get());
}

// Damage to a dead goat is ignored, so Die is not entered twice from here. With life 30, an amount
// of 40 leaves -10, which Die sets to 0.
void PlayerBehaviour::Damage(float amount) {
  if (dead) return;
  life -= amount;
  if (life <= 0.0f) Die();
}

void PlayerBehaviour::Die() {
  dead = true;
  life = 0.0f;
  // Toggling a goat that is already a ragdoll would stand it up, hence the test for the animated
  // state.
  if (ragdollState() == State::animated && ragdollh) ToggleRagdoll();
}

// The reset clears dead and restores life; the toggle then leaves the ragdoll, subject to
// ToggleRagdoll's own limit on the hips' speed.
void PlayerBehaviour::Revive() {
  if (!dead) return;
  creationReset();
  ToggleRagdoll();
}

// Plays one step each time the feet close again after spreading. With factor 0.45, a distance of
// 0.5 arms the step and 0.44 plays it; staying below 0.45 plays nothing more.
void PlayerBehaviour::FootStepAudio() {
  if (!grounded || climbing || !leftFoot || !rightFoot) return;
  const float d = math::distance(leftFoot->position(), rightFoot->position());
  if (d > factor) {
    leftCanStep = true;
  } else if (leftCanStep && d < factor) {
    leftCanStep = false;
    if (audioSource) audioSource->playOnce(footStepAudio);
  }
}

void PlayerBehaviour::showFires(bool on) {
  for (const auto& f : fires)
    if (f) f->setActive(on);
}

// A press starts the flight and sets up its timers: flystart ends the thrust, flyends the glide
// that follows. flyonce, which turns the goat to the camera, ends at key release or by its own
// timer, whichever comes first.
void PlayerBehaviour::jetKey() {
  const input::Input& in = input();
  if (in.keyDown(kJetKey)) {
    if (rb) rb->setUseGravity(false);
    // A second press under thrust must not restart the timers.
    if (flynow) return;
    flyonce = true;
    callLater("flystart", kFlightPoweredSeconds);
    flynow = true;
    // Set together with flynow so that frameStep stays in its flight branch when the thrust ends
    // and flynow drops.
    flyend = true;
    if (movement) movement->setActive(false);
    if (cameraBehaviour) cameraBehaviour->maxDistance = 3.5f;
    showFires(true);
    callLater("flyoncefalse", kFlyOnceSeconds);
  } else if (in.keyUp(kJetKey)) {
    flyonce = false;
  }
}

// Ends the powered part, despite its name. flyend stays set, which turns the flight into a glide
// until flyends runs.
void PlayerBehaviour::flystart() {
  if (rb) rb->setUseGravity(true);
  flynow = false;
  showFires(false);
  callLater("flyends", kFlightGlideSeconds);
}

// Undoes what jetKey changed for the flight: the movement object is active again and the camera
// distance returns to 2.
void PlayerBehaviour::flyends() {
  if (rb) rb->setUseGravity(true);
  flyend = false;
  if (movement) movement->setActive(true);
  if (cameraBehaviour) cameraBehaviour->maxDistance = 2.0f;
}

void PlayerBehaviour::flyoncefalse() { flyonce = false; }
void PlayerBehaviour::JetUp() { flyonce = false; }

// A contact lasts from its first step on. The goat always stands on something: a weapon it
// touches is kept over the ground's contact of the same step, or the ground would hide it.
void PlayerBehaviour::contactEnter(const scene::Contact& contact) { contactStay(contact); }
// For example, ground reported after a touched weapon is ignored, while a weapon reported after
// the ground takes its place.
void PlayerBehaviour::contactStay(const scene::Contact& contact) {
  scene::SceneObject* other = contact.other.get();
  if (collidedWith && collidedWith->hasTag("Weapon") && !(other && other->hasTag("Weapon"))) return;
  collidedWith = other;
  // The pair of shapes is kept so that contactExit can tell the end of this contact from that of
  // another between the same objects.
  contactShape_ = contact.shape;
  otherShape_ = contact.otherShape;
}
// Only the end of the recorded pair of shapes clears it: another shape of the goat leaving the
// same object (a bone, the ground flickering under a leg) must not drop a weapon it touches.
void PlayerBehaviour::contactExit(const scene::Contact& contact) {
  if (contact.other.get() == collidedWith.get() && contact.shape == contactShape_ && contact.otherShape == otherShape_)
    collidedWith = nullptr;
}

// Returns null for an empty bag or an index outside it, so callers need only test the pointer.
WeaponBase* PlayerBehaviour::GetCurrentWeapon() const {
  if (weapons.empty() || currentWeaponID < 0 || static_cast<size_t>(currentWeaponID) >= weapons.size()) return nullptr;
  return weapons[static_cast<size_t>(currentWeaponID)].get();
}

// Flips the flag and tells the listeners even when no weapon is carried. Putting a weapon away
// hides it but keeps currentWeapon set, so code that needs a drawn weapon must test equippedWeapon
// as well.
void PlayerBehaviour::EquipWeaponToggle() {
  const bool was = equippedWeapon;
  equippedWeapon = !was;
  if (!weapons.empty()) {
    if (was) {
      if (WeaponBase* w = currentWeapon.get()) w->ToggleRenderer(false);
    } else {
      currentWeapon = GetCurrentWeapon();
      if (WeaponBase* w = currentWeapon.get()) {
        leftHandInWeapon = w->leftHand;
        rightHandInWeapon = w->rightHand;
        w->ToggleRenderer(true);
      }
    }
  }
  OnWeaponSwitch.notify();
}

void PlayerBehaviour::SwitchWeapon() {
  if (!controller) return;
  const input::Input& in = input();
  int n = -1;
  // When several slot keys go down in one frame, the highest slot wins.
  for (size_t i = 0; i < controller->keyCodes.size(); ++i)
    if (in.keyDown(controller->keyCodes[i])) n = static_cast<int>(i);
  // Keys for slots without a weapon do nothing: with two weapons carried, slots 0 and 1 respond.
  if (n < 0 || static_cast<size_t>(n) >= weapons.size()) return;
  if (const WeaponBase* w = GetCurrentWeapon(); w && w->reloadProgress) return;
  if (n != currentWeaponID && !switchingWeapons) startSequence(WeaponSwitchProgress(n));
  // Choosing the slot already in use therefore just draws its weapon when it was put away.
  if (!equippedWeapon) EquipWeaponToggle();
}

// Spreads a switch over one and a half times switchWeaponTime: with 0.5 the weapons are swapped
// after 0.25 seconds and the switch ends at 0.75. switchingWeapons stays set throughout and holds
// off shooting and further switches.
scene::Sequence PlayerBehaviour::WeaponSwitchProgress(int numberP) {
  switchingWeapons = true;
  halfSwitchingWeapons = false;
  co_await scene::seconds(switchWeaponTime * 0.5f);
  halfSwitchingWeapons = true;
  // The old weapon must be hidden before currentWeapon changes, as that reference is the one used
  // to reach it.
  if (WeaponBase* w = currentWeapon.get()) w->ToggleRenderer(false);
  currentWeaponID = numberP;
  currentWeapon = GetCurrentWeapon();
  OnWeaponSwitch.notify();
  if (equippedWeapon) {
    if (WeaponBase* w = currentWeapon.get()) {
      w->ToggleRenderer(true);
      leftHandInWeapon = w->leftHand;
      rightHandInWeapon = w->rightHand;
    }
  }
  co_await scene::seconds(switchWeaponTime);
  switchingWeapons = false;
}

void PlayerBehaviour::PickUpWeapon() {
  // The limit applies before the kind of weapon is known, so a full bag also refuses ammunition
  // from a weapon already carried.
  if (!controller || static_cast<int>(weapons.size()) >= bagLimit) return;
  if (!input().keyDown(controller->PickUpWeaponKey) && !controller->automaticPickUp) return;
  scene::SceneObject* other = collidedWith.get();
  if (other && other->hasTag("Weapon")) {
    if (WeaponBase* w = other->component<WeaponBase>()) {
      WeaponBase* same = nullptr;
      for (const auto& carried : weapons)
        if (carried && carried->weapon == w->weapon) same = carried.get();
      if (same) {
        // A second weapon of the same kind becomes ammunition: one with 20 in reserve and 7 loaded
        // adds 27 to the carried weapon's reserve, and its object is destroyed.
        same->reloadBullets += w->reloadBullets + w->currentAmmo;
        destroy(other);
      } else {
        // Hung under the aim helper, the weapon follows the rotation that Aim gives it, and it
        // stays hidden until equipped.
        other->setParent(aimHelper.get());
        w->pB = this;
        w->PutInInventory();
        w->ToggleRenderer(false);
        weapons.emplace_back(w);
      }
    }
  }
  // The touch is used up whether or not it was a weapon; while contact lasts, contactStay records
  // it again.
  collidedWith = nullptr;
}

void PlayerBehaviour::Aim() {
  if (!climbing && grounded && ragdollState() == State::animated && equippedWeapon && controller) {
    const input::Input& in = input();
    // Both edges of the key count, so the sound accompanies raising and lowering the aim.
    if (WeaponBase* w = currentWeapon.get(); w && (in.keyDown(controller->AimKey) || in.keyUp(controller->AimKey)))
      w->AimAudio();
  }
  // Applies the rotation that afterFrameStep eased, so the weapon trails the camera slightly.
  if (equippedWeapon && aimHelper) aimHelper->setRotation(aimRotationAux);
}

// True when the way is blocked near the goat's middle but free further across, which means there
// is an edge to lean around. Aiming over the left side, the first ray slants 0.15 to the right and
// the second starts 0.75 to the left.
bool PlayerBehaviour::SomethingInFrontAim(float distance) {
  const bool rightSide = cameraBehaviour && cameraBehaviour->aimIsRightSide;
  const math::Vec3 side = camRight() * (rightSide ? -0.15f : 0.15f);
  const scene::SceneObject& t = model();
  const math::Vec3 origin = t.position() + t.up() * 0.5f;
  const math::Vec3 f = flat(camForward());
  if (!rayCastPast(world_, object(), origin, f + side, distance).hit()) return false;
  return !rayCastPast(world_, object(), origin - side * 5.0f, f - side * 5.0f, distance).hit();
}

// Works out two directions, p for the spine and a for the aim helper, and eases the stored
// rotations towards them. It comes after the frame step so that the spine's turn is laid over the
// animated pose.
void PlayerBehaviour::afterFrameStep() {
  const float dt = deltaTime();
  // Placed before the test for death, so recoil fades out for a dead goat too.
  recoil = math::lerp(recoil, 0.0f, dt * 10.0f);
  if (dead) return;
  const math::Vec3 fwd = camForward(), up = camUp(), right = camRight();
  const bool rightSide = cameraBehaviour && cameraBehaviour->aimIsRightSide;
  math::Vec3 p = fwd - up / 5.0f;
  math::Vec3 a = fwd;
  const scene::SceneObject& t = model();
  if (aim || flyonce) {
    if (!(rightSide && flyonce)) a = a - right / 3.0f;
    p.y = glm::clamp(p.y, -0.4f, 0.35f);
    const bool front = SomethingInFront();
    // Close to an obstacle the spine is levelled and the aim kept from pointing below the
    // horizontal.
    if (front) {
      p.y = 0.0f;
      a.y = glm::clamp(a.y, 0.0f, 1.0f);
    }
    const WeaponBase* w = currentWeapon.get();
    if (SomethingInFrontAim(2.0f) && w && !w->reloadProgress && !flyonce)
      lean = rightSide ? -0.2f : 0.2f;
    else
      lean = 0.0f;
    if (crouch) {
      a.y = glm::clamp(a.y, -0.7f, 0.4f);
      p = rightSide || flyonce ? p + right * 0.3f : p - right * 0.3f;
      if (!front && !flyonce) p.y = -0.5f;
    }
    // Recoil tilts the aim up by a tenth of its value and the spine by a fifth: a recoil of 1 adds
    // 0.1 and 0.2 along the camera's up axis.
    aimRotationAux = math::lerp(aimRotationAux, math::lookRotation(a + up * recoil / 10.0f), dt * 10.0f);
    // The lean quaternion is used as written, not normalised, before the product.
    const math::Quat leanQ(1.0f, 0.0f, 0.0f, lean);
    // The rightmost factor acts first: the rest rotation, then the lean, then the turn towards the
    // look direction.
    const math::Quat q = math::lookRotation(p + up * recoil / 5.0f) * leanQ * startSpineRot;
    aimRotationSpineAux = math::lerp(aimRotationSpineAux, q, dt * 10.0f);
  } else {
    lean = 0.0f;
    // Following the animated spine while not aiming lets a later aim start from the present pose.
    if (aimHelperSpine) aimRotationSpineAux = math::lerp(aimRotationSpineAux, aimHelperSpine->rotation(), dt * 20.0f);
    math::Vec3 d = math::kForward;
    if (aimHelperSpine) {
      const scene::SceneObject& s = *aimHelperSpine;
      // Which local axis of the spine bone points out of the chest depends on the model, so the
      // setting picks it.
      switch (spineFacingDirection) {
        case Direction::Forward: d = s.forward(); break;
        case Direction::Back: d = -s.forward(); break;
        case Direction::Up: d = s.up(); break;
        case Direction::Down: d = -s.up(); break;
        case Direction::Left: d = -s.right(); break;
        case Direction::Right: d = s.right(); break;
      }
    }
    // Keeps the resting direction from dipping below the horizontal.
    d.y = glm::clamp(d.y, 0.0f, 5.0f);
    if (crouch) d = d - t.right() * 0.3f;
    aimRotationAux = math::lerp(aimRotationAux, math::lookRotation(d), dt * 10.0f);
  }
  // With the animator disabled the goat is a ragdoll, and setting the spine here would override
  // physics.
  if (playerAnimator && playerAnimator->enabled() && aimHelperSpine) aimHelperSpine->setRotation(aimRotationSpineAux);
}

}  // namespace hw::player
