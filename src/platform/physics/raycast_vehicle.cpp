#include "platform/physics/raycast_vehicle.h"

#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_queries.h"
#include "platform/scene/scene_runtime.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

namespace hw::physics {

namespace {

// Wheel rays: the nearest solid object that is not the chassis, through the baked static tree
// first. Static colliders are plain collision objects, not rigid bodies, so Bullet's own
// raycaster would miss the ground.
class WheelRays : public btVehicleRaycaster {
 public:
  WheelRays(const PhysicsWorld& world, const btCollisionObject* chassis) : world_(world), chassis_(chassis) {}

  // The colliders near this step's wheel rays, one walk of the broadphase for all of them.
  void gather(const btRaycastVehicle& vehicle) {
    const btTransform& chassis = vehicle.getChassisWorldTransform();
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (int i = 0; i < vehicle.getNumWheels(); ++i) {
      const btWheelInfo& w = vehicle.getWheelInfo(i);
      const btVector3 from = chassis(w.m_chassisConnectionPointCS);
      const btVector3 to =
          from + (chassis.getBasis() * w.m_wheelDirectionCS) * (w.getSuspensionRestLength() + w.m_wheelsRadius);
      lo.setMin(from);
      lo.setMin(to);
      hi.setMax(from);
      hi.setMax(to);
    }
    // A little room: a ray worked out in other arithmetic than this still falls inside.
    const btVector3 slack(kGatherSlack, kGatherSlack, kGatherSlack);
    world_.queries().gatherNearby(lo - slack, hi + slack, chassis_, nearby_);
  }
  void forget() { nearby_.ready = false; }

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    WorldQueries::ContactRayHit hit;
    if (!world_.queries().nearestContact(from, to, chassis_, hit, &nearby_)) return nullptr;
    result.m_hitPointInWorld = hit.point;
    result.m_hitNormalInWorld = hit.normal.normalized();
    result.m_distFraction = hit.fraction;
    return const_cast<btCollisionObject*>(hit.object);
  }

 private:
  static constexpr float kGatherSlack = 0.01f;  // metres
  const PhysicsWorld& world_;
  const btCollisionObject* chassis_;
  WorldQueries::Nearby nearby_;
};

}  // namespace

RaycastVehicle::RaycastVehicle() = default;
RaycastVehicle::~RaycastVehicle() { drop(); }

void RaycastVehicle::describe(scene::ClassBuilder<RaycastVehicle>& c) {
  c.field("wheels", &RaycastVehicle::wheels)
      .field("steeredWheels", &RaycastVehicle::steeredWheels)
      .field("wheelRadius", &RaycastVehicle::wheelRadius)
      .field("suspensionRestLength", &RaycastVehicle::suspensionRestLength)
      .field("suspensionStiffness", &RaycastVehicle::suspensionStiffness)
      .field("dampingCompression", &RaycastVehicle::dampingCompression)
      .field("dampingRelaxation", &RaycastVehicle::dampingRelaxation)
      .field("frictionSlip", &RaycastVehicle::frictionSlip)
      .field("rollInfluence", &RaycastVehicle::rollInfluence)
      .field("maxSuspensionForce", &RaycastVehicle::maxSuspensionForce)
      .field("rollingBrake", &RaycastVehicle::rollingBrake);
}

void RaycastVehicle::start() {
  world_ = runtime().service<PhysicsWorld>();
  body_ = object().component<PhysicsBody>();
  if (!body_) log::error("RaycastVehicle on '{}': no PhysicsBody on the object to drive", object().path());
  if (wheels.empty()) log::error("RaycastVehicle on '{}': no wheels", object().path());
}

// The chassis is found again whenever it may have changed: the world rebuilds a body's Bullet
// object when its settings or colliders change.
btRigidBody* RaycastVehicle::findChassis() {
  if (!world_ || !body_ || !body_->inWorld() || body_->isKinematic()) return nullptr;
  btCollisionObjectArray& all = world_->bulletWorld().getCollisionObjectArray();
  if (chassis_ && chassisIndex_ >= 0 && chassisIndex_ < all.size() && all[chassisIndex_] == chassis_ &&
      chassis_->getUserPointer() == body_)
    return chassis_;
  for (int i = 0; i < all.size(); ++i) {
    if (all[i]->getUserPointer() != body_) continue;
    if (btRigidBody* rb = btRigidBody::upcast(all[i])) {
      chassisIndex_ = i;
      return rb;
    }
  }
  return nullptr;
}

void RaycastVehicle::build(btRigidBody& chassis) {
  chassis_ = &chassis;
  raycaster_ = std::make_unique<WheelRays>(*world_, &chassis);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = suspensionStiffness;
  tuning.m_suspensionCompression = dampingCompression;
  tuning.m_suspensionDamping = dampingRelaxation;
  tuning.m_frictionSlip = frictionSlip;
  tuning.m_maxSuspensionForce = maxSuspensionForce;
  vehicle_ = std::make_unique<btRaycastVehicle>(tuning, &chassis, raycaster_.get());
  vehicle_->setCoordinateSystem(0, 1, 2);
  // The chassis's Bullet frame may sit off the object (compound centre); wheels are given in object space.
  const btTransform objectToChassis =
      chassis.getWorldTransform().inverse() * btTransform(btQuaternion(object().rotation().x, object().rotation().y,
                                                                       object().rotation().z, object().rotation().w),
                                                          toBt(object().position()));
  for (size_t i = 0; i < wheels.size(); ++i) {
    btWheelInfo& w = vehicle_->addWheel(objectToChassis * toBt(wheels[i]), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                        suspensionRestLength, wheelRadius, tuning, static_cast<int>(i) < steeredWheels);
    w.m_wheelsDampingRelaxation = dampingRelaxation;
    w.m_wheelsDampingCompression = dampingCompression;
    w.m_rollInfluence = rollInfluence;
  }
  chassis.setActivationState(DISABLE_DEACTIVATION);
}

// The chassis keeps DISABLE_DEACTIVATION: it may already be gone, and a parked car left awake costs little.
void RaycastVehicle::drop() {
  vehicle_.reset();
  raycaster_.reset();
  chassis_ = nullptr;
  chassisIndex_ = -1;
}

void RaycastVehicle::physicsStep() {
  btRigidBody* chassis = findChassis();
  if (chassis != chassis_ || !vehicle_) {
    vehicle_.reset();
    raycaster_.reset();
    chassis_ = nullptr;
    if (!chassis || wheels.empty()) return;
    build(*chassis);
  }
  // Bullet's brake is the most rolling-friction impulse a wheel may take in a step; it is given
  // here as a deceleration, so one setting suits a bike and a lorry alike.
  const float decel = engineForce_ == 0.0f ? std::max(brake_, rollingBrake) : brake_;
  const int n = vehicle_->getNumWheels();
  const float impulse = decel * body_->mass() * deltaTime() / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    vehicle_->applyEngineForce(engineForce_, i);
    vehicle_->setBrake(impulse, i);
    vehicle_->setSteeringValue(i < steeredWheels ? glm::radians(steering_) : 0.0f, i);
  }
  auto* rays = static_cast<WheelRays*>(raycaster_.get());
  rays->gather(*vehicle_);
  vehicle_->updateVehicle(deltaTime());
  rays->forget();
}

float RaycastVehicle::forwardSpeed() const {
  if (!body_) return 0.0f;
  return glm::dot(body_->velocity(), object().forward());
}

int RaycastVehicle::wheelsOnGround() const {
  if (!vehicle_) return 0;
  int n = 0;
  for (int i = 0; i < vehicle_->getNumWheels(); ++i)
    if (vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
  return n;
}

void RaycastVehicle::onDisabled() { drop(); }
void RaycastVehicle::onDestroyed() { drop(); }

}  // namespace hw::physics
