// The effects the rope plays where things happen, on the play scene's goat: a flash where the
// rope catches a person, dust where it stops a car, and neither changes the game's course.
#include "rope/ropethrowscript.h"

#include "platform/graphics/line_shape.h"
#include "platform/graphics/particle_burst.h"
#include "platform/input/key_codes.h"
#include "player/camera_behaviour.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::rope {
namespace {

using scene::SceneObject;

constexpr float kEffectFrame = 1.0f / 60.0f;

class RopeEffects : public testing::WorldFixture {
 protected:
  RopeEffects() {
    goat({"RatingPrompt"}, nlohmann::json::array({{{"name", "Controls"}, {"active", false}}}));
    rig_.rb->setKinematic(true);
    rope = rig_.goat->component<ropethrowscript>();
    rig_.camera->setEnabled(false);  // targets are placed along the camera's view
    frame();
  }
  graphics::ParticleBurst& effect(const std::string& name) {
    SceneObject* o = rt().findByName("Player/Effects/" + name);
    EXPECT_NE(o, nullptr) << "the play scene's goat has no effect " << name;
    return *o->component<graphics::ParticleBurst>();
  }
  /// Holds K until the pull catches (at most ten seconds); the frames it took.
  int ropeAndCatch() {
    hold(input::kK);
    const int n = playUntil([&] { return rope->cancelpull; }, 600, kEffectFrame);
    release(input::kK);
    return n;
  }
  /// The mean position of a burst's live particles.
  static math::Vec3 centreOf(const graphics::ParticleBurst& b) {
    math::Vec3 sum(0.0f);
    for (const auto& p : b.particles()) sum += p.position;
    return sum / static_cast<float>(std::max<size_t>(b.particles().size(), 1));
  }

  ropethrowscript* rope = nullptr;
};

TEST_F(RopeEffects, TheRopesCatchOfAPersonFlashesAtTheirChestAndRaisesNoDust) {
  ASSERT_NE(rope->hitFlash.get(), nullptr) << "the scene gives the rope its flash";
  SceneObject& person = pedestrianInSight("3", 14.0f);
  frame();
  EXPECT_FALSE(effect("HitFlash").playing());
  ASSERT_LT(ropeAndCatch(), 600);
  const graphics::ParticleBurst& flash = effect("HitFlash");
  ASSERT_TRUE(flash.playing());
  EXPECT_EQ(static_cast<int>(flash.particles().size()), flash.count);  // one burst, not one a frame
  // Thrown from a metre above the feet of the one caught, where the catch found them.
  EXPECT_LT(glm::distance(centreOf(flash), person.position() + math::Vec3(0.0f, 1.0f, 0.0f)), 1.5f);
  EXPECT_FALSE(effect("Dust").playing());
  // A flash is short: it is gone within its lifetime.
  frames(static_cast<int>(flash.lifetime / kEffectFrame) + 2, kEffectFrame);
  EXPECT_FALSE(effect("HitFlash").playing());
}

TEST_F(RopeEffects, StoppingACarWithTheRopeRaisesDustAtItsWheelsAndNoFlash) {
  SceneObject& car = carInSight("StationaryVehicle", 18.0f);
  frame();
  ASSERT_LT(ropeAndCatch(), 600);
  const graphics::ParticleBurst& dust = effect("Dust");
  ASSERT_TRUE(dust.playing());
  const math::Vec3 c = centreOf(dust);
  EXPECT_LT(glm::distance(math::Vec2(c.x, c.z), math::Vec2(car.position().x, car.position().z)), 1.5f);
  EXPECT_FALSE(effect("HitFlash").playing());
}

TEST_F(RopeEffects, TheEffectsDrawFromRandomNumbersOfTheirOwnSoTheGamesSequenceIsUntouched) {
  // The rope's aim spread and the city draw from the game's sequence: a flash played from it
  // would shift every draw after it.
  pedestrianInSight("3", 14.0f);
  frame();
  ASSERT_LT(ropeAndCatch(), 600);
  ASSERT_TRUE(effect("HitFlash").playing());
  math::Random afterCatch = rt().random();
  effect("HitFlash").playAt({0.0f, 1.0f, 0.0f});
  effect("Dust").playAt({0.0f, 0.0f, 0.0f});
  EXPECT_EQ(rt().random().value(), afterCatch.value());
}

}  // namespace
}  // namespace hw::rope
