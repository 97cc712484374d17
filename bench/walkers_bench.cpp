// 2,000 walkers' kinematic capsules moved by code every frame, each step through the physics
// service (push, step, pull, contact diff) and in a bare Bullet world with the same bodies; the
// service's walkers with rare pushes on (far walkers' bodies) and off. Forty dynamic boxes wander
// among them, as cars do, so the broadphase has pairs to find.

#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_components.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace hw;

constexpr int kCapsules = 2000;
constexpr int kMovers = 40;
constexpr float kWalkStep = 1.4f / 50.0f;  // metres per 0.02 s step

struct WalkerStart {
  math::Vec3 at;
  float heading;  // radians
};

std::vector<WalkerStart> walkerStarts() {
  math::Random random(11);
  std::vector<WalkerStart> out;
  for (int i = 0; i < kCapsules; ++i)
    out.push_back({{random.range(-150.0f, 150.0f), 0.9f, random.range(-150.0f, 150.0f)}, random.range(0.0f, 6.2832f)});
  return out;
}

math::Vec3 walkerAt(const WalkerStart& w, int step) {
  const float d = kWalkStep * static_cast<float>(step % 400);  // out and back along a line
  return w.at + math::Vec3(std::sin(w.heading), 0.0f, std::cos(w.heading)) * d;
}

void BM_WalkersStepService(benchmark::State& state) {
  const bool rare = state.range(0) != 0;
  log::setConsoleEnabled(false);
  scene::SceneRuntime rt;
  physics::registerClasses(rt.classes());
  physics::PhysicsWorld& world = rt.emplaceService<physics::PhysicsWorld>();
  world.setGravity(math::Vec3(0.0f));
  scene::SceneObject& ground = rt.createObject("Ground");
  ground.setPosition({0, -0.5f, 0});
  ground.setLocalScale({400, 1, 400});
  ground.addComponent<physics::BoxShape>();
  const std::vector<WalkerStart> starts = walkerStarts();
  std::vector<scene::SceneObject*> walkers;
  for (const WalkerStart& w : starts) {
    scene::SceneObject& o = rt.createObject("Walker");
    o.setPosition(w.at);
    auto& body = o.addComponent<physics::PhysicsBody>();
    body.setKinematic(true);
    auto& capsule = o.addComponent<physics::CapsuleShape>();
    capsule.radius = 0.3f;
    capsule.height = 1.8f;
    walkers.push_back(&o);
  }
  math::Random random(5);
  for (int i = 0; i < kMovers; ++i) {
    scene::SceneObject& o = rt.createObject("Mover");
    o.setPosition({random.range(-150.0f, 150.0f), 1.0f, random.range(-150.0f, 150.0f)});
    o.setLocalScale({2.0f, 1.5f, 4.5f});
    o.addComponent<physics::PhysicsBody>().setVelocity({random.range(-8.0f, 8.0f), 0.0f, random.range(-8.0f, 8.0f)});
    o.addComponent<physics::BoxShape>();
  }
  rt.runFrame(0.02f);
  // As in the city: the walkers past 40 m of the middle are far ones.
  if (rare)
    for (scene::SceneObject* o : walkers)
      if (glm::length(o->position()) > 40.0f) o->component<physics::PhysicsBody>()->setRarePush(true);
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (size_t i = 0; i < walkers.size(); ++i) walkers[i]->setPosition(walkerAt(starts[i], step));
    world.physicsStep(rt, 0.02f);
  }
}
BENCHMARK(BM_WalkersStepService)->ArgName("rare")->Arg(0)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);

// The same walkers and movers in a bare Bullet world: each walker's transform set and its bounds
// updated when it moves, as a game would, then Bullet's own step. Also with the broadphase's
// velocity prediction (a moving proxy's box stretched ahead by that share of its size, tenths)
// and its deferred pair search (new pairs looked for once a step, not at each move): settings
// that would change the order pairs are found in, and so a run's outcome.
void BM_WalkersStepRawBullet(benchmark::State& state) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  broadphase.setVelocityPrediction(static_cast<btScalar>(state.range(0)) / 10.0f);
  broadphase.m_deferedcollide = state.range(1) != 0;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, 0));
  world.getSolverInfo().m_numIterations = 6;
  world.setForceUpdateAllAabbs(false);
  btBoxShape groundShape(btVector3(200, 0.5f, 200));
  btCollisionObject ground;
  ground.setCollisionShape(&groundShape);
  ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
  ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  ground.setActivationState(ISLAND_SLEEPING);
  world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  btCapsuleShape capsule(0.3f, 1.2f);
  const std::vector<WalkerStart> starts = walkerStarts();
  std::vector<std::unique_ptr<btRigidBody>> walkers;
  for (const WalkerStart& w : starts) {
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &capsule);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(w.at.x, w.at.y, w.at.z));
    walkers.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody& b = *walkers.back();
    b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&b, btBroadphaseProxy::KinematicFilter,
                       btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::KinematicFilter ^ btBroadphaseProxy::StaticFilter);
  }
  btBoxShape moverShape(btVector3(1.0f, 0.75f, 2.25f));
  btVector3 inertia;
  moverShape.calculateLocalInertia(1.0f, inertia);
  std::vector<std::unique_ptr<btRigidBody>> movers;
  math::Random random(5);
  for (int i = 0; i < kMovers; ++i) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &moverShape, inertia);
    info.m_startWorldTransform =
        btTransform(btQuaternion::getIdentity(), btVector3(random.range(-150.0f, 150.0f), 1.0f, random.range(-150.0f, 150.0f)));
    movers.push_back(std::make_unique<btRigidBody>(info));
    movers.back()->setLinearVelocity(btVector3(random.range(-8.0f, 8.0f), 0.0f, random.range(-8.0f, 8.0f)));
    world.addRigidBody(movers.back().get());
  }
  world.stepSimulation(0.02f, 0);
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (size_t i = 0; i < walkers.size(); ++i) {
      const math::Vec3 p = walkerAt(starts[i], step);
      walkers[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      world.updateSingleAabb(walkers[i].get());
    }
    world.stepSimulation(0.02f, 0);
  }
  for (auto& b : movers) world.removeRigidBody(b.get());
  for (auto& b : walkers) world.removeRigidBody(b.get());
  world.removeCollisionObject(&ground);
}
BENCHMARK(BM_WalkersStepRawBullet)
    ->ArgNames({"prediction", "deferred"})
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({10, 0})
    ->Args({0, 1})
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
