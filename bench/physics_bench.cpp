// The physics service against raw Bullet: ray casts through a city-sized world (through the baked
// static boxes and collider by collider), and one fixed step of a pile of falling boxes with
// contact diffing.

#include "platform/log/log.h"
#include "platform/math/random.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_contacts.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_components.h"
#include "platform/physics/sphere_shape.h"
#include "platform/physics/world_queries.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace hw;

struct Ray {
  math::Vec3 origin, direction;
};

constexpr float kRayLength = 200.0f;  // metres

// 1,000 static boxes on a 40 x 25 grid (a block of city) and 200 dynamic bodies above them.
struct CityWorld {
  scene::SceneRuntime rt;
  physics::PhysicsWorld* world;
  std::vector<Ray> rays;

  CityWorld() {
    log::setConsoleEnabled(false);
    physics::registerClasses(rt.classes());
    world = &rt.emplaceService<physics::PhysicsWorld>();
    math::Random random(7);
    scene::SceneObject& city = rt.createObject("City");
    for (int i = 0; i < 1000; ++i) {
      scene::SceneObject& o = rt.createObject("Building", &city);
      o.setPosition({static_cast<float>(i % 40) * 6.0f, 0.0f, static_cast<float>(i / 40) * 6.0f});
      o.setLocalScale({3.0f, random.range(2.0f, 12.0f), 3.0f});
      o.addComponent<physics::BoxShape>();
    }
    for (int i = 0; i < 200; ++i) {
      scene::SceneObject& o = rt.createObject("Crate");
      o.setPosition({random.range(0.0f, 234.0f), random.range(15.0f, 30.0f), random.range(0.0f, 144.0f)});
      o.addComponent<physics::PhysicsBody>().setUseGravity(false);
      o.addComponent<physics::SphereShape>();
    }
    for (int i = 0; i < 256; ++i) {
      math::Vec3 origin(random.range(-10.0f, 250.0f), random.range(0.5f, 20.0f), random.range(-10.0f, 160.0f));
      math::Vec3 direction = math::normalizedOrZero(math::Vec3(random.range(-1.0f, 1.0f), random.range(-0.5f, 0.2f), random.range(-1.0f, 1.0f)));
      rays.push_back({origin, direction});
    }
    rt.runFrame(0.02f);
  }
};

int oursLoop(const CityWorld& c) {
  int hits = 0;
  for (const Ray& r : c.rays) {
    physics::HitRecord h = c.world->rayCast(r.origin, r.direction, kRayLength);
    hits += h.hit() ? 1 : 0;
    benchmark::DoNotOptimize(h);
  }
  return hits;
}

// The object a raw Bullet hit names: a collider's own object or a body's.
const scene::SceneObject* objectOfRaw(const btCollisionObject* o) {
  if (!o) return nullptr;
  if (auto* body = dynamic_cast<physics::PhysicsBody*>(static_cast<scene::Component*>(o->getUserPointer()))) return &body->object();
  if (auto* shape = dynamic_cast<physics::CollisionShape*>(static_cast<scene::Component*>(o->getUserPointer()))) return &shape->object();
  return nullptr;
}

// Rays whose first hit is not the same object for the service and for raw Bullet.
int mismatches(CityWorld& c) {
  int differ = 0;
  btDiscreteDynamicsWorld& bw = c.world->bulletWorld();
  for (const Ray& r : c.rays) {
    physics::HitRecord h = c.world->rayCast(r.origin, r.direction, kRayLength);
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    math::Vec3 end = r.origin + r.direction * kRayLength;
    btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    bw.rayTest(from, to, cb);
    differ += (h.hit() ? h.object() : nullptr) != (cb.hasHit() ? objectOfRaw(cb.m_collisionObject) : nullptr) ? 1 : 0;
  }
  return differ;
}

int rawLoop(CityWorld& c) {
  int hits = 0;
  btDiscreteDynamicsWorld& bw = c.world->bulletWorld();
  for (const Ray& r : c.rays) {
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    math::Vec3 end = r.origin + r.direction * kRayLength;
    btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    bw.rayTest(from, to, cb);
    hits += cb.hasHit() ? 1 : 0;
    benchmark::DoNotOptimize(cb);
  }
  return hits;
}

// Wheel rays: short casts straight down onto the block, as a car's four wheels make each step,
// through the bake's tree with Bullet's own box tests, beside the same casts through the world.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o->hasContactResponse() && ClosestRayResultCallback::needsCollision(proxy);
  }
};

std::vector<std::pair<btVector3, btVector3>> wheelRays(const CityWorld& c) {
  std::vector<std::pair<btVector3, btVector3>> out;
  for (const Ray& r : c.rays) {
    const btVector3 from(r.origin.x, 6.5f, r.origin.z);
    out.emplace_back(from, from - btVector3(0.0f, 6.0f, 0.0f));
  }
  return out;
}

void BM_WheelRaysThroughBake(benchmark::State& state) {
  CityWorld c;
  c.world->rayCast({0, 50, 0}, {0, -1, 0}, 100.0f);  // the game's casts keep the bake built
  const auto rays = wheelRays(c);
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& [from, to] : rays) {
      physics::WorldQueries::ContactRayHit hit;
      hits += c.world->queries().nearestContact(from, to, nullptr, hit) ? 1 : 0;
      benchmark::DoNotOptimize(hit);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rays.size()));
  state.counters["hits"] = hits;
}
BENCHMARK(BM_WheelRaysThroughBake)->Unit(benchmark::kMicrosecond);

void BM_WheelRaysRawBullet(benchmark::State& state) {
  CityWorld c;
  const auto rays = wheelRays(c);
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& [from, to] : rays) {
      WheelRay cb(from, to);
      c.world->bulletWorld().rayTest(from, to, cb);
      hits += cb.hasHit() ? 1 : 0;
      benchmark::DoNotOptimize(cb);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rays.size()));
  state.counters["hits"] = hits;
}
BENCHMARK(BM_WheelRaysRawBullet)->Unit(benchmark::kMicrosecond);

// A car's four wheel rays at each point (wheels 1.6 m apart, 2.8 m from front to back), each
// walking the world (0), or after one walk that gathers what lies near all four (1), as a
// vehicle's step casts them.
void BM_WheelRaysPerCar(benchmark::State& state) {
  CityWorld c;
  c.world->rayCast({0, 50, 0}, {0, -1, 0}, 100.0f);  // the game's casts keep the bake built
  const bool gathered = state.range(0) != 0;
  const auto points = wheelRays(c);
  const btVector3 offsets[4] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
  physics::WorldQueries::Nearby nearby;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& [from, to] : points) {
      if (gathered) {
        const btVector3 reach(0.8f, 0.0f, 1.4f), slack(0.01f, 0.01f, 0.01f);
        btVector3 lo = to - reach - slack, hi = from + reach + slack;
        c.world->queries().gatherNearby(lo, hi, nullptr, nearby);
      }
      for (const btVector3& o : offsets) {
        physics::WorldQueries::ContactRayHit hit;
        hits += c.world->queries().nearestContact(from + o, to + o, nullptr, hit, gathered ? &nearby : nullptr) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
      }
      nearby.ready = false;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size() * 4));
  state.counters["hits"] = hits;
}
BENCHMARK(BM_WheelRaysPerCar)->ArgName("gathered")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RayCastService(benchmark::State& state) {
  CityWorld c;
  int hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = oursLoop(c));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.rays.size()));
  state.counters["hits"] = hits;
  state.counters["baked_colliders"] = static_cast<double>(c.world->bakedColliderCount());
  state.counters["rays_differing_from_raw"] = mismatches(c);
}
BENCHMARK(BM_RayCastService)->Unit(benchmark::kMicrosecond);

// The same rays collider by collider: what the bake saves.
void BM_RayCastServiceUnbaked(benchmark::State& state) {
  CityWorld c;
  c.world->setStaticBake(false);
  int hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = oursLoop(c));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.rays.size()));
  state.counters["hits"] = hits;
  state.counters["rays_differing_from_raw"] = mismatches(c);
}
BENCHMARK(BM_RayCastServiceUnbaked)->Unit(benchmark::kMicrosecond);

void BM_RayCastRawBullet(benchmark::State& state) {
  CityWorld c;
  for (auto _ : state) benchmark::DoNotOptimize(rawLoop(c));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.rays.size()));
}
BENCHMARK(BM_RayCastRawBullet)->Unit(benchmark::kMicrosecond);

// Both loops in one run, alternating, on the same world: "ratio" is service time / raw time.
// Arg 1: queries sync moved transforms first (the default); arg 0: synced once, by hand.
void BM_RayCastRatio(benchmark::State& state) {
  CityWorld c;
  c.world->setAutoSyncTransforms(state.range(0) != 0);
  c.world->syncTransforms();
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, raw{};
  int oursHits = 0, rawHits = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    oursHits = oursLoop(c);
    auto t1 = Clock::now();
    rawHits = rawLoop(c);
    auto t2 = Clock::now();
    ours += t1 - t0;
    raw += t2 - t1;
  }
  double n = static_cast<double>(state.iterations() * c.rays.size());
  state.counters["service_ns_per_ray"] = std::chrono::duration<double, std::nano>(ours).count() / n;
  state.counters["raw_ns_per_ray"] = std::chrono::duration<double, std::nano>(raw).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(raw).count();
  state.counters["hits_match"] = oursHits == rawHits ? 1 : 0;
  state.counters["hits"] = oursHits;
}
BENCHMARK(BM_RayCastRatio)->ArgName("autosync")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

class ContactCounter : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "BenchContactCounter";
  void contactEnter(const scene::Contact&) override { ++count; }
  void contactStay(const scene::Contact&) override { ++count; }
  void contactExit(const scene::Contact&) override { ++count; }
  long long count = 0;
};

// 500 boxes in 100 stacks of five falling onto a ground; one in ten listens to its contacts.
// The timed part is the service's step alone: push, Bullet step, pull, contact diff and hooks.
void BM_PhysicsStep500Bodies(benchmark::State& state) {
  log::setConsoleEnabled(false);
  scene::SceneRuntime rt;
  physics::registerClasses(rt.classes());
  physics::PhysicsWorld& world = rt.emplaceService<physics::PhysicsWorld>();
  scene::SceneObject& ground = rt.createObject("Ground");
  ground.setPosition({0, -0.5f, 0});
  ground.setLocalScale({100, 1, 100});
  ground.addComponent<physics::BoxShape>();
  math::Random random(3);
  std::vector<ContactCounter*> counters;
  for (int i = 0; i < 500; ++i) {
    int column = i / 5, level = i % 5;
    scene::SceneObject& o = rt.createObject("Box");
    o.setPosition({static_cast<float>(column % 10) * 3.0f - 15.0f + random.range(-0.1f, 0.1f), 0.6f + 1.2f * static_cast<float>(level) + 2.0f,
                   static_cast<float>(column / 10) * 3.0f - 15.0f});
    o.setEulerAngles({0, random.range(0.0f, 90.0f), 0});
    o.addComponent<physics::PhysicsBody>();
    o.addComponent<physics::BoxShape>();
    if (i % 10 == 0) counters.push_back(&o.addComponent<ContactCounter>());
  }
  rt.runFrame(0.02f);  // start hooks and the first step
  int stepsDone = 0;
  for (auto _ : state) {
    world.physicsStep(rt, 0.02f);
    ++stepsDone;
  }
  long long events = 0;
  for (auto* c : counters) events += c->count;
  int awake = 0;
  for (int i = 0; i < world.bulletWorld().getNumCollisionObjects(); ++i)
    awake += world.bulletWorld().getCollisionObjectArray()[i]->isActive() ? 1 : 0;
  state.counters["objects_active_at_end"] = awake;
  state.counters["contact_events_per_step"] = stepsDone ? static_cast<double>(events) / stepsDone : 0.0;
  state.counters["manifolds_at_end"] = world.bulletWorld().getDispatcher()->getNumManifolds();
}
// 150 steps: three seconds of falling, landing and settling, timed per step.
BENCHMARK(BM_PhysicsStep500Bodies)->Iterations(150)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// The same pile in a bare Bullet world with the same settings: the floor under the service's cost.
void BM_RawBulletStep500Bodies(benchmark::State& state) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.getSolverInfo().m_numIterations = 6;
  world.setForceUpdateAllAabbs(false);
  btBoxShape groundShape(btVector3(50, 0.5f, 50));
  btCollisionObject ground;
  ground.setCollisionShape(&groundShape);
  ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
  ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
  btVector3 inertia;
  boxShape.calculateLocalInertia(1.0f, inertia);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  math::Random random(3);
  for (int i = 0; i < 500; ++i) {
    int column = i / 5, level = i % 5;
    math::Vec3 p(static_cast<float>(column % 10) * 3.0f - 15.0f + random.range(-0.1f, 0.1f), 0.6f + 1.2f * static_cast<float>(level) + 2.0f,
                 static_cast<float>(column / 10) * 3.0f - 15.0f);
    math::Quat q = math::fromEuler({0, random.range(0.0f, 90.0f), 0});
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
  }
  world.stepSimulation(0.02f, 0);
  for (auto _ : state) world.stepSimulation(0.02f, 0);
  for (auto& b : bodies) world.removeRigidBody(b.get());
  world.removeCollisionObject(&ground);
}
BENCHMARK(BM_RawBulletStep500Bodies)->Iterations(150)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// A hundred capsules (ragdoll bones) lying on a box (the ground), the narrow phase of one step:
// through the direct capsule-box contact (1) or Bullet's general convex test (0).
void BM_CapsulesOnABox(benchmark::State& state) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  physics::CapsuleContacts contacts;
  if (state.range(0)) contacts.registerWith(dispatcher);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btBoxShape ground(btVector3(40.0f, 0.5f, 40.0f));
  btCollisionObject groundObject;
  groundObject.setCollisionShape(&ground);
  groundObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
  world.addCollisionObject(&groundObject);
  btCapsuleShape bone(0.08f, 0.5f);
  std::vector<std::unique_ptr<btCollisionObject>> bones;
  math::Random random(5);
  for (int i = 0; i < 100; ++i) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(&bone);
    const btQuaternion lying(btVector3(0, 1, 0), random.range(0.0f, 6.28f));
    o->setWorldTransform(btTransform(lying * btQuaternion(btVector3(0, 0, 1), 1.5708f),
                                     btVector3(random.range(-30.0f, 30.0f), 0.075f, random.range(-30.0f, 30.0f))));
    world.addCollisionObject(o.get());
    bones.push_back(std::move(o));
  }
  for (auto _ : state) world.performDiscreteCollisionDetection();
  int points = 0;
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    points += dispatcher.getManifoldByIndexInternal(m)->getNumContacts();
  state.counters["contacts"] = points;
}
BENCHMARK(BM_CapsulesOnABox)->ArgName("direct")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
