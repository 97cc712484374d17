#pragma once
// Hand placement on the model: after each frame, turns the upper and lower bone of each front
// limb so the limb's end reaches its target, blended in by the hand weight. Analytic two-bone
// solution (law of cosines), bending towards a hint direction.

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::player {

struct TwoBonePose {
  math::Vec3 mid;  // where the joint between the two bones goes
  math::Vec3 end;  // where the limb's end goes: the target, or as near as the lengths allow
};

/// Places a two-bone limb rooted at `root` with bone lengths `upper` and `lower` (metres) so its
/// end reaches `target`, the middle joint bending towards `bendHint`. Out of reach, the limb
/// stretches straight towards the target; too close, it folds as far as the lengths allow.
TwoBonePose solveTwoBone(const math::Vec3& root, float upper, float lower, const math::Vec3& target,
                         const math::Vec3& bendHint);

/// The rotation that turns direction `from` onto direction `to` by the shortest arc.
math::Quat fromToRotation(const math::Vec3& from, const math::Vec3& to);

class IKControl : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "IKControl";
  static void describe(scene::ClassBuilder<IKControl>& c);

  void afterFrameStep() override;

  /// Eases the hand weight towards `to` by `rate` × delta.
  void LerpHandWeight(float to, float rate);

  math::Vec3 leftHandPos{0.0f};   // world target of the left limb's end
  math::Vec3 rightHandPos{0.0f};  // world target of the right limb's end
  float handWeight = 0.0f;        // 0 = the animated pose, 1 = on the targets
  scene::ObjectRef leftUpper, leftLower, leftHand;
  scene::ObjectRef rightUpper, rightLower, rightHand;
  math::Vec3 bendHint{0.0f, 0.0f, 1.0f};  // this object's local space: where the middle joints bend

 private:
  void placeLimb(scene::SceneObject* upper, scene::SceneObject* lower, scene::SceneObject* end,
                 const math::Vec3& target) const;
};

}  // namespace hw::player
