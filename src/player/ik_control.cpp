/*
 * Solves each front limb in world space: placeLimb measures the bone lengths from the current
 * pose, moves the tip's goal towards the target, gets the joint positions from solveTwoBone and
 * turns the bones with fromToRotation, upper first. Targets and weight are written from outside,
 * as PlayerBehaviour::Climb does.
 */
#include "player/ik_control.h"

#include "platform/scene/class_builder.h"

#include <algorithm>
#include <cmath>

namespace hw::player {

// Normalising (1 + dot, cross) gives the half-angle quaternion without trigonometry. From x to y,
// d is 0 and c is (0, 0, 1), giving (0.707, 0, 0, 0.707), a quarter turn about z. A zero-length
// direction gives no turn.
math::Quat fromToRotation(const math::Vec3& from, const math::Vec3& to) {
  const math::Vec3 a = math::normalizedOrZero(from);
  const math::Vec3 b = math::normalizedOrZero(to);
  if (math::length(a) == 0.0f || math::length(b) == 0.0f) return math::kIdentity;
  const float d = glm::dot(a, b);
  // Close to opposite directions, both 1 + d and the cross product shrink to nothing, and
  // normalising them would be meaningless.
  if (d < -0.9999f) {
    // Half a turn: any axis across `a` will do.
    math::Vec3 axis = glm::cross(math::kRight, a);
    if (math::length(axis) < 1e-4f) axis = glm::cross(math::kUp, a);
    axis = glm::normalize(axis);
    return {0.0f, axis.x, axis.y, axis.z};
  }
  const math::Vec3 c = glm::cross(a, b);
  return glm::normalize(math::Quat(1.0f + d, c.x, c.y, c.z));
}

TwoBonePose solveTwoBone(const math::Vec3& root, float upper, float lower, const math::Vec3& target,
                         const math::Vec3& bendHint) {
  math::Vec3 toTarget = target - root;
  float dist = math::length(toTarget);
  const math::Vec3 dir = dist > 1e-6f ? toTarget / dist : math::kForward;
  const float reach = upper + lower;
  const float fold = std::fabs(upper - lower);
  // Keeps the triangle solvable. With bones 3 and 4, a target 5 away gives along 1.8 and off 2.4;
  // one 9 away is cut to 7, giving along 3 and off 0, a straight limb.
  dist = std::clamp(dist, fold, reach);
  // Distance along dir to the foot of the middle joint, and its height off that line.
  const float along = dist > 1e-6f ? (upper * upper - lower * lower + dist * dist) / (2.0f * dist) : 0.0f;
  const float off = std::sqrt(std::max(upper * upper - along * along, 0.0f));
  // Only the part of the hint across the limb's line can bend it; a hint along the line leaves
  // nothing, hence the substitute axes.
  math::Vec3 bend = bendHint - dir * glm::dot(bendHint, dir);
  if (math::length(bend) < 1e-5f) bend = glm::cross(dir, math::kRight);
  if (math::length(bend) < 1e-5f) bend = glm::cross(dir, math::kUp);
  bend = glm::normalize(bend);
  return {root + dir * along + bend * off, root + dir * dist};
}

void IKControl::describe(scene::ClassBuilder<IKControl>& c) {
  c.field("leftHandPos", &IKControl::leftHandPos)
      .field("rightHandPos", &IKControl::rightHandPos)
      .field("handWeight", &IKControl::handWeight)
      .field("leftUpper", &IKControl::leftUpper)
      .field("leftLower", &IKControl::leftLower)
      .field("leftHand", &IKControl::leftHand)
      .field("rightUpper", &IKControl::rightUpper)
      .field("rightLower", &IKControl::rightLower)
      .field("rightHand", &IKControl::rightHand)
      .field("bendHint", &IKControl::bendHint);
}

void IKControl::LerpHandWeight(float to, float rate) { handWeight = math::lerp(handWeight, to, rate * deltaTime()); }

void IKControl::afterFrameStep() {
  if (handWeight <= 0.0f) return;
  placeLimb(leftUpper.get(), leftLower.get(), leftHand.get(), leftHandPos);
  placeLimb(rightUpper.get(), rightLower.get(), rightHand.get(), rightHandPos);
}

void IKControl::placeLimb(scene::SceneObject* upper, scene::SceneObject* lower, scene::SceneObject* end,
                          const math::Vec3& target) const {
  if (!upper || !lower || !end) return;
  const math::Vec3 root = upper->position();
  const math::Vec3 mid = lower->position();
  const math::Vec3 tip = end->position();
  // The weight moves the goal, not the finished rotations, so a half weight still gives a pose
  // with true bone lengths.
  const math::Vec3 goal = math::lerp(tip, target, handWeight);
  const TwoBonePose pose =
      solveTwoBone(root, math::distance(root, mid), math::distance(mid, tip), goal, object().transformDirection(bendHint));
  upper->setRotation(fromToRotation(mid - root, pose.mid - root) * upper->rotation());
  // The upper turn carried the lower bone along: measure it again before turning it.
  const math::Vec3 newMid = lower->position();
  lower->setRotation(fromToRotation(end->position() - newMid, pose.end - newMid) * lower->rotation());
}

}  // namespace hw::player
