#include "platform/nav/nav_agent.h"

#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <cmath>

namespace hw::nav {

namespace {
bool finite(const math::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

bool NavAgent::setDestination(const math::Vec3& point) {
  if (!isActiveAndEnabled()) {
    log::warn("NavAgent on '{}': setDestination while the agent is off or inactive; ignored", object().path());
    return false;
  }
  if (!finite(point)) {
    log::warn("NavAgent on '{}': setDestination to a point that is not finite; ignored", object().path());
    return false;
  }
  destination_ = point;
  hasPath_ = true;
  pathPending_ = true;
  return true;
}

void NavAgent::resetPath() {
  hasPath_ = false;
  pathPending_ = false;
}

void NavAgent::warp(const math::Vec3& position) {
  if (!finite(position)) return;
  object().setPosition(position);
  resetPath();
}

float NavAgent::remainingDistance() const {
  if (!hasPath_) return 0.0f;
  return math::distance(object().position(), destination_);
}

math::Vec3 NavAgent::desiredVelocity() const {
  if (!isActiveAndEnabled() || !hasPath() || stopped_) return math::Vec3(0.0f);
  const math::Vec3 toEnd = destination_ - object().position();
  const float left = glm::length(toEnd);
  if (left <= stoppingDistance + kArrivalSlack) return math::Vec3(0.0f);
  return toEnd / left * std::max(0.0f, speed);
}

void NavAgent::frameStep() {
  pathPending_ = false;  // a straight line is planned at once
  const math::Vec3 velocity = desiredVelocity();
  if (velocity == math::Vec3(0.0f)) return;
  if (updateRotation) {
    math::Vec3 flat(velocity.x, 0.0f, velocity.z);
    if (glm::length(flat) > 1e-6f) {
      const math::Quat target = math::lookRotation(flat);
      const math::Quat now = object().rotation();
      const float dot = std::min(1.0f, std::fabs(glm::dot(now, target)));
      const float angle = glm::degrees(2.0f * std::acos(dot));
      const float turn = std::max(0.0f, angularSpeed) * deltaTime();
      object().setRotation(angle <= turn || angle < 1e-4f ? target : math::slerp(now, target, turn / angle));
    }
  }
  if (!updatePosition) return;
  // Never past the stopping point, so the agent halts at exactly stoppingDistance.
  const float step = std::min(glm::length(velocity) * deltaTime(), remainingDistance() - stoppingDistance);
  if (step > 0.0f) object().setPosition(object().position() + math::normalizedOrZero(velocity) * step);
}

void NavAgent::describe(scene::ClassBuilder<NavAgent>& c) {
  c.field("speed", &NavAgent::speed)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("updatePosition", &NavAgent::updatePosition)
      .field("updateRotation", &NavAgent::updateRotation)
      .operation("resetPath", &NavAgent::resetPath);
}

}  // namespace hw::nav
