/*
 * Trails a target by easing heading and height separately, then placing the object at a fixed
 * horizontal distance and turning it to face the target.
 */
#include "player/smooth.h"

#include "platform/scene/class_builder.h"

#include <cmath>

namespace hw::player {

void Smooth::describe(scene::ClassBuilder<Smooth>& c) {
  c.field("target", &Smooth::target)
      .field("distance", &Smooth::distance)
      .field("height", &Smooth::height)
      .field("heightDamping", &Smooth::heightDamping)
      .field("rotationDamping", &Smooth::rotationDamping)
      .field("cam", &Smooth::cam)
      .field("y", &Smooth::y);
}

float lerpAngle(float a, float b, float t) {
  // From 350 to 10 the raw difference is -340, which becomes +20, so t = 0.5 gives 360: the result
  // is not wrapped back below 360.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return a + d * math::clamp01(t);
}

void Smooth::afterFrameStep() {
  if (!target) return;
  const float dt = deltaTime();
  const float wantedHeading = target->eulerAngles().y;
  const float wantedHeight = target->position().y + height;
  const float heading = lerpAngle(object().eulerAngles().y, wantedHeading, rotationDamping * dt);
  const float h = math::lerp(object().position().y, wantedHeight, heightDamping * dt);
  math::Vec3 p = target->position() - math::fromEuler({0.0f, heading, 0.0f}) * math::kForward * distance;
  p.y = h;
  object().setPosition(p);
  // Aiming comes last because it depends on the position just set.
  object().lookAt(target->position());
}

}  // namespace hw::player
