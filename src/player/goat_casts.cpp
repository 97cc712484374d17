#include "player/goat_casts.h"

#include "platform/scene/scene_object.h"

namespace hw::player {

namespace {
bool partOf(const physics::HitRecord& h, const scene::SceneObject& self) {
  const scene::SceneObject* o = h.colliderObject();
  return o != nullptr && (o == &self || o->isDescendantOf(&self));
}
}  // namespace

physics::HitRecord rayCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                               const math::Vec3& origin, const math::Vec3& direction, float maxDistance) {
  if (!world) return {};
  for (const physics::HitRecord& h : world->rayCastAll(origin, direction, maxDistance))
    if (!partOf(h, self)) return h;
  return {};
}

physics::HitRecord sphereCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                                  const math::Vec3& origin, float radius, const math::Vec3& direction,
                                  float maxDistance) {
  if (!world) return {};
  const math::Vec3 dir = math::normalizedOrZero(direction);
  constexpr float kStepIn = 0.01f;  // metres past the touch, so the restart overlaps the goat's collider
  constexpr int kMaxRestarts = 4;   // capsule, a bone or two: the goat has few colliders on one line
  float travelled = 0.0f;
  for (int i = 0; i <= kMaxRestarts; ++i) {
    physics::HitRecord h = world->sphereCast(origin + dir * travelled, radius, dir, maxDistance - travelled);
    if (!h.hit() || !partOf(h, self)) {
      h.distance += travelled;
      return h;
    }
    travelled += h.distance + kStepIn;
    if (travelled >= maxDistance) break;
  }
  return {};
}

}  // namespace hw::player
