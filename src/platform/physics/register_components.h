#pragma once
// The physics component classes, for scene files.

namespace hw::scene {
class ComponentRegistry;
}

namespace hw::physics {

/// Adds PhysicsBody, BoxShape, SphereShape, CapsuleShape, MeshShape, BallJoint and HingeJoint to
/// a runtime's registry so scene files can name them.
void registerClasses(scene::ComponentRegistry& registry);

}  // namespace hw::physics
