/*
 * Registers the concrete body, collider and joint classes in the caller's registry, one add per
 * class; the collider base CollisionShape gets no entry. Each class added needs its full header
 * included here.
 */
#include "platform/physics/register_components.h"

#include "platform/physics/ball_joint.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/mesh_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_shape.h"
#include "platform/scene/scene_runtime.h"

namespace hw::physics {

void registerClasses(scene::ComponentRegistry& registry) {
  registry.add<PhysicsBody>();
  registry.add<BoxShape>();
  registry.add<SphereShape>();
  registry.add<CapsuleShape>();
  registry.add<MeshShape>();
  registry.add<BallJoint>();
  registry.add<HingeJoint>();
}

}  // namespace hw::physics
