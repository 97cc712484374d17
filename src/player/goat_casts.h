#pragma once
// Physics queries for the goat's own probes. The goat's capsule and bones are solid colliders
// like any other, so each query here looks past the colliders of the goat's own object tree.

#include "platform/physics/physics_world.h"

namespace hw::player {

/// The nearest hit along the ray that is not part of `self`'s tree, nor of `alsoPast`'s when
/// given (a ragdolled goat's hips leave its tree); empty without a world.
physics::HitRecord rayCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                               const math::Vec3& origin, const math::Vec3& direction, float maxDistance,
                               const scene::SceneObject* alsoPast = nullptr);

/// The first hit of a swept sphere that is not part of `self`'s tree, nor of `alsoPast`'s.
physics::HitRecord sphereCastPast(const physics::PhysicsWorld* world, const scene::SceneObject& self,
                                  const math::Vec3& origin, float radius, const math::Vec3& direction,
                                  float maxDistance, const scene::SceneObject* alsoPast = nullptr);

}  // namespace hw::player
