/*
 * Forwards ray and swept-sphere probes to the physics world, passing along the goat's own object
 * and an optional second one to be looked past.
 */
#include "player/goat_casts.h"

#include "platform/scene/scene_object.h"

namespace hw::player {

physics::HitRecord rayCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                               const math::Vec3& origin, const math::Vec3& direction, float maxDistance,
                               const scene::SceneObject* alsoPast) {
  // Callers such as PlayerBehaviour::GroundCheck test hit() straight away, so a missing world
  // reads as nothing hit.
  if (!world) return {};
  return world->rayCastPast(origin, direction, maxDistance, {&self, alsoPast});
}

physics::HitRecord sphereCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                                  const math::Vec3& origin, float radius, const math::Vec3& direction,
                                  float maxDistance, const scene::SceneObject* alsoPast) {
  if (!world) return {};
  return world->sphereCastPast(origin, radius, direction, maxDistance, {&self, alsoPast});
}

}  // namespace hw::player
