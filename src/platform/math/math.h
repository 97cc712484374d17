#pragma once
// Vectors and rotations in the world's conventions: left-handed, +Y up, +Z forward, +X right.
// Euler angles are degrees applied about Z, then X, then Y.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hw::math {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

inline float clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

/// a + (b - a) * t with t clamped to 0..1.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }

/// Normalised component-wise blend of two rotations (t clamped), taking the short way round.
Quat lerp(const Quat& a, const Quat& b, float t);
/// Spherical blend (t clamped).
Quat slerp(const Quat& a, const Quat& b, float t);

/// Rotation from Euler degrees (x, y, z): about Z, then X, then Y.
Quat fromEuler(const Vec3& degrees);
/// Euler degrees of a rotation, each in [0, 360).
Vec3 toEuler(const Quat& q);

/// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
/// A zero direction gives the identity.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
/// Angle in degrees of the turn from `a` to `b` (0 ... 180).
float angle(const Quat& a, const Quat& b);
/// Turns `current` toward `target` by at most `maxDegrees`, never past it.
Quat rotateTowards(const Quat& current, const Quat& target, float maxDegrees);

inline float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float length(const Vec3& v) { return glm::length(v); }
inline Vec3 normalizedOrZero(const Vec3& v) {
  float l = glm::length(v);
  return l > 1e-6f ? v / l : Vec3(0.0f);
}

/// Angle in degrees between two directions.
float angle(const Vec3& a, const Vec3& b);

/// Rotation of `degrees` about `axis` (need not be normalised).
Quat angleAxis(float degrees, const Vec3& axis);

}  // namespace hw::math
