#include "platform/math/math.h"

#include <gtest/gtest.h>

namespace hw::math {
namespace {

void expectVec(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(MathConventions, PositiveTurnsFollowTheLeftHandedWorld) {
  expectVec(fromEuler({0, 90, 0}) * kForward, kRight);               // +Y turns +Z towards +X
  expectVec(fromEuler({90, 0, 0}) * kForward, {0, -1, 0});           // +X pitches forward down
  expectVec(fromEuler({0, 0, 90}) * kRight, kUp);                    // +Z rolls +X towards +Y
  // Z first, then X, then Y.
  Quat q = fromEuler({30, 40, 50});
  Quat manual = angleAxis(40, kUp) * angleAxis(30, kRight) * angleAxis(50, kForward);
  EXPECT_NEAR(std::abs(glm::dot(q, manual)), 1.0f, 1e-6f);
}

TEST(MathConventions, EulerAnglesRoundTripInZeroTo360) {
  for (Vec3 e : {Vec3(10, 20, 30), Vec3(350, 180, 5), Vec3(0, 270, 0), Vec3(80, 10, 300)}) {
    Quat q = fromEuler(e);
    Vec3 back = toEuler(q);
    EXPECT_NEAR(std::abs(glm::dot(fromEuler(back), q)), 1.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
  expectVec(toEuler(fromEuler({10, 20, 30})), {10, 20, 30});
}

TEST(MathConventions, LerpClampsAndLookRotationFacesTheDirection) {
  EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 2.0f), 10.0f);
  EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, -1.0f), 0.0f);
  expectVec(lerp(Vec3(0), Vec3(2, 4, 6), 0.5f), {1, 2, 3});
  Quat q = lookRotation({1, 0, 1});
  expectVec(q * kForward, glm::normalize(Vec3(1, 0, 1)));
  expectVec(q * kUp, kUp);
  expectVec(lookRotation({0, 0, 0}) * kForward, kForward);
  expectVec(lookRotation({0, 1, 0}) * kForward, kUp);  // straight up still gives a rotation
}

TEST(MathConventions, RotateTowardsStepsByTheAngleAndNeverPastTheTarget) {
  const Quat target = fromEuler({0, 90, 0});
  EXPECT_NEAR(angle(kIdentity, target), 90.0f, 1e-3f);
  EXPECT_NEAR(angle(target, -target), 0.0f, 1e-3f);  // the same rotation either sign
  Quat q = kIdentity;
  for (int i = 1; i <= 3; ++i) {
    q = rotateTowards(q, target, 25.0f);
    EXPECT_NEAR(angle(kIdentity, q), 25.0f * static_cast<float>(i), 1e-2f) << "step " << i;
  }
  q = rotateTowards(q, target, 25.0f);  // 15 left: it lands on the target
  EXPECT_NEAR(angle(q, target), 0.0f, 1e-3f);
  expectVec(q * kForward, target * kForward);
  // The short way round: from 350 degrees to 10 is 20, not 340.
  EXPECT_NEAR(angle(rotateTowards(fromEuler({0, 350, 0}), fromEuler({0, 10, 0}), 5.0f), fromEuler({0, 355, 0})), 0.0f,
              1e-2f);
}

}  // namespace
}  // namespace hw::math
