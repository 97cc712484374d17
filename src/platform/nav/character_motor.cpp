#include "platform/nav/character_motor.h"

#include "platform/scene/class_builder.h"

#include "platform/animation/animation_controller.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <cmath>

namespace hw::nav {

namespace {

// The object's first component of type T, looked for at `at` before the whole list: an object's
// components only ever join at the end of its list, so one found there stays the first of its type.
template <class T>
T* firstComponentAt(const scene::SceneObject& o, int& at) {
  const auto& all = o.components();
  if (at >= 0 && static_cast<size_t>(at) < all.size()) {
    scene::Component* c = all[static_cast<size_t>(at)].get();
    if (&c->classInfo() == &scene::classInfoOf<T>()) return static_cast<T*>(c);  // of the class itself
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  for (size_t i = 0; i < all.size(); ++i)
    if (auto* c = dynamic_cast<T*>(all[i].get())) {
      at = static_cast<int>(i);
      return c;
    }
  at = -1;
  return nullptr;
}

}  // namespace

void CharacterMotor::move(const math::Vec3& desiredVelocity, bool crouch, bool jump) {
  if (!isActiveAndEnabled()) return;
  if (!std::isfinite(desiredVelocity.x) || !std::isfinite(desiredVelocity.y) || !std::isfinite(desiredVelocity.z))
    return;
  const float dt = deltaTime();
  scene::SceneObject& o = object();

  // Along the ground only: the motor does not fly or sink.
  const math::Vec3 ground(desiredVelocity.x, 0.0f, desiredVelocity.z);
  math::Vec3 local = o.inverseTransformDirection(ground);
  local.y = 0.0f;
  const float speed = glm::length(ground);
  turn_ = speed > 1e-4f ? std::atan2(local.x, local.z) : 0.0f;
  const float full = fullSpeed > 1e-4f ? fullSpeed : 1.0f;
  forward_ = std::clamp(local.z / full, 0.0f, 1.0f);

  const float turnSpeed = math::lerp(stationaryTurnSpeed, movingTurnSpeed, forward_);
  const float maxTurn = glm::radians(turnSpeed) * dt;
  const float applied = std::clamp(turn_, -maxTurn, maxTurn);
  if (applied != 0.0f) o.rotateWorld(math::Vec3(0.0f, glm::degrees(applied), 0.0f));

  math::Vec3 next = o.position() + ground * (moveSpeedMultiplier * dt);
  // A walker on the navigation mesh keeps its feet on it, up and down kerbs; one far off that its
  // agent moves along its own path is at that path's height already.
  if (auto* agent = firstComponentAt<NavAgent>(o, agentAt_);
      agent && agent->isOnNavMesh() && !(agent->walksAlone() && agent->updatePosition)) {
    if (auto* nav = runtime().service<NavMeshService>())
      if (auto y = nav->groundHeight(next)) next.y = *y;
  }
  o.setPosition(next);

  if (auto* anim = firstComponentAt<animation::AnimationController>(o, animationAt_)) {
    using animation::ParameterType;
    if (slotsOf_ != anim || slotsBuild_ != anim->graphBuilds()) {
      forwardSlot_ = anim->parameterSlot("Forward", ParameterType::Float);
      turnSlot_ = anim->parameterSlot("Turn", ParameterType::Float);
      crouchSlot_ = anim->parameterSlot("Crouch", ParameterType::Bool);
      jumpSlot_ = anim->parameterSlot("Jump", ParameterType::Trigger);
      hasCrouch_ = anim->hasParameter("Crouch");
      hasJump_ = anim->hasParameter("Jump");
      slotsOf_ = anim;
      slotsBuild_ = anim->graphBuilds();
    }
    // By slot where the parameter is of its type; by name otherwise, which says what is wrong.
    if (forwardSlot_ >= 0)
      anim->setAt(forwardSlot_, forward_);
    else
      anim->setFloat("Forward", forward_);
    if (turnSlot_ >= 0)
      anim->setAt(turnSlot_, turn_);
    else
      anim->setFloat("Turn", turn_);
    if (hasCrouch_) {
      if (crouchSlot_ >= 0)
        anim->setAt(crouchSlot_, crouch ? 1.0f : 0.0f);
      else
        anim->setBool("Crouch", crouch);
    }
    if (jump && hasJump_) {
      if (jumpSlot_ >= 0)
        anim->setAt(jumpSlot_, 1.0f);
      else
        anim->setTrigger("Jump");
    }
  }
}

void CharacterMotor::describe(scene::ClassBuilder<CharacterMotor>& c) {
  c.field("fullSpeed", &CharacterMotor::fullSpeed)
      .field("movingTurnSpeed", &CharacterMotor::movingTurnSpeed)
      .field("stationaryTurnSpeed", &CharacterMotor::stationaryTurnSpeed)
      .field("moveSpeedMultiplier", &CharacterMotor::moveSpeedMultiplier);
}

}  // namespace hw::nav
