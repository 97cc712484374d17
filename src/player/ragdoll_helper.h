#pragma once
// The goat's ragdoll switch. Animated, the bones follow the animation as kinematic bodies;
// ragdolled, they fall on the physics engine as jointed bodies; on the way back the get-up state
// is chosen by how the hips lie and the bones blend from the fallen pose into the animation.

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

#include <vector>

namespace hw::physics {
class PhysicsBody;
}
namespace hw::animation {
class AnimationController;
}

namespace hw::player {

class RagdollHelper : public scene::Behaviour {
 public:
  enum class RagdollState { animated = 0, ragdolled = 1, blendToAnim = 2 };

  static constexpr std::string_view kTypeName = "RagdollHelper";
  static void describe(scene::ClassBuilder<RagdollHelper>& c);

  void start() override;
  void afterFrameStep() override;

  bool ragdolled() const { return state == RagdollState::ragdolled; }
  /// True while animated: bones dynamic, animation off, state ragdolled. False while ragdolled:
  /// bones kinematic, animation on in its get-up state, state blendToAnim. Otherwise nothing.
  void setRagdolled(bool on);

  /// "Get Up Front" when the hips' up axis points skywards (the goat lies on its belly),
  /// "Get Up Back" when it lies on its back.
  static const char* getUpState(const math::Vec3& hipsUp);

  RagdollState state = RagdollState::animated;
  scene::ComponentRef<animation::AnimationController> animator;  // the model's controller
  std::vector<scene::ComponentRef<physics::PhysicsBody>> bones;   // element 0 is the hips
  scene::ComponentRef<physics::PhysicsBody> body;                // the character's own body
  float blendTime = 0.5f;  // seconds from the fallen pose back into the animation, > 0

 private:
  struct Pose {
    math::Vec3 position{0.0f};
    math::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  std::vector<Pose> restPose_;    // the bones' local poses at start: the animation's pose
  std::vector<Pose> fallenPose_;  // local poses where the ragdoll came to rest
  float blend_ = 0.0f;            // 0 … 1 through the blend
};

}  // namespace hw::player
