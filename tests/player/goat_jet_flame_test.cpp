// The jet's flames on the play scene's goat: particles stream from both nozzles while the jet is
// powered, downwards from the goat, and stop with the power; the flight itself is as without them.
#include "goat_fixture.h"
#include "platform/graphics/particle_burst.h"
#include "platform/input/key_codes.h"

namespace hw::player::testing {
namespace {

class GoatJetFlame : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    if (!HasFatalFailure()) settle();
  }
  std::vector<graphics::ParticleBurst*> flames() const {
    std::vector<graphics::ParticleBurst*> out;
    for (const auto& f : body->fires)
      if (auto* b = f ? f->component<graphics::ParticleBurst>() : nullptr) out.push_back(b);
    return out;
  }
};

TEST_F(GoatJetFlame, BothNozzlesStreamFlameDownwardsWhilePoweredAndStopWithThePower) {
  ASSERT_EQ(flames().size(), 2u) << "each flame of the jet carries its particles";
  for (const auto* f : flames()) EXPECT_FALSE(f->object().activeInHierarchy());

  in.hold(input::kJ);
  step(30);  // half a second of powered flight
  ASSERT_TRUE(body->flynow);
  for (const auto* f : flames()) {
    ASSERT_TRUE(f->object().activeInHierarchy());
    ASSERT_TRUE(f->playing());
    const math::Vec3 nozzle = f->object().position();
    float below = 0.0f;
    for (const auto& p : f->particles()) below += nozzle.y - p.position.y;
    EXPECT_GT(below / static_cast<float>(f->particles().size()), 0.1f) << "the flame points down from the nozzle";
  }
  // The power ends by the flight's own delayed call; the flames are hidden and stream no more.
  const float t0 = now();
  while (now() - t0 < 4.8f) step();
  ASSERT_FALSE(body->flynow);
  for (const auto* f : flames()) EXPECT_FALSE(f->object().activeInHierarchy());
}

}  // namespace
}  // namespace hw::player::testing
