#pragma once
// Conversions between our glm types and Bullet's. Both use the same component math, so a
// rotation turns a vector the same way on either side.

#include "platform/math/math.h"

#include <btBulletDynamicsCommon.h>

namespace hw::physics {

inline btVector3 toBt(const math::Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion toBt(const math::Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline math::Vec3 fromBt(const btVector3& v) { return math::Vec3(v.x(), v.y(), v.z()); }
inline math::Quat fromBt(const btQuaternion& q) { return math::Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const math::Vec3& p, const math::Quat& q) { return btTransform(toBt(q), toBt(p)); }

}  // namespace hw::physics
