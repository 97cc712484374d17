#pragma once
// The path follower climbing uses: eases its object through a few points given in the frame of
// a reference object, one point at a time, while its physics body is kinematic.

#include "platform/math/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

#include <vector>

namespace hw::physics {
class PhysicsBody;
}

namespace hw::player {

class TransformPathMaker : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TransformPathMaker";
  static void describe(scene::ClassBuilder<TransformPathMaker>& c);

  void start() override;
  void frameStep() override;

  void Play();
  void Reset();
  void NextState();
  void MoveTo();
  void CorrectPosition();

  bool play = false;
  scene::ObjectRef reference;  // origin of the points; its right and forward axes carry x and z
  scene::ComponentRef<physics::PhysicsBody> rb;  // taken at start from this object
  int state = 0;                                 // index of the point being approached
  std::vector<math::Vec3> points;                // x along reference right, y world height, z along reference forward
  std::vector<float> pointsTime;                 // per point, easing rate towards it, per second
  math::Vec3 correctPosition{0.0f};              // world position of the current point
};

}  // namespace hw::player
