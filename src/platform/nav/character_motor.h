#pragma once
// Turns a desired velocity into movement along the ground and into the animation parameters
// a walking character needs. An AI feeds it NavAgent::desiredVelocity() each frame.
//
// move() turns the object towards the velocity (faster when it moves than when it stands),
// moves it by the velocity's ground part over the frame, and, when an AnimationController is
// on the object, sets "Forward" (0 ... 1, the share of the velocity straight ahead, scaled by
// fullSpeed) and "Turn" (radians to the velocity, -pi ... pi), and "Crouch" / "Jump" when the
// controller declares them. With a NavAgent on the navigation mesh beside it, the object also
// keeps to the mesh's height (a far agent walking its own path keeps to that path's instead).

#include "platform/scene/behaviour.h"

namespace hw::animation {
class AnimationController;
}

namespace hw::nav {

class CharacterMotor : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "CharacterMotor";
  static void describe(scene::ClassBuilder<CharacterMotor>& c);

  float fullSpeed = 3.5f;             // metres per second that reads as Forward 1
  float movingTurnSpeed = 360.0f;     // degrees per second at full Forward
  float stationaryTurnSpeed = 180.0f; // degrees per second standing
  float moveSpeedMultiplier = 1.0f;   // scales the distance moved, not the animation

  /// One frame of movement; does nothing while the motor is off or its object inactive.
  void move(const math::Vec3& desiredVelocity, bool crouch, bool jump);

  /// What the last move() set, for the animation and for tests.
  float forwardAmount() const { return forward_; }
  float turnAmount() const { return turn_; }

 private:
  float forward_ = 0.0f;
  float turn_ = 0.0f;
  // Where the object's agent and animation controller sit in its component list, once found.
  int agentAt_ = -1;
  int animationAt_ = -1;
  // The animation parameters it sets, looked up once per controller graph.
  const animation::AnimationController* slotsOf_ = nullptr;
  unsigned slotsBuild_ = 0;
  int forwardSlot_ = -1, turnSlot_ = -1, crouchSlot_ = -1, jumpSlot_ = -1;
  bool hasCrouch_ = false, hasJump_ = false;
};

}  // namespace hw::nav
