#include "player/goat_casts.h"

#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace hw::player {

namespace {
bool under(const scene::SceneObject* o, const scene::SceneObject* root) {
  return root != nullptr && (o == root || o->isDescendantOf(root));
}

bool partOf(const physics::HitRecord& h, const scene::SceneObject& self, const scene::SceneObject* alsoPast) {
  const scene::SceneObject* o = h.colliderObject();
  return o != nullptr && (under(o, &self) || under(o, alsoPast));
}
}  // namespace

physics::HitRecord rayCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                               const math::Vec3& origin, const math::Vec3& direction, float maxDistance,
                               const scene::SceneObject* alsoPast) {
  if (!world) return {};
  return world->rayCastPast(origin, direction, maxDistance, {&self, alsoPast});
}

physics::HitRecord sphereCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                                  const math::Vec3& origin, float radius, const math::Vec3& direction,
                                  float maxDistance, const scene::SceneObject* alsoPast) {
  if (!world) return {};
  physics::HitRecord first = world->sphereCast(origin, radius, direction, maxDistance);
  if (!first.hit() || !partOf(first, self, alsoPast)) return first;
  // The sweep met the goat first. Rays see past it: the centre line reaches as far as the
  // sphere's front (maxDistance + radius), a ring of rays at the radius as far as its rim.
  const math::Vec3 dir = math::normalizedOrZero(direction);
  math::Vec3 side = glm::cross(dir, math::kUp);
  if (math::length(side) < 1e-4f) side = glm::cross(dir, math::kRight);
  side = glm::normalize(side);
  const math::Vec3 other = glm::cross(dir, side);
  constexpr int kRim = 8;
  physics::HitRecord best = rayCastPast(world, self, origin, dir, maxDistance + radius, alsoPast);
  if (best.hit()) best.distance = std::max(best.distance - radius, 0.0f);
  for (int i = 0; i < kRim; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kRim;
    const math::Vec3 offset = (side * std::cos(a) + other * std::sin(a)) * radius;
    physics::HitRecord h = rayCastPast(world, self, origin + offset, dir, maxDistance, alsoPast);
    if (h.hit() && (!best.hit() || h.distance < best.distance)) best = h;
  }
  return best;
}

}  // namespace hw::player
