/*
 * Keeps one agent's destination and path state and answers questions about it in two modes. While
 * crowd_ is 0 or more, the navigation service plans and moves, and these methods pass it requests
 * and read back what it left in the shared fields. Otherwise frameStep() walks the object straight
 * at destination_. A crowd agent needs service_ set, since the calls guarded by inCrowd() use the
 * pointer unchecked.
 */
#include "platform/nav/nav_agent.h"

#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/nav/nav_mesh_service.h"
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
  // The request carries only the agent, so the new point is stored first and the old one put back
  // on refusal, with the path flags left as they were. A stopped agent skips the request, which
  // setStopped(false) makes later.
  const math::Vec3 before = destination_;
  destination_ = point;
  if (inCrowd() && !stopped_ && !service_->requestTarget(*this)) {
    if (firstFailure())
      log::warn("NavAgent on '{}': no walkable area of its mask near {:.2f}, {:.2f}, {:.2f}; destination ignored{}",
                object().path(), point.x, point.y, point.z, kQuietNote);
    destination_ = before;
    return false;
  }
  hasPath_ = true;
  pathPending_ = true;
  arrived_ = false;
  return true;
}

void NavAgent::resetPath() {
  hasPath_ = false;
  pathPending_ = false;
  arrived_ = false;
  velocity_ = math::Vec3(0.0f);
  if (inCrowd()) service_->dropTarget(*this);
}

void NavAgent::setStopped(bool stopped) {
  if (stopped == stopped_) return;
  stopped_ = stopped;
  if (!inCrowd()) return;
  if (stopped) {
    // hasPath_ stays set, which lets a later setStopped(false) ask for the same target again.
    service_->dropTarget(*this);
  } else if (hasPath_ && !arrived_) {
    service_->requestTarget(*this);
  }
}

void NavAgent::warp(const math::Vec3& position) {
  if (!finite(position)) return;
  object().setPosition(position);
  resetPath();
  if (inCrowd()) service_->refreshParams(*this);  // re-enters its crowd at the new place
}

bool NavAgent::isOnNavMesh() const {
  if (!inCrowd()) return false;
  return service_->onMesh(*this);
}

void NavAgent::refresh() {
  if (inCrowd()) service_->refreshParams(*this);
}

float NavAgent::remainingDistance() const {
  if (!hasPath_) return 0.0f;
  if (!inCrowd()) return math::distance(object().position(), destination_);
  if (arrived_) return math::distance(object().position(), arrivedEnd_);
  if (pathPending_) return math::distance(object().position(), destination_);
  // The path's length is worked out once and kept until remainingKnown_ is cleared.
  if (!remainingKnown_) {
    remaining_ = service_->remainingOf(*this);
    remainingKnown_ = true;
  }
  return remaining_;
}

bool NavAgent::remainingExceeds(float d) const {
  // With a lower bound of 12 m, a question about 5 m is answered here; with a bound of 4 m, or the
  // unset -1, the full length is needed.
  if (hasPath_ && inCrowd() && !arrived_ && !pathPending_ && !remainingKnown_ && remainingAtLeast_ > d) return true;
  return remainingDistance() > d;
}

math::Vec3 NavAgent::desiredVelocity() const {
  // hasPath() is also false while a path is pending, so the agent stands until it is planned.
  if (!isActiveAndEnabled() || !hasPath() || stopped_) return math::Vec3(0.0f);
  if (inCrowd()) return arrived_ ? math::Vec3(0.0f) : velocity_;
  const math::Vec3 toEnd = destination_ - object().position();
  const float left = glm::length(toEnd);
  if (left <= stoppingDistance + kArrivalSlack) return math::Vec3(0.0f);
  return toEnd / left * std::max(0.0f, speed);
}

bool NavAgent::arrived() const {
  if (inCrowd()) return hasPath() && arrived_;
  return hasPath() && remainingDistance() <= stoppingDistance + kArrivalSlack;
}

void NavAgent::onEnabled() {
  service_ = runtime().service<NavMeshService>();
  if (service_) service_->attach(*this);
}

void NavAgent::onDisabled() {
  if (service_) service_->detach(*this);
}

void NavAgent::onDestroyed() {
  if (service_) service_->detach(*this);
  service_ = nullptr;
}

void NavAgent::faceAlong(const math::Vec3& velocity, float dt) {
  const math::Vec3 flat(velocity.x, 0.0f, velocity.z);
  if (glm::length(flat) <= 1e-3f) return;
  const math::Quat target = math::lookRotation(flat);
  const math::Quat now = object().rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value.
  if (std::fabs(glm::dot(now, target)) > 0.9999999f) return;  // facing its way already
  object().setRotation(math::rotateTowards(now, target, std::max(0.0f, angularSpeed) * dt));
}

void NavAgent::frameStep() {
  if (inCrowd()) return;  // the navigation service moved it before the frame steps
  // Must be cleared before desiredVelocity(), which gives zero while the path is pending.
  pathPending_ = false;   // a straight line is planned at once
  const math::Vec3 velocity = desiredVelocity();
  if (velocity == math::Vec3(0.0f)) return;
  if (updateRotation) faceAlong(velocity, deltaTime());
  if (!updatePosition) return;
  // Never past the stopping point, so the agent halts at exactly stoppingDistance.
  const float step = std::min(glm::length(velocity) * deltaTime(), remainingDistance() - stoppingDistance);
  // At 3.5 m/s over 0.1 s a full step is 0.35 m; with 5.2 m left and stoppingDistance 5 it is cut
  // to 0.2 m.
  if (step > 0.0f) object().setPosition(object().position() + math::normalizedOrZero(velocity) * step);
}

void NavAgent::describe(scene::ClassBuilder<NavAgent>& c) {
  c.field("speed", &NavAgent::speed)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("updatePosition", &NavAgent::updatePosition)
      .field("updateRotation", &NavAgent::updateRotation)
      .field("acceleration", &NavAgent::acceleration)
      .field("radius", &NavAgent::radius)
      .field("height", &NavAgent::height)
      .field("areaMask", &NavAgent::areaMask)
      .operation("resetPath", &NavAgent::resetPath);
}

}  // namespace hw::nav
