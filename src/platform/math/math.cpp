/*
 * Implements the rotation, angle and stepping helpers on top of glm. Angles cross the interface in
 * degrees and are converted to radians for the trigonometry. Inputs with no direction get a
 * defined result instead of a division by zero, and cosines are clamped before the inverse
 * functions so rounding cannot produce NaN.
 */
#include "platform/math/math.h"

#include <cmath>

namespace hw::math {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which must become 0. An ordinary
  // case: -90 gives 270.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

Quat lerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  // q and -q are the same rotation; flipping the sign picks the shorter arc.
  Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
  Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
  float len = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
  return len > 1e-12f ? Quat(r.w / len, r.x / len, r.y / len, r.z / len) : kIdentity;
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

Quat fromEuler(const Vec3& d) {
  Quat qx = glm::angleAxis(d.x * kDegToRad, kRight);
  Quat qy = glm::angleAxis(d.y * kDegToRad, kUp);
  Quat qz = glm::angleAxis(d.z * kDegToRad, kForward);
  // The rightmost factor acts first, hence Z, then X, then Y.
  return qy * qx * qz;
}

Vec3 toEuler(const Quat& q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row]. For R = Ry*Rx*Rz, row 1 col 2 is -sin(x).
  float m12 = m[2][1];
  float sx = -m12;
  sx = sx > 1.0f ? 1.0f : (sx < -1.0f ? -1.0f : sx);
  float x = std::asin(sx);
  float y, z;
  // Within about 0.8 degrees of straight up or down, y and z turn about nearly the same axis. For
  // example (90, 30, 10) comes back as (90, 20, 0).
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);  // m02, m22
    z = std::atan2(m[0][1], m[1][1]);  // m10, m11
  } else {
    // Gimbal lock: fold all of the turn about the vertical into y.
    z = 0.0f;
    y = std::atan2(-m[0][2], m[0][0]);  // -m20, m00
  }
  return {wrap360(x * kRadToDeg), wrap360(y * kRadToDeg), wrap360(z * kRadToDeg)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = normalizedOrZero(forward);
  if (f == Vec3(0.0f)) return kIdentity;
  // This operand order gives +X for up +Y and forward +Z; swapping it would mirror the basis.
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along `up`: pick any right that is perpendicular.
    r = glm::cross(std::fabs(f.z) < 0.9f ? kForward : kRight, f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  Vec3 d = target - current;
  float l = glm::length(d);
  // The second test avoids dividing by a zero length when maxDelta is negative.
  if (l <= maxDelta || l < 1e-9f) return target;
  return current + d / l * maxDelta;
}

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float angle(const Quat& a, const Quat& b) {
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  // The dot product is the cosine of half the turn, hence the doubling; its absolute value takes
  // the shorter way round.
  return glm::degrees(2.0f * std::acos(std::min(d, 1.0f)));
}

Quat rotateTowards(const Quat& current, const Quat& target, float maxDegrees) {
  const float full = angle(current, target);
  if (full <= maxDegrees || full < 1e-4f) return glm::normalize(target);
  // A 90 degree turn limited to 30 blends by one third.
  return slerp(current, target, maxDegrees / full);
}

float angle(const Vec3& a, const Vec3& b) {
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-9f || lb < 1e-9f) return 0.0f;
  float c = glm::dot(a, b) / (la * lb);
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  return std::acos(c) * kRadToDeg;
}

Quat angleAxis(float degrees, const Vec3& axis) {
  Vec3 n = normalizedOrZero(axis);
  if (n == Vec3(0.0f)) return kIdentity;
  return glm::angleAxis(degrees * kDegToRad, n);
}

}  // namespace hw::math
