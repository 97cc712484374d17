#include "common/saved_keys.h"
#include "platform/store/settings_store.h"
#include "police/police_car_instant.h"
#include "police/policeshootscript.h"
#include "police/projectile_base.h"
#include "police/rotate_round.h"
#include "support/goat.h"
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

// The tag is checked on the template because spawned copies are later found and told apart by it.
TEST_P(PoliceTemplates, AttackersCarryTheirTagAndTheirRagdolls) {
  std::string error;
  scene::SceneObject* t = rt().resourceTemplate(GetParam().path, &error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->tag(), GetParam().tag);
  const auto* attacker = t->component<Rotate_Round>();
  ASSERT_NE(attacker, nullptr);
  // A fatal check on the size comes first; then neither entry may be an empty reference.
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
    // A rate stored before this frame would be wiped, so the tests set theirs only afterwards.
    frame();  // start: the rope clears the game's crime rate
  }
};

// Four kills at 0.05 each give 0.2, the first step inside band 1: one attacker of each tag and one
// car.
TEST_F(PlaySceneSpawner, TheFourthKillBringsTwoAttackersAndAnArmedOfficer) {
  auto* spawner = rt().findByName("PoliceSpawner")->component<PoliceCarInstant>();
  ASSERT_NE(spawner, nullptr);
  ASSERT_NE(spawner->detect.get(), nullptr);
  EXPECT_EQ(spawner->detect->parent(), nullptr) << "the probe is " << spawner->detect->path();
  rt().store().setFloat(common::kCrimeRate, 0.2f);
  frame();
  EXPECT_EQ(rt().findAllByTag("2").size(), 1u);
  EXPECT_EQ(rt().findAllByTag("5").size(), 1u);
  ASSERT_NE(spawner->car1.get(), nullptr);
  // The officer is part of the car's template, so it is searched for among the car's children.
  auto* officer = spawner->car1->componentInChildren<policeshootscript>();
  ASSERT_NE(officer, nullptr);
  EXPECT_EQ(officer->object().tag(), "police");
  EXPECT_NE(officer->policeragdoll.get(), nullptr);
  // `check` is tested first because there may be no hit object to ask for a tag; a probe that
  // meets nothing passes.
  EXPECT_FALSE(spawner->check && spawner->rays.object()->hasTag("building")) << "the markers stand on the street";
}


// The whole play scene: the spawner must find the scene's own probe origin above the car
// markers, not the goat model's body (rotated, so its down axis points behind the goat).
class ShippedSpawner : public testing::SceneFixture {
 protected:
  // Done in SetUp and not in a constructor because the fatal ASSERT macros cannot be used in
  // constructors.
  void SetUp() override {
    rig_ = testing::buildGoat(rt(), testing::GoatRig::playScene());
    ASSERT_NE(rig_.goat, nullptr);
    spawner_ = rt().findByName("PoliceSpawner")->component<PoliceCarInstant>();
    ASSERT_NE(spawner_, nullptr);
  }
  testing::Goat rig_;
  PoliceCarInstant* spawner_ = nullptr;
};

TEST_F(ShippedSpawner, ProbesFromTheSceneBodyAboveTheMarkers) {
  scene::SceneObject* probe = spawner_->detect.get();
  ASSERT_NE(probe, nullptr);
  // The scene's probe origin has no parent, whereas the model's body hangs below the goat; this
  // tells the two apart.
  EXPECT_EQ(probe->parent(), nullptr) << "found " << probe->path();
  EXPECT_FALSE(probe->isDescendantOf(rig_.goat)) << probe->path();
  EXPECT_NEAR(probe->position().z, spawner_->pos1->position().z, 1e-4f) << "above the car markers";
  EXPECT_GT(probe->position().y, 1.0f);
}

TEST_F(ShippedSpawner, AWaveWithABuildingBehindTheGoatLeavesTheCarOnItsMarker) {
  // On the street past block 11, facing +Z: its Building 3 stands 5 m behind the goat.
  rig_.goat->setPosition({16.0f, 0.0f, 36.0f});
  // The identity rotation faces the goat along +Z, which puts the building at its back.
  rig_.goat->setRotation(math::kIdentity);
  // The goat is in place for two frames before the rate changes, so the wave is spawned with the
  // building already behind it.
  frames(2, 1.0f / 60.0f);
  rt().store().setFloat(common::kCrimeRate, 0.2f);
  frame(1.0f / 60.0f);
  ASSERT_NE(spawner_->car1.get(), nullptr);
  // Had the probe met the building, the car would stand 15 further along x, far beyond this
  // tolerance.
  EXPECT_NEAR(spawner_->car1->position().x, spawner_->pos1->position().x, 1e-3f)
      << "the probe met " << (spawner_->check && spawner_->rays.object() ? spawner_->rays.object()->path() : "nothing");
  EXPECT_FALSE(spawner_->check && spawner_->rays.object()->hasTag("building"));
}

}  // namespace
}  // namespace hw::police
