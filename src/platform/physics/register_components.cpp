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

void registerComponents() {
  auto& registry = scene::ComponentRegistry::instance();
  registry.add<PhysicsBody>();
  registry.add<BoxShape>();
  registry.add<SphereShape>();
  registry.add<CapsuleShape>();
  registry.add<MeshShape>();
  registry.add<BallJoint>();
  registry.add<HingeJoint>();
}

PhysicsWorld& install(scene::SceneRuntime& runtime) {
  if (PhysicsWorld* existing = runtime.service<PhysicsWorld>()) return *existing;
  PhysicsWorld& world = runtime.emplaceService<PhysicsWorld>();
  // Bodies first, so colliders find their body as they join.
  for (PhysicsBody* b : runtime.findComponents<PhysicsBody>())
    if (b->isActiveAndEnabled()) world.addBody(*b);
  for (CollisionShape* s : runtime.findComponents<CollisionShape>())
    if (s->isActiveAndEnabled()) world.addShape(*s);
  for (Joint* j : runtime.findComponents<Joint>())
    if (j->isActiveAndEnabled()) world.addJoint(*j);
  return world;
}

}  // namespace hw::physics
