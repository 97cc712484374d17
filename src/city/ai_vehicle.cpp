#include "city/ai_vehicle.h"

#include "platform/scene/class_builder.h"

#include "city/traffic_lanes.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_runtime.h"
#include "common/game_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace hw::city {

namespace {

// What a driver keeps its distance from: cars, police cars, bikes, parked cars.
constexpr std::array<std::string_view, 7> kVehicleTags = {"MovingVehicle", "policeai",          "yellow", "red",
                                                          "black",         "StationaryVehicle", "Vehicle"};
bool isVehicle(std::string_view tag) {
  return std::find(kVehicleTags.begin(), kVehicleTags.end(), tag) != kVehicleTags.end();
}

}  // namespace

void AIVehicle::describe(scene::ClassBuilder<AIVehicle>& c) {
  c.field("forwardSpeed", &AIVehicle::forwardSpeed)
      .field("pull", &AIVehicle::pull)
      .field("lanes", &AIVehicle::lanes)
      .field("cruiseSpeed", &AIVehicle::cruiseSpeed)
      .field("acceleration", &AIVehicle::acceleration)
      .field("lookAhead", &AIVehicle::lookAhead)
      .field("maxSteer", &AIVehicle::maxSteer)
      .field("followDistance", &AIVehicle::followDistance)
      .field("minGap", &AIVehicle::minGap)
      .field("frontOffset", &AIVehicle::frontOffset)
      .field("senseHeight", &AIVehicle::senseHeight)
      .field("lane", &AIVehicle::lane)
      .field("straightOn", &AIVehicle::straightOn);
}

void AIVehicle::start() {
  lanes_ = lanes ? lanes.get() : runtime().findComponent<TrafficLanes>();
  world_ = runtime().service<physics::PhysicsWorld>();
  if (!lanes_ || lanes_->graph().empty()) return;
  const int count = static_cast<int>(lanes_->graph().lanes().size());
  const math::Vec3 heading = object().forward();
  if (lane < 0 || lane >= count) lane = lanes_->graph().nearestLane(object().position(), nullptr, &heading);
  pickNext();
}

void AIVehicle::pickNext() {
  const auto& all = lanes_->graph().lanes();
  const Lane& l = all[static_cast<size_t>(lane)];
  if (l.next.empty()) {
    next_ = -1;
    return;
  }
  if (!straightOn) {
    next_ = l.next[static_cast<size_t>(runtime().random().range(0, static_cast<int>(l.next.size())))];
    return;
  }
  const math::Vec3 dir = (l.to - l.from) / l.length();
  float best = -2.0f;
  for (int n : l.next) {
    const Lane& m = all[static_cast<size_t>(n)];
    const float d = glm::dot(dir, (m.to - m.from) / m.length());
    if (d > best) {
      best = d;
      next_ = n;
    }
  }
}

void AIVehicle::frameStep() {
  if (bool& blast = common::GameRun::of(runtime()).blast) {  // read and cleared, nothing sets it; the first driver to see it says so
    log::info("{}", object().name());
    blast = false;
  }
  if (pull) {  // the rope holds it: it stands, and asks again once nobody holds it
    pull = false;
    forwardSpeed = 0.0f;
    return;
  }
  if (!lanes_ || lane < 0) return;
  const LaneGraph& g = lanes_->graph();
  const math::Vec3 p = object().position();

  const Lane* l = &g.lanes()[static_cast<size_t>(lane)];
  const math::Vec3 dir = (l->to - l->from) / l->length();
  float along = glm::dot(p - l->from, dir);
  if (along >= l->length() - 1.0f && next_ >= 0) {  // into the next lane at the lane's end
    lane = next_;
    pickNext();
    l = &g.lanes()[static_cast<size_t>(lane)];
    along = glm::dot(p - l->from, (l->to - l->from) / l->length());
  }

  // Steer at a point ahead on the lane, running on into the next one near the end.
  const float ahead = along + lookAhead;
  const math::Vec3 target =
      ahead <= l->length() || next_ < 0 ? g.pointOn(lane, ahead) : g.pointOn(next_, ahead - l->length());
  math::Vec3 local = object().inverseTransformDirection(target - p);
  steer = std::clamp(glm::degrees(std::atan2(local.x, std::max(local.z, 0.1f))), -maxSteer, maxSteer);

  allowed_ = std::min({cruiseSpeed, lightLimit(along), followLimit()});
  if (allowed_ > forwardSpeed)
    forwardSpeed = std::min(allowed_, forwardSpeed + acceleration * deltaTime());
  else
    forwardSpeed = allowed_;
}

// Slows to stop at the stop line while the light is not green; a car already at the line on amber goes on.
float AIVehicle::lightLimit(float along) const {
  const Lane& l = lanes_->graph().lanes()[static_cast<size_t>(lane)];
  if (l.crossing < 0) return cruiseSpeed;
  const LightColour c = lanes_->light(l.crossing, l.axis);
  if (c == LightColour::Green) return cruiseSpeed;
  const float toLine = l.length() - lanes_->graph().stopLine - along - frontOffset;
  if (toLine < -0.5f) return cruiseSpeed;  // past the line: clear the crossing
  if (c == LightColour::Amber && toLine < 2.0f) return cruiseSpeed;
  return std::max(0.0f, toLine) * 0.8f;
}

float AIVehicle::followLimit() {
  gap_ = std::numeric_limits<float>::infinity();
  if (!world_) return cruiseSpeed;
  const math::Vec3 origin = object().position() + object().up() * senseHeight + object().forward() * frontOffset;
  const physics::HitRecord h = world_->rayCast(origin, object().forward(), followDistance);
  const scene::SceneObject* other = h.object();
  if (!other || other == &object() || !isVehicle(other->tag())) return cruiseSpeed;
  gap_ = h.distance;
  return std::max(0.0f, gap_ - minGap);
}

}  // namespace hw::city
