// Carried weapons on the Gameplay goat: picking up by touch, the bag limit, merging ammunition,
// switching slots, taking out and putting away, the empty trigger and the reload.
#include "goat_fixture.h"

#include "platform/physics/box_shape.h"
#include "player/weapon_base.h"

#include <string>

namespace hw::player::testing {
namespace {

class GoatWeaponsTest : public GoatFixture {
 protected:
  void SetUp() override {
    GoatFixture::SetUp();
    if (!HasFatalFailure()) settle();
  }

  // A weapon from the game's own template, placed out of the goat's way under a new name.
  WeaponBase& spawnWeapon(const std::string& path, const std::string& name, math::Vec3 at = {30.0f, 0.1f, 30.0f}) {
    scene::SceneObject* tpl = rt().resourceTemplate(path);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a reference.
    EXPECT_NE(tpl, nullptr) << path;
    scene::SceneObject* o = rt().spawn(*tpl, at, math::kIdentity);
    auto* w = o->component<WeaponBase>();
    // Pickups are merged by this name, so tests that want separate weapons give each its own.
    w->weapon = name;
    return *w;
  }
  // What the contact hook records when the goat touches a weapon.
  void touch(WeaponBase& w) {
    // Writing collidedWith takes the place of a real contact, so a weapon 30 units away can be
    // picked up; the step then handles it. The field holds one object, hence one touch() per
    // weapon.
    body->collidedWith = &w.object();
    step();
  }
};

TEST_F(GoatWeaponsTest, WalkingOverTheCitysPickupsPutsThemInTheBag) {
  in.axis(input::Axis::Vertical, -1.0f);
  for (int i = 0; i < 240 && body->weapons.size() < 2; ++i) step();
  ASSERT_EQ(body->weapons.size(), 2u);
  EXPECT_EQ(body->weapons[0]->weapon, "Pistol");
  EXPECT_EQ(body->weapons[1]->weapon, "Rifle");
  for (const auto& w : body->weapons) {
    EXPECT_EQ(w->object().parent(), body->aimHelper.get());
    EXPECT_EQ(w->pB.get(), body);
    EXPECT_FALSE(w->object().component<physics::BoxShape>()->enabled()) << "carried weapons touch nothing";
  }
  EXPECT_FALSE(body->equippedWeapon);
}

TEST_F(GoatWeaponsTest, ASixthWeaponIsLeftWhereItLiesEvenWithAMatchingName) {
  for (int i = 0; i < 5; ++i) touch(spawnWeapon("weapons/pistol", "Gun" + std::to_string(i)));
  ASSERT_EQ(body->weapons.size(), 5u);
  // The name matches a carried weapon, and the 40 spare bullets would show up in slot 0 if merging
  // came before the bag limit.
  WeaponBase& sixth = spawnWeapon("weapons/pistol", "Gun0");
  sixth.reloadBullets = 40;
  const int spare = body->weapons[0]->reloadBullets;
  // An ObjectRef tests false once its object is destroyed, so it can be asked later whether the
  // pickup is still there; the plain reference could not.
  scene::ObjectRef sixthObject = &sixth.object();
  touch(sixth);
  step();
  EXPECT_EQ(body->weapons.size(), 5u);
  EXPECT_EQ(body->weapons[0]->reloadBullets, spare) << "no ammunition merged";
  ASSERT_TRUE(sixthObject) << "left where it lies";
  EXPECT_NE(sixthObject->parent(), body->aimHelper.get());
}

TEST_F(GoatWeaponsTest, ASecondWeaponOfTheSameNameAddsItsAmmunitionAndLeaves) {
  WeaponBase& first = spawnWeapon("weapons/pistol", "Pistol");
  touch(first);
  const int spare = first.reloadBullets;
  WeaponBase& second = spawnWeapon("weapons/pistol", "Pistol");
  second.reloadBullets = 7;
  second.currentAmmo = 5;
  scene::ObjectRef secondObject = &second.object();
  touch(second);
  step();
  EXPECT_EQ(body->weapons.size(), 1u);
  // Both counts of the second weapon, 7 spare and 5 loaded, go to the first one's spare bullets: 7
  // + 5 = 12.
  EXPECT_EQ(first.reloadBullets, spare + 12);
  EXPECT_FALSE(secondObject) << "the merged pickup is removed from the scene";
}

TEST_F(GoatWeaponsTest, SlotKeysSwitchAfterAQuarterSecondAndFinishAfterThreeQuarters) {
  WeaponBase& pistol = spawnWeapon("weapons/pistol", "Pistol");
  WeaponBase& rifle = spawnWeapon("weapons/rifle", "Rifle");
  touch(pistol);
  touch(rifle);
  int notices = 0;
  body->OnWeaponSwitch.add([&] { ++notices; });
  tap(input::kTab);
  EXPECT_TRUE(body->equippedWeapon);
  EXPECT_EQ(body->currentWeapon.get(), &pistol);
  EXPECT_EQ(body->leftHandInWeapon.get(), pistol.leftHand.get());
  EXPECT_EQ(notices, 1);

  tap(input::k2);
  const float t0 = now();
  EXPECT_TRUE(body->switchingWeapons);
  EXPECT_FALSE(body->halfSwitchingWeapons);
  while (now() - t0 < 0.2f) step();
  // Each limit is checked from both sides with 0.05 s to spare: slot 0 is still in hand at 0.2 s
  // and slot 1 at 0.3 s, then the switch is still running at 0.7 s and over at 0.8 s.
  EXPECT_EQ(body->currentWeaponID, 0);
  while (now() - t0 < 0.3f) step();
  EXPECT_TRUE(body->halfSwitchingWeapons);
  EXPECT_EQ(body->currentWeaponID, 1);
  EXPECT_EQ(body->currentWeapon.get(), &rifle);
  EXPECT_EQ(notices, 2);
  tap(input::kTab);
  EXPECT_TRUE(body->equippedWeapon) << "the equip key waits for the switch";
  while (now() - t0 < 0.7f) step();
  EXPECT_TRUE(body->switchingWeapons);
  while (now() - t0 < 0.8f) step();
  EXPECT_FALSE(body->switchingWeapons);
  tap(input::kTab);
  EXPECT_FALSE(body->equippedWeapon);
}

TEST_F(GoatWeaponsTest, WithAnEmptyBagSlotKeysDoNothingAndTheToggleOnlyFlipsAndTells) {
  int notices = 0;
  body->OnWeaponSwitch.add([&] { ++notices; });
  tap(input::k1);
  EXPECT_FALSE(body->equippedWeapon);
  EXPECT_FALSE(body->switchingWeapons);
  // Unlike the slot key, the direct call goes ahead with an empty bag: it flips equippedWeapon and
  // sends its notice with currentWeapon null, so a listener must expect that.
  body->EquipWeaponToggle();
  EXPECT_TRUE(body->equippedWeapon);
  EXPECT_EQ(body->currentWeapon.get(), nullptr);
  EXPECT_EQ(notices, 1);
}

TEST_F(GoatWeaponsTest, TwoSlotKeysInOneFrameSelectTheLaterOne) {
  touch(spawnWeapon("weapons/pistol", "Pistol"));
  touch(spawnWeapon("weapons/rifle", "Rifle"));
  touch(spawnWeapon("weapons/pistol", "Spare"));
  // The keys go down in the order 3, 2 and slot 3 still wins, so the slot number decides and not
  // the order of pressing. IDs count from 0, so key 3 gives 2.
  in.hold(input::k3);
  in.hold(input::k2);
  step();
  in.releaseAll();
  step(30);
  EXPECT_EQ(body->currentWeaponID, 2);
}

TEST_F(GoatWeaponsTest, TheSlotInHandStartsNoSwitchButTakesTheWeaponOut) {
  touch(spawnWeapon("weapons/pistol", "Pistol"));
  // Picking up the first weapon already leaves slot 0 selected, so key 1 has nothing to switch to
  // and only takes the weapon out.
  tap(input::k1);
  EXPECT_FALSE(body->switchingWeapons);
  EXPECT_TRUE(body->equippedWeapon);
  tap(input::k3);  // no weapon in slot 3
  EXPECT_TRUE(body->equippedWeapon);
  EXPECT_FALSE(body->switchingWeapons);
}

TEST_F(GoatWeaponsTest, TheTriggerOnAnEmptyMagazineReloadsAfterTheReloadTime) {
  WeaponBase& pistol = spawnWeapon("weapons/pistol", "Pistol");
  touch(pistol);
  tap(input::kTab);
  ASSERT_EQ(pistol.currentAmmo, 0);
  const int spare = pistol.reloadBullets;
  in.hold(input::kMouse0);
  step();
  in.release(input::kMouse0);
  EXPECT_TRUE(pistol.reloadProgress);
  const float t0 = now();
  while (now() - t0 < pistol.reloadTime - 0.05f) step();
  EXPECT_EQ(pistol.currentAmmo, 0);
  while (now() - t0 < pistol.reloadTime + 0.05f) step();
  EXPECT_FALSE(pistol.reloadProgress);
  EXPECT_EQ(pistol.currentAmmo, pistol.maxInClipBullets);
  EXPECT_EQ(pistol.reloadBullets, spare - pistol.maxInClipBullets);

  in.hold(input::kMouse0);
  step(10);
  EXPECT_FALSE(pistol.reloadProgress) << "a loaded magazine neither fires nor reloads through the trigger";
  in.release(input::kMouse0);
  tap(input::kR);
  EXPECT_FALSE(pistol.reloadProgress) << "a full magazine does not reload";
}

struct ReloadRow {
  int currentAmmo, reloadBullets;
  int ammoAfter, spareAfter;
};

TEST_F(GoatWeaponsTest, AReloadMovesAtMostTheSpareBullets) {
  // The move is the smaller of the spare bullets and the room in the magazine of 12: with 5 loaded
  // and 24 spare it is 7, giving 12 and 17; with 3 and 4 the room is 9 but only 4 exist, giving 7
  // and 0.
  const ReloadRow rows[] = {{0, 24, 12, 12}, {5, 24, 12, 17}, {3, 4, 7, 0}, {0, 0, 0, 0}};
  int n = 0;
  for (const ReloadRow& r : rows) {
    WeaponBase& w = spawnWeapon("weapons/pistol", "W" + std::to_string(n++));
    step();
    w.currentAmmo = r.currentAmmo;
    w.reloadBullets = r.reloadBullets;
    w.Reload();
    step(static_cast<int>(w.reloadTime / kDelta) + 3);
    EXPECT_EQ(w.currentAmmo, r.ammoAfter) << r.currentAmmo << "/" << r.reloadBullets;
    EXPECT_EQ(w.reloadBullets, r.spareAfter) << r.currentAmmo << "/" << r.reloadBullets;
  }
}

TEST_F(GoatWeaponsTest, ARagdollPutsTheWeaponAway) {
  touch(spawnWeapon("weapons/pistol", "Pistol"));
  tap(input::kTab);
  ASSERT_TRUE(body->equippedWeapon);
  // No step follows, so the weapon must be put away inside the call itself.
  body->ToggleRagdoll();
  EXPECT_FALSE(body->equippedWeapon);
}

}  // namespace
}  // namespace hw::player::testing
