/*
 * Switches the goat between animation and physics through a three-state cycle. setRagdolled frees
 * the bones and stops the animator, or makes the bones kinematic again and starts a get-up state;
 * afterFrameStep then eases them from the fallen pose to the pose stored by start, and closes the
 * cycle. A call made during the blend changes nothing.
 */
#include "player/ragdoll_helper.h"

#include "platform/animation/animation_controller.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/class_builder.h"

namespace hw::player {

void RagdollHelper::describe(scene::ClassBuilder<RagdollHelper>& c) {
  c.field("state", &RagdollHelper::state)
      .field("animator", &RagdollHelper::animator)
      .field("bones", &RagdollHelper::bones)
      .field("body", &RagdollHelper::body)
      .field("blendTime", &RagdollHelper::blendTime);
}

void RagdollHelper::start() {
  restPose_.clear();
  for (const auto& b : bones) {
    // An empty reference still gets a default pose, so indices here stay in step with bones.
    Pose p;
    if (b) p = {b->object().localPosition(), b->object().localRotation()};
    restPose_.push_back(p);
  }
}

const char* RagdollHelper::getUpState(const math::Vec3& hipsUp) {
  // Exactly level hips (y of 0) count as front.
  return hipsUp.y >= 0.0f ? "Get Up Front" : "Get Up Back";
}

void RagdollHelper::setRagdolled(bool on) {
  if (on && state == RagdollState::animated) {
    for (const auto& b : bones)
      if (b) b->setKinematic(false);
    if (animator) animator->setEnabled(false);
    state = RagdollState::ragdolled;
  } else if (!on && state == RagdollState::ragdolled) {
    for (const auto& b : bones)
      if (b) b->setKinematic(true);
    // The body re-parents the hips after this call: the fallen pose is read on the first blend frame.
    fallenPose_.clear();
    if (animator) {
      animator->setEnabled(true);
      // Without a hips bone the world up axis stands in, which picks "Get Up Front".
      const math::Vec3 up = !bones.empty() && bones[0] ? bones[0]->object().up() : math::kUp;
      if (animator->graph()) animator->play(getUpState(up));
    }
    blend_ = 0.0f;
    state = RagdollState::blendToAnim;
  }
}

void RagdollHelper::afterFrameStep() {
  if (state != RagdollState::blendToAnim) return;
  if (fallenPose_.empty())
    for (const auto& b : bones)
      fallenPose_.push_back(b ? Pose{b->object().localPosition(), b->object().localRotation()} : Pose{});
  // With blendTime 0.5 and a 0.02 s frame, each pass adds 0.04, so the blend takes about 25
  // frames. A blendTime of zero or less finishes at once.
  blend_ = blendTime > 0.0f ? math::clamp01(blend_ + deltaTime() / blendTime) : 1.0f;
  for (size_t i = 0; i < bones.size() && i < fallenPose_.size() && i < restPose_.size(); ++i) {
    if (!bones[i]) continue;
    scene::SceneObject& o = bones[i]->object();
    o.setLocalPosition(math::lerp(fallenPose_[i].position, restPose_[i].position, blend_));
    o.setLocalRotation(math::slerp(fallenPose_[i].rotation, restPose_[i].rotation, blend_));
  }
  if (blend_ < 1.0f) return;
  // The body gets its physics back only once the bones are at rest pose, with velocity cleared so
  // no earlier motion carries over.
  if (body) {
    body->setVelocity(math::Vec3(0.0f));
    body->setKinematic(false);
    body->setUseGravity(true);
  }
  state = RagdollState::animated;
}

}  // namespace hw::player
