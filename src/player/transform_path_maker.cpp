/*
 * Moves its object through a list of points, easing towards one at a time. Play computes the first
 * target and makes the body kinematic, frameStep keeps moving while play is set, and NextState
 * must be called to advance, since arrival is not detected here. Passing the last point resets
 * everything for another run.
 */
#include "player/transform_path_maker.h"

#include "platform/physics/physics_body.h"
#include "platform/scene/class_builder.h"

namespace hw::player {

void TransformPathMaker::describe(scene::ClassBuilder<TransformPathMaker>& c) {
  c.field("play", &TransformPathMaker::play)
      .field("reference", &TransformPathMaker::reference)
      .field("state", &TransformPathMaker::state)
      .field("points", &TransformPathMaker::points)
      .field("pointsTime", &TransformPathMaker::pointsTime)
      .field("correctPosition", &TransformPathMaker::correctPosition)
      .operation("Play", &TransformPathMaker::Play)
      .operation("Reset", &TransformPathMaker::Reset)
      .operation("NextState", &TransformPathMaker::NextState)
      .operation("MoveTo", &TransformPathMaker::MoveTo)
      .operation("CorrectPosition", &TransformPathMaker::CorrectPosition);
}

void TransformPathMaker::start() { rb = object().component<physics::PhysicsBody>(); }

void TransformPathMaker::frameStep() {
  if (play) MoveTo();
}

// Turns the current point into a world target. x and z are offsets along the reference's right and
// forward axes, while y is used directly as world height. The result is a snapshot: later movement
// of the reference has no effect until this runs again.
void TransformPathMaker::CorrectPosition() {
  if (state < 0 || static_cast<size_t>(state) >= points.size()) return;
  const math::Vec3 p = points[static_cast<size_t>(state)];
  math::Vec3 origin = object().position();
  math::Vec3 right = math::kRight, forward = math::kForward;
  if (reference) {
    origin = reference->position();
    right = reference->right();
    forward = reference->forward();
  }
  const math::Vec3 sum = origin + right * p.x + math::Vec3(0.0f, p.y, 0.0f) + forward * p.z;
  correctPosition = {sum.x, p.y, sum.z};
}

void TransformPathMaker::MoveTo() {
  if (state < 0 || static_cast<size_t>(state) >= points.size()) return;
  // A point without a rate stands still rather than reading past the list.
  const float rate = static_cast<size_t>(state) < pointsTime.size() ? pointsTime[static_cast<size_t>(state)] : 0.0f;
  // The step is a share of the remaining distance: rate 4 with a 0.02 s frame covers 8% of it, so
  // the motion slows on approach.
  object().setPosition(math::lerp(object().position(), correctPosition, rate * deltaTime()));
}

void TransformPathMaker::Play() {
  if (play) return;
  CorrectPosition();
  if (rb) rb->setKinematic(true);
  play = true;
}

void TransformPathMaker::NextState() {
  // A negative state converts to a huge unsigned value and returns here too.
  if (static_cast<size_t>(state) >= points.size()) return;
  ++state;
  // With three points, leaving state 2 gives 3, which ends the run and returns state to 0.
  if (static_cast<size_t>(state) < points.size())
    CorrectPosition();
  else
    Reset();
}

void TransformPathMaker::Reset() {
  if (rb) rb->setKinematic(false);
  play = false;
  state = 0;
}

}  // namespace hw::player
