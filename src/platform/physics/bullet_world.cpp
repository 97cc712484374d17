#include "platform/physics/bullet_world.h"

namespace hw::physics {

namespace {
constexpr int kSolverIterations = 6;
}

BulletWorld::BulletWorld() {
  // Six solver passes, as game engines commonly use: stacks of a few boxes stay up, and a step
  // of hundreds of bodies stays well inside its frame budget.
  world.getSolverInfo().m_numIterations = kSolverIterations;
  // Static colliders (thousands in a city) sleep; their bounds are updated when code moves them.
  world.setForceUpdateAllAabbs(false);
}

}  // namespace hw::physics
