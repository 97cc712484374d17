// The police's and attackers' tuning played frame by frame: the officer's turn while getting out,
// the chase only under the chaser's tag, the shooter's loop ending at no life, the strike's reach,
// the copies a vehicle leaves, and the forces of the explosive projectile on bodies of real mass.
#include "platform/animation/animation_controller.h"
#include "platform/log/log.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/sphere_shape.h"
#include "player/camera_behaviour.h"
#include "player/controller.h"
#include "police/policeshootscript.h"
#include "police/polisechasescript.h"
#include "police/projectile_base.h"
#include "police/rotate_round.h"
#include "police_test_support.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace hw::police {
namespace {


// The officer's controller: sitting until told to get out, then out through the door states.
std::vector<animation::AnimationLayer> officerLayers() {
  animation::AnimationLayer base;
  base.name = "Base";
  base.defaultState = "Sit";
  for (auto [name, length, loop] : {std::tuple{"Sit", 1.0f, true}, std::tuple{"GetOutCar", 1.0f, false},
                                    std::tuple{"CloseDoorCar", 0.6f, false}, std::tuple{"Walk", 1.0f, true}}) {
    animation::AnimationState s;
    s.name = name;
    s.length = length;
    s.loop = loop;
    base.states.push_back(s);
  }
  base.transitions.push_back({.from = "GetOutCar", .to = "CloseDoorCar", .conditions = {}, .exitTime = 1.0f});
  base.transitions.push_back({.from = "CloseDoorCar", .to = "Walk", .conditions = {}, .exitTime = 1.0f});
  return {base};
}

class PoliceRulesTest : public PoliceFixture {
 protected:
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame(kDelta);
  }

  // A police car at the origin facing +Z with its officer inside facing the same way, and a
  // driver marker turned 90 degrees from it.
  polisechasescript& policeCar(const std::string& tag) {
    car = &rt().createObject("PoliceCar");
    car->setTag(tag);
    car->addComponent<physics::PhysicsBody>().setUseGravity(false);
    officer = &rt().createObject("Officer", car);
    officer->setTag("police");
    auto& anim = officer->addComponent<animation::AnimationController>();
    anim.layers = officerLayers();
    anim.rebuild();
    officer->addComponent<StandingWalker>();
    officer->addComponent<policeshootscript>().setEnabled(false);
    marker = &rt().createObject("DriverMarker", car);
    marker->setLocalPosition({-2.0f, 0.0f, 0.0f});
    marker->setLocalEulerAngles({0.0f, -90.0f, 0.0f});
    auto& chaser = car->addComponent<polisechasescript>();
    chaser.police = officer;
    chaser.driver = marker;
    return chaser;
  }

  scene::SceneObject* car = nullptr;
  scene::SceneObject* officer = nullptr;
  scene::SceneObject* marker = nullptr;
};

TEST_F(PoliceRulesTest, GettingOutTheOfficerTurnsTowardsTheDriverMarkerAt250DegreesASecond) {
  goatAt({0.0f, 0.0f, 8.0f});  // between 5 and 10: the car stops and lets its officer out
  policeCar("policeai");
  frame(kDelta);
  ASSERT_EQ(officer->component<animation::AnimationController>()->currentState(), "GetOutCar");
  float left = math::angle(officer->rotation(), marker->rotation());
  EXPECT_NEAR(left, 90.0f - 250.0f * kDelta, 0.05f) << "the first get-out frame turns too";
  for (int i = 0; i < 10; ++i) {
    frame(kDelta);
    const float now = math::angle(officer->rotation(), marker->rotation());
    EXPECT_NEAR(left - now, 250.0f * kDelta, 0.05f) << "frame " << i;
    left = now;
  }
}

TEST_F(PoliceRulesTest, OnlyACarTaggedPoliceaiChasesTheGoat) {
  struct Row {
    const char* tag;
    bool chases;  // turns to the goat and drives at it
  };
  goatAt({30.0f, 0.0f, 0.0f});  // to the car's right, beyond 20: the fast band
  for (const Row& row : {Row{"policeai", true}, Row{"MovingVehicle", false}, Row{"police", false}}) {
    SCOPED_TRACE(row.tag);
    policeCar(row.tag);
    frame(kDelta);
    const math::Vec3 at = car->position();
    frame(kDelta);
    EXPECT_NEAR(glm::distance(car->position(), at), row.chases ? 15.0f * kDelta : 0.0f, 1e-4f);
    EXPECT_EQ(glm::dot(car->forward(), math::kRight) > 0.999f, row.chases);
    rt().destroyNow(car);
  }
}

TEST_F(PoliceRulesTest, TheShooterStopsOnceTheGoatHasNoLifeLeft) {
  struct Row {
    float life;       // the goat's life before the first shot
    float lifeAfter;  // after ten seconds within range
  };
  for (const Row& row : {Row{2.0f, 0.0f}, Row{1.0f, 0.0f}, Row{0.0f, 0.0f}}) {
    SCOPED_TRACE(row.life);
    scene::SceneObject& goat = goatAt({0.0f, 0.0f, 1.0f});
    auto& o = rt().createObject("Officer");
    o.setPosition({0.0f, 0.0f, -5.0f});  // its start steps it 5 along z, a metre from the goat
    o.addComponent<StandingWalker>();
    o.addComponent<policeshootscript>();
    goatBody->life = row.life;
    frames(10 * 50);
    EXPECT_FLOAT_EQ(goatBody->life, row.lifeAfter);
    rt().destroyNow(&o);
    rt().destroyNow(&goat);
    frame(kDelta);
  }
}

// The goat's bare body with the input and camera the attackers read, and its model.
class AttackerRulesTest : public PoliceRulesTest {
 protected:
  AttackerRulesTest() {
    log::setConsoleEnabled(false);  // the bare figures carry no bones for their clips: said once, not here
    goatObject = &goatAt({0.0f, 0.0f, 0.0f});
    goatObject->addComponent<player::Controller>();
    goatObject->addComponent<player::CameraBehaviour>();
    auto& model = rt().createObject("Animator", goatObject);
    auto& anim = model.addComponent<animation::AnimationController>();
    anim.controller = "goat";
    anim.rebuild();
  }
  Rotate_Round& attacker(const std::string& tag, const math::Vec3& at) {
    scene::SceneObject& o = rt().createObject("Attacker " + tag);
    o.setTag(tag);
    o.setPosition(at);
    auto& anim = o.addComponent<animation::AnimationController>();
    anim.controller = "pedestrian";
    anim.rebuild();
    return o.addComponent<Rotate_Round>();
  }
  scene::SceneObject* goatObject = nullptr;
};

TEST_F(AttackerRulesTest, TheAttackerStrikesFromOneAndAHalfMetresAndNoFurther) {
  struct Row {
    float distance;
    bool strikes;
  };
  for (const Row& row : {Row{1.5f, true}, Row{1.5001f, false}, Row{1.0f, true}}) {
    SCOPED_TRACE(row.distance);
    Rotate_Round& a = attacker("2", {0.0f, 0.0f, 10.0f});
    frame(kDelta);  // its start
    goatBody->life = 100.0f;
    a.object().setPosition({0.0f, 0.0f, row.distance});
    frame(kDelta);
    EXPECT_FLOAT_EQ(goatBody->life, row.strikes ? 99.0f : 100.0f);
    rt().destroyNow(&a.object());
  }
}

struct CopyRow {
  const char* figure;  // "officer" or an attacker's tag
  const char* vehicle;
  friend void PrintTo(const CopyRow& r, std::ostream* os) { *os << r.figure << " hit by " << r.vehicle; }
};

class VehicleCopyTest : public AttackerRulesTest, public ::testing::WithParamInterface<CopyRow> {};

// The copy stands where the figure stood, a metre higher, turned the way the figure faced.
TEST_P(VehicleCopyTest, AVehicleLeavesTheCopyOneHigherTurnedAsTheFigureWas) {
  const CopyRow& row = GetParam();
  const bool isOfficer = std::string(row.figure) == "officer";
  // Off to the side, so whatever faces it is turned well away from the world axes.
  goatObject->setPosition({-60.0f, 0.0f, 35.0f});
  scene::SceneObject* figure = nullptr;
  scene::ObjectRef* copy = nullptr;
  if (isOfficer) {
    figure = &rt().createObject("Officer");
    figure->setTag("police");
    figure->setPosition({0.0f, 0.0f, -5.0f});
    auto& shooter = figure->addComponent<policeshootscript>();
    shooter.policeragdoll = &rt().createTemplate("OfficerRagdoll");
    copy = &shooter.policeragdollobject;
  } else {
    Rotate_Round& a = attacker(row.figure, {0.0f, 0.0f, 0.0f});
    a.Attack_Speed = 0.0f;
    a.ragdoll = {scene::ObjectRef(&rt().createTemplate("Ragdoll2")),
                 scene::ObjectRef(&rt().createTemplate("Ragdoll5"))};
    figure = &a.object();
    copy = &a.ragdollobject;
  }
  figure->addComponent<physics::CapsuleShape>();
  auto& figureBody = figure->addComponent<physics::PhysicsBody>();
  figureBody.setUseGravity(false);
  figureBody.setMass(1.0e4f);  // the touch hardly moves it: the copy's place is known
  frames(2);  // it turns to face the goat
  const math::Quat facing = figure->rotation();
  ASSERT_LT(std::abs(glm::dot(facing, math::kIdentity)), 0.99f) << "the figure faces off the world axes";

  auto& vehicle = rt().createObject("Vehicle");
  vehicle.setTag(row.vehicle);
  vehicle.setPosition(figure->position());
  sizedBox(vehicle, {2.0f, 2.0f, 2.0f});
  auto& vehicleBody = vehicle.addComponent<physics::PhysicsBody>();
  vehicleBody.setUseGravity(false);
  vehicleBody.setMass(0.01f);
  const scene::ObjectRef self(figure);
  math::Vec3 at = figure->position();
  math::Quat turned = facing;
  for (int i = 0; i < 3 && !self.isNone() && figure->activeSelf(); ++i) {
    at = figure->position();
    turned = figure->rotation();
    frame(kDelta);
  }
  // A figure that destroys itself takes its behaviour's reference with it: find the copy by name.
  scene::SceneObject* made = self.isNone() ? rt().findByName("Ragdoll5") : copy->get();
  ASSERT_NE(made, nullptr);
  EXPECT_LT(glm::distance(made->position(), at + math::Vec3(0.0f, 1.0f, 0.0f)), 1e-3f);
  EXPECT_GT(std::abs(glm::dot(made->rotation(), turned)), 0.9999f);
}

INSTANTIATE_TEST_SUITE_P(Figures, VehicleCopyTest,
                         ::testing::Values(CopyRow{"officer", "MovingVehicle"}, CopyRow{"2", "MovingVehicle"},
                                           CopyRow{"5", "yellow"}));

class ProjectileRulesTest : public PoliceRulesTest {
 protected:
  // A shell at the origin that stays where it is until it blows up.
  ProjectileBase& shell(DoForce mode, float force) {
    shellObject = &rt().createObject("Shell");
    auto& sphere = shellObject->addComponent<physics::SphereShape>();
    sphere.radius = 0.2f;
    sphere.refresh();
    auto& body = shellObject->addComponent<physics::PhysicsBody>();
    body.setUseGravity(false);
    body.setMass(5.0f);
    auto& p = shellObject->addComponent<ProjectileBase>();
    p.addForce = mode;
    p.force = force;
    return p;
  }
  // A crate of `mass` whose centre is at `at`, floating.
  physics::PhysicsBody& crate(const math::Vec3& at, float mass) {
    auto& o = rt().createObject("Crate");
    o.setPosition(at);
    sizedBox(o, {0.5f, 0.5f, 0.5f});
    auto& body = o.addComponent<physics::PhysicsBody>();
    body.setUseGravity(false);
    body.setMass(mass);
    return body;
  }
  scene::SceneObject* shellObject = nullptr;
};

TEST_F(ProjectileRulesTest, TheBlastPushesEachBodyStraightAwayAsAForceOverOneStep) {
  struct Row {
    math::Vec3 at;  // the crate's centre; the blast is at the origin
    float mass;
  };
  const Row rows[] = {{{3.0f, 0.0f, 0.0f}, 2.0f}, {{0.0f, 0.0f, -4.0f}, 8.0f}, {{2.0f, 2.0f, 0.0f}, 4.0f}};
  ProjectileBase& p = shell(DoForce::AtStart, 0.0f);
  p.explosionForce = 500.0f;
  p.explosionRadius = 10.0f;
  std::vector<physics::PhysicsBody*> crates;
  for (const Row& row : rows) crates.push_back(&crate(row.at, row.mass));
  frame(kDelta);
  p.contactEnter(scene::Contact{});
  frame(kDelta);  // the one step the force acts over
  for (size_t i = 0; i < crates.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(i);
    const float d = glm::length(row.at);
    // Force: newtons over a step, scaled by the mass, falling off to nothing at the radius, and
    // no upward share: straight out from the centre.
    const math::Vec3 expected = glm::normalize(row.at) * (500.0f * (1.0f - d / 10.0f) * kDelta / row.mass);
    EXPECT_LT(glm::distance(crates[i]->velocity(), expected), 1e-3f)
        << "velocity (" << crates[i]->velocity().x << ", " << crates[i]->velocity().y << ", "
        << crates[i]->velocity().z << ")";
  }
}

TEST_F(ProjectileRulesTest, ThePushIsAnAccelerationWhateverTheShellWeighs) {
  struct Row {
    DoForce mode;
    float mass;
    int steps;
    float speed;  // along its forward axis after the steps
  };
  const Row rows[] = {{DoForce::InFixedUpdate, 5.0f, 5, 5.0f * 100.0f * kDelta},
                      {DoForce::InFixedUpdate, 0.5f, 5, 5.0f * 100.0f * kDelta},
                      {DoForce::AtStart, 5.0f, 5, 100.0f * kDelta}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.mode)) + " mass " + std::to_string(row.mass));
    shell(row.mode, 100.0f);
    auto* body = shellObject->component<physics::PhysicsBody>();
    body->setMass(row.mass);
    shellObject->setLocalEulerAngles({0.0f, 90.0f, 0.0f});  // forward is +X
    frames(row.steps);
    EXPECT_NEAR(body->velocity().x, row.speed, 0.05f);
    EXPECT_NEAR(body->velocity().z, 0.0f, 0.05f);
    rt().destroyNow(shellObject);
  }
}

}  // namespace
}  // namespace hw::police
