#pragma once
// Entry points of the physics service for the application and tests.

namespace hw::scene {
class ComponentRegistry;
}

namespace hw::scene {
class SceneRuntime;
}

namespace hw::physics {

class PhysicsWorld;

/// Adds PhysicsBody, BoxShape, SphereShape, CapsuleShape, MeshShape, BallJoint and HingeJoint to
/// the component registry so scene files can name them. Safe to call more than once.
/// Adds the physics component classes to a runtime's registry.
void registerClasses(scene::ComponentRegistry& registry);

/// Creates and registers the physics world on `runtime` once (later calls return the same one).
/// Components already live in the runtime join it at once.
PhysicsWorld& install(scene::SceneRuntime& runtime);

}  // namespace hw::physics
