/*
 * Relays animation events to two components that start looks up once: the path maker on this
 * object's parent, then the body on the path maker's own object. A relay whose reference is empty
 * does nothing.
 */
#include "player/player_animation_listener.h"

#include "platform/scene/class_builder.h"
#include "player/player_behaviour.h"
#include "player/transform_path_maker.h"

namespace hw::player {

void PlayerAnimationListener::describe(scene::ClassBuilder<PlayerAnimationListener>& c) {
  c.operation("PlayPathMaker", &PlayerAnimationListener::PlayPathMaker)
      .operation("ResetPathMaker", &PlayerAnimationListener::ResetPathMaker)
      .operation("NextClimbState", &PlayerAnimationListener::NextClimbState)
      .operation("Jump", &PlayerAnimationListener::Jump);
}

void PlayerAnimationListener::start() {
  if (scene::SceneObject* parent = object().parent()) pathMaker = parent->component<TransformPathMaker>();
  if (pathMaker) playerBehaviour = pathMaker->object().component<PlayerBehaviour>();
}

void PlayerAnimationListener::PlayPathMaker() {
  if (pathMaker) pathMaker->Play();
}
void PlayerAnimationListener::ResetPathMaker() {
  if (pathMaker) pathMaker->Reset();
}
void PlayerAnimationListener::NextClimbState() {
  if (pathMaker) pathMaker->NextState();
}
// This enters PlayerBehaviour::Jump with all its conditions, including a held jump key, so the
// event alone does not launch the goat.
void PlayerAnimationListener::Jump() {
  if (playerBehaviour) playerBehaviour->Jump();
}

}  // namespace hw::player
