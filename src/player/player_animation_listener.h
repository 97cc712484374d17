#pragma once
// Sits on the goat model and relays the climb and jump animations' events to the path follower
// and the body on the model's parent.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

namespace hw::player {

class TransformPathMaker;
class PlayerBehaviour;

class PlayerAnimationListener : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PlayerAnimationListener";
  static void describe(scene::ClassBuilder<PlayerAnimationListener>& c);

  void start() override;

  void PlayPathMaker();
  void ResetPathMaker();
  void NextClimbState();
  void Jump();

  scene::ComponentRef<TransformPathMaker> pathMaker;      // on the model's parent, taken at start
  scene::ComponentRef<PlayerBehaviour> playerBehaviour;  // on the follower's object, taken at start
};

}  // namespace hw::player
