#include "common/saved_keys.h"
#include "platform/store/settings_store.h"
#include "police/police_car_instant.h"
#include "police/policeshootscript.h"
#include "police/projectile_base.h"
#include "police/rotate_round.h"
#include "support/world.h"

#include <ostream>
#include <string>

namespace hw::police {
namespace {

struct TemplateCase {
  std::string path;
  std::string tag;
};
std::ostream& operator<<(std::ostream& os, const TemplateCase& c) { return os << c.path; }

class PoliceTemplates : public testing::SceneFixture, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(PoliceTemplates, AttackersCarryTheirTagAndTheirRagdolls) {
  std::string error;
  scene::SceneObject* t = rt().resourceTemplate(GetParam().path, &error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->tag(), GetParam().tag);
  const auto* attacker = t->component<Rotate_Round>();
  ASSERT_NE(attacker, nullptr);
  ASSERT_EQ(attacker->ragdoll.size(), 2u);
  for (const auto& r : attacker->ragdoll) EXPECT_NE(r.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Attackers, PoliceTemplates,
                         ::testing::Values(TemplateCase{"police/attacker2", "2"},
                                           TemplateCase{"police/attacker5", "5"}));

// The play scene's spawner, its markers and the probe origin, with the goat rig.
class PlaySceneSpawner : public testing::WorldFixture {
 protected:
  PlaySceneSpawner() {
    goat({"City", "RatingPrompt", "PoliceSpawner", "Body"});
    frame();  // start: the rope clears the game's crime rate
  }
};

TEST_F(PlaySceneSpawner, TheFourthKillBringsTwoAttackersAndAnArmedOfficer) {
  auto* spawner = rt().findByName("PoliceSpawner")->component<PoliceCarInstant>();
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->detect.get(), rt().findByName("Body"));
  rt().store().setFloat(common::kCrimeRate, 0.2f);
  frame();
  EXPECT_EQ(rt().findAllByTag("2").size(), 1u);
  EXPECT_EQ(rt().findAllByTag("5").size(), 1u);
  ASSERT_NE(spawner->car1.get(), nullptr);
  auto* officer = spawner->car1->componentInChildren<policeshootscript>();
  ASSERT_NE(officer, nullptr);
  EXPECT_EQ(officer->object().tag(), "police");
  EXPECT_NE(officer->policeragdoll.get(), nullptr);
  EXPECT_FALSE(spawner->check && spawner->rays.object()->hasTag("building")) << "the markers stand on the street";
}

}  // namespace
}  // namespace hw::police
