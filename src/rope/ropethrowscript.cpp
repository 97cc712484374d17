/*
 * Runs the goat's rope and its attack. A rope shot goes from RayShoot to attach, then pullPhase
 * draws the target in until it is caught, and carryPhase holds it until releaseRope; pullnear and
 * cancelpull say which of the two phases is on, and centerHit keeps what was hit. The attack keeps
 * its own hit in superrays: attack feeds attackHit at once, knockDown through objecthit and
 * pulledObject, and superCarry through the delayed supers and jussgo. Catches and knock-downs pay
 * through pay, which also raises the crime rate that checkCrime watches.
 */
#include "rope/ropethrowscript.h"

#include "platform/scene/class_builder.h"

#include "common/coin_bank.h"
#include "common/game_run.h"
#include "common/saved_keys.h"
#include "platform/graphics/line_shape.h"
#include "platform/graphics/particle_burst.h"
#include "platform/host/game_settings.h"
#include "platform/host/url_opener.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"
#include "player/camera_behaviour.h"
#include "player/player_behaviour.h"
#include "city/ai_vehicle.h"
#include "city/bike_components.h"
#include "city/bike_control.h"
#include "city/car_components.h"
#include "city/vehicle_control.h"
#include "police/policeshootscript.h"
#include "police/polisechasescript.h"
#include "police/rotate_round.h"
#include "rope/knock_down.h"

#include <array>
#include <limits>

namespace hw::rope {

using scene::SceneObject;

// The cast relies on start having stored a ropethrowscript in the run's entry; a null entry stays
// null.
ropethrowscript* ropethrowscript::ropethrow(scene::SceneRuntime& runtime) {
  return static_cast<ropethrowscript*>(common::GameRun::of(runtime).ropethrow.get());
}

namespace {

// The bone of each person copy that hangs at the rope's end, as child indices from the copy's root.
struct RopeBone {
  std::string_view tag;
  std::array<int, 4> path;
  // How many entries of path count. The array is padded with zeros, and zero is also a valid child
  // index, so the walk cannot tell the end from the path alone.
  int depth;
};
constexpr RopeBone kRopeBones[] = {
    {"1", {0, 0}, 2},       {"2", {1, 0, 0, 0}, 4}, {"3", {3, 0, 0, 0}, 4}, {"4", {3, 0, 0, 0}, 4},
    {"5", {1, 0, 0, 0}, 4}, {"girl", {1}, 1},       {"Human", {2, 0}, 2},   {"police", {0}, 1},
    {"yellow", {3, 0, 0, 0}, 4}, {"red", {3, 0, 0, 0}, 4}, {"black", {1, 0, 0, 0}, 4},
};

// Follows the tag's path down from the copy's root: for "2" that is child 1, then child 0 three
// times. The result is null for a tag without a row and for a copy whose hierarchy is too small
// for the path.
SceneObject* boneAt(SceneObject& copy, std::string_view tag) {
  for (const RopeBone& b : kRopeBones) {
    if (b.tag != tag) continue;
    SceneObject* o = &copy;
    for (int i = 0; i < b.depth && o; ++i) {
      const auto& kids = o->children();
      // A child index past the end turns o into null, which also ends the loop.
      o = static_cast<size_t>(b.path[i]) < kids.size() ? kids[b.path[i]] : nullptr;
    }
    return o;
  }
  return nullptr;
}

bool isBike(std::string_view tag) { return tag == "yellow" || tag == "red" || tag == "black"; }
// "Human" is left out although it is a person too, so superCarry moves it with the numbers for
// other things.
bool isPedestrianModel(std::string_view tag) {
  return tag == "1" || tag == "2" || tag == "3" || tag == "4" || tag == "5" || tag == "girl";
}

constexpr float kAttackReach = 4.0f;         // metres of the attack ray
constexpr float kSupersDelay = 0.15f;        // seconds from an attack frame to the super attack
constexpr float kJussgoDelay = 2.2f;         // seconds from an attack frame to the end of the super carry
constexpr float kStopKnockDownDelay = 2.0f;  // seconds from the last knock-down frame to its end

}  // namespace

void ropethrowscript::describe(scene::ClassBuilder<ropethrowscript>& c) {
  // callLater names operations by these strings, so a method that is called with a delay must be
  // registered here under the very spelling used at the call, odd ones such as "destoryobject"
  // included.
  c.field("timeLeft", &ropethrowscript::timeLeft)
      .field("ratingleft", &ropethrowscript::ratingleft)
      .field("ratinglefts", &ropethrowscript::ratinglefts)
      .field("death", &ropethrowscript::death)
      .field("takeoff", &ropethrowscript::takeoff)
      .field("goathit", &ropethrowscript::goathit)
      .field("objecthit", &ropethrowscript::objecthit)
      .field("justgo", &ropethrowscript::justgo)
      .field("superhit", &ropethrowscript::superhit)
      .field("empty", &ropethrowscript::empty)
      .field("hitFlash", &ropethrowscript::hitFlash)
      .field("dust", &ropethrowscript::dust)
      .field("ads", &ropethrowscript::ads)
      .field("ratingss", &ropethrowscript::ratingss)
      .field("loadings", &ropethrowscript::loadings)
      .field("plani", &ropethrowscript::plani)
      .field("pbb", &ropethrowscript::pbb)
      .field("gb", &ropethrowscript::gb)
      .field("neck", &ropethrowscript::neck)
      .field("rayscount", &ropethrowscript::rayscount)
      .field("length", &ropethrowscript::length)
      .field("nowtravel", &ropethrowscript::nowtravel)
      .field("lookonce", &ropethrowscript::lookonce)
      .field("pullnear", &ropethrowscript::pullnear)
      .field("cancelpull", &ropethrowscript::cancelpull)
      .field("lean", &ropethrowscript::lean)
      .field("near", &ropethrowscript::near)
      .field("killState", &ropethrowscript::killState)
      .field("policeState", &ropethrowscript::policeState)
      .field("currentRecoilrope", &ropethrowscript::currentRecoilrope)
      .field("horiz", &ropethrowscript::horiz)
      .field("verti", &ropethrowscript::verti)
      .field("vehicleMass", &ropethrowscript::vehicleMass)
      .field("equipped", &ropethrowscript::equipped)
      .field("wallhit", &ropethrowscript::wallhit)
      .field("inair", &ropethrowscript::inair)
      .field("shoot", &ropethrowscript::shoot)
      .field("groundcheck", &ropethrowscript::groundcheck)
      .field("policeragdoll", &ropethrowscript::policeragdoll)
      .field("ragdoll", &ropethrowscript::ragdoll)
      .field("killCount", &ropethrowscript::killCount)
      .field("policeCar", &ropethrowscript::policeCar)
      .field("policeCarPosition", &ropethrowscript::policeCarPosition)
      .field("deathAudio", &ropethrowscript::deathAudio)
      .field("die", &ropethrowscript::die)
      .field("controls", &ropethrowscript::controls)
      .field("dis", &ropethrowscript::dis)
      .field("destroyed", &ropethrowscript::destroyed)
      .operation("RayShoot", &ropethrowscript::RayShoot)
      .operation("supers", &ropethrowscript::supers)
      .operation("jussgo", &ropethrowscript::jussgo)
      .operation("lookfal", &ropethrowscript::lookfal)
      .operation("stopObjecthit", &ropethrowscript::stopObjecthit)
      .operation("stopPoliceObjecthit", &ropethrowscript::stopPoliceObjecthit)
      .operation("destoryobject", &ropethrowscript::destoryobject)
      .operation("rotationApply", &ropethrowscript::rotationApply)
      .operation("rotationApplyMoving", &ropethrowscript::rotationApplyMoving)
      .operation("rotationApplyNear", &ropethrowscript::rotationApplyNear)
      .operation("rotationApplyNearState", &ropethrowscript::rotationApplyNearState)
      .operation("leanoff", &ropethrowscript::leanoff)
      .operation("nearoff", &ropethrowscript::nearoff)
      .operation("destroyHuman", &ropethrowscript::destroyHuman)
      .operation("destroyPolice", &ropethrowscript::destroyPolice)
      .operation("Kills", &ropethrowscript::Kills)
      .operation("Call_Fun", &ropethrowscript::Call_Fun)
      .operation("Police", &ropethrowscript::Police)
      .operation("PoliceOff", &ropethrowscript::PoliceOff)
      .operation("instloading", &ropethrowscript::instloading)
      .operation("closeLoading", &ropethrowscript::closeLoading)
      .operation("showratings", &ropethrowscript::showratings)
      .operation("instad", &ropethrowscript::instad)
      .operation("clrpolice", &ropethrowscript::clrpolice)
      .operation("oks", &ropethrowscript::oks)
      .operation("cancels", &ropethrowscript::cancels);
}


void ropethrowscript::start() {
  offset = object().position() + math::Vec3(0.0f, 0.2f, 0.2f);
  common::GameRun::of(runtime()).ropethrow = this;
  // True means that a copy may still be made. knockDown clears the flag when it makes one, and the
  // delayed stop calls set it again.
  ragdollcreated = true;
  policeragdollcreated = true;
  store().setInt(common::kGameCoins, 0);
}

// Coins and crime rate live in the settings store, which outlasts this object, so both are put
// back to zero when the object is destroyed and when the application quits.
void ropethrowscript::resetGame() {
  store().setFloat(common::kCrimeRate, 0.0f);
  store().setInt(common::kGameCoins, 0);
}

void ropethrowscript::onDestroyed() {
  resetGame();
  // Another instance may have registered since; its entry must stay.
  if (common::GameRun& run = common::GameRun::of(runtime()); run.ropethrow.get() == this) run.ropethrow = nullptr;
}
void ropethrowscript::applicationQuit() { resetGame(); }


// The phases run in this order every frame and none returns early.
void ropethrowscript::frameStep() {
  countDown(deltaTime());
  checkCrime();
  easeSpread();
  // K is read as held, so a shot that attaches nothing is tried again on the next frame. A
  // successful attach shows the line, and that blocks further shots until releaseRope hides it.
  if (graphics::LineShape* line = ropeLine(); input().key(input::kK) && line && !line->visible) {
    RayShoot();  // only while the line is hidden
    callLater("lookfal", 0.2f);
  }
  if (justgo) superCarry();
  // A target destroyed while the rope is out would leave the line shown for good, and K only
  // shoots while it is hidden: the rope lets go of what is no longer there.
  if ((pullnear || cancelpull) && !target()) releaseRope();
  // Pull comes before carry because a catch clears pullnear and sets cancelpull: the carry then
  // starts in the same frame, with no frame in which neither phase holds the target.
  if (pullnear) pullPhase();
  carryPhase();
  if (input().key(input::k2)) attack();
  if (input().key(input::k1) && target()) release(*target());
  // Both conditions matter. The attack sets the pair together, but physicsStep can put a nearer
  // object into pulledObject while objecthit is still on, and that object is then the one knocked
  // down.
  if (objecthit && pulledObject) {
    knockDown(*pulledObject);
    callLater("stopObjecthit", kStopKnockDownDelay);
    callLater("stopPoliceObjecthit", kStopKnockDownDelay);
  }
}

void ropethrowscript::countDown(float dt) {
  timeLeft -= dt;
  // Stops once the value is below zero or kTickss is above 2. cancels adds one to kTickss, so
  // counting from 0 the third refusal ends the countdown; oks ends it at once by storing 4.
  if (ratinglefts >= 0.0f && store().getInt(common::kTickss) <= 2) ratinglefts -= dt;
}

void ropethrowscript::checkCrime() {
  // A kill adds 0.05, so from zero it takes about twenty of them to get here. While the rate stays
  // above 1, each frame drops policeState and asks Police to raise it again 0.1 s later.
  if (store().getFloat(common::kCrimeRate) > 1.0f) {
    policeState = false;
    callLater("Police", 0.1f);
  }
}

// The aim spreads while several rays are cast and settles back with one.
void ropethrowscript::easeSpread() {
  // Both branches move a fixed share of the remaining gap per frame. Starting from 0 with several
  // rays, the spread goes to 0.00075, then to about 0.00148, and so creeps up to 0.025.
  if (rayscount == 1)
    currentRecoilrope = math::lerp(currentRecoilrope, 0.0f, 0.02f);
  else
    currentRecoilrope = math::lerp(currentRecoilrope, 0.025f, 0.03f);
}

void ropethrowscript::pullPhase() {
  // A row exists just when there is a target with a listed tag, so target() can be dereferenced
  // below. A target with an unlisted tag is neither pulled nor caught.
  if (const common::TargetTag* row = targetRow()) {
    if (row->kind == common::TargetKind::Pedestrian || row->kind == common::TargetKind::Officer)
      pullPerson(*row, *target());
    else
      pullVehicle(*row, *target());
  }
}

// With nothing carried the camera comes in to 2 unless a flight is under way.
void ropethrowscript::carryPhase() {
  // Tested apart from the row: while something is carried whose tag has no row, the camera is left
  // as it is instead of coming in.
  if (cancelpull) {
    if (const common::TargetTag* row = targetRow()) {
      if (row->kind == common::TargetKind::Pedestrian || row->kind == common::TargetKind::Officer)
        carryPerson(*row);
      else
        carryVehicle(*row, *target());
    }
  } else if (pbb && !pbb->flyend) {
    float current = pbb->cameraBehaviour ? pbb->cameraBehaviour->maxDistance : 0.0f;
    // A lerp factor of 1 lands on the end value, so the distance becomes 2 within one frame
    // whatever current was.
    setCameraDistance(math::lerp(current, 2.0f, 1.0f));
  }
}

// The close probe: what is right in front of the goat may become the knock-down's subject.
void ropethrowscript::physicsStep() {
  auto* world = runtime().service<physics::PhysicsWorld>();
  SceneObject* cam = cameraObject();
  if (!world || !cam) return;
  physics::HitRecord probe = world->rayCast(object().position() + math::Vec3(0.0f, 1.0f, 0.0f), cam->forward(), 5.0f);
  // The ray is 5 long, but a hit counts just up to kCloseProbeReach.
  if (!probe.hit() || probe.distance > kCloseProbeReach) return;
  // The tag is judged on the hit's object, while the object that carries the collider is the one
  // stored. The two can differ, so keep them apart.
  SceneObject* taken = probe.colliderObject();
  SceneObject* tagged = probe.object();
  if (taken && tagged && common::closeProbeTakes(tagged->tag())) pulledObject = taken;
}


// Shoots in two steps: a ray from the camera finds the point aimed at, then a line from gb towards
// that point must hit something as well. A listed tag within its aim range attaches the rope; one
// out of range stops a pull under way.
void ropethrowscript::RayShoot() {
  lookonce = true;
  auto* world = runtime().service<physics::PhysicsWorld>();
  SceneObject* cam = cameraObject();
  SceneObject* origin = gb.get();
  if (!world || !cam || !origin) return;
  for (int i = 0; i < rayscount; ++i) {
    _recoil = runtime().random().insideUnitSphere() * currentRecoilrope;
    // Rays 0 and 1 keep the plain spread and later ones fan out with their number: at a spread of
    // 0.025, ray 3 can be off by up to 0.075.
    if (i >= 1) _recoil *= static_cast<float>(i);

    // centerHit is a member that each ray overwrites, also when it misses. The pull, the catch and
    // the copy later work from the last ray cast.
    centerHit = world->rayCast(cam->position(), cam->forward() + _recoil, std::numeric_limits<float>::infinity());
    if (!centerHit.hit()) continue;
    // The end is pushed on along the camera's forward axis, past the point aimed at, so the line
    // does not stop right on the surface it should hit.
    hit = world->lineCast(origin->position(), centerHit.point + cam->forward());
    tgpos = centerHit.point;
    if (!hit.hit()) break;  // no clearance: no further rays
    jrlt = glm::distance(object().position(), centerHit.point);

    const common::TargetTag* row = targetRow();
    if (!row || row->aimRange <= 0.0f) continue;  // a tag the rope ignores
    if (common::inAimRange(*row, jrlt)) {
      // The rope moves its target by setting the position directly; an agent or motor left on
      // would go on steering it at the same time.
      if (row->switchOffNavigation) {
        SceneObject& t = *centerHit.object();
        if (auto* agent = t.component<nav::NavAgent>()) agent->setEnabled(false);
        if (auto* motor = t.component<nav::CharacterMotor>()) motor->setEnabled(false);
      }
      attach(tgpos);
    } else {
      pullnear = false;
    }
  }
}

// Showing the line is also what keeps frameStep from shooting again. ropeLine gives a line just
// when gb is set, so gb needs no test of its own inside the block.
void ropethrowscript::attach(const math::Vec3& end) {
  if (graphics::LineShape* line = ropeLine()) {
    line->visible = true;
    line->point0 = gb->position();
    line->point1 = end;
  }
  pullnear = true;
}


void ropethrowscript::pullPerson(const common::TargetTag& row, SceneObject& target) {
  graphics::LineShape* line = ropeLine();
  if (!line || !gb) return;
  line->point0 = gb->position();
  if (row.tag == "girl") line->point1 = target.position();
  // The catch is judged by the length of the line and not by the target itself. For most tags
  // point1 is the position followOnRope noted on the frame before; for "girl" it has just been
  // refreshed.
  const float d = glm::distance(line->point0, line->point1);

  if (!common::catches(row, d)) {  // still far: rise, follow and spin on the rope
    // Lifted before followOnRope, so that the new line end already includes the rise.
    lift(target, 0.2f);
    followOnRope(target);
    return;
  }

  // From here the target counts as caught. With pullnear off this part runs once per catch, which
  // keeps the copy and the payment from repeating.
  pullnear = false;
  equipped = false;
  cancelpull = true;
  playHitSound(row.hitSound);
  playEffect(hitFlash, target.position() + math::Vec3(0.0f, 1.0f, 0.0f));
  const bool officer = row.kind == common::TargetKind::Officer;
  // Either part may be null when the template, the hit object or the bone is lacking. The catch is
  // paid all the same, and the line then keeps its old end.
  auto [copy, bone] = ropedCopy(row);
  (officer ? policeragdollobject : ragdollobject) = copy;
  (officer ? policergdobject : rgdobject) = bone;

  pay(officer ? CoinAward::OfficerCatch : CoinAward::PedestrianCatch);
  if (bone) {
    line->point1 = bone->position();
    dragStep(*bone, 5.0f);
    spinStep(*bone, 0.2f);
  }
}

// Carries the copy in place of the person. Officers and pedestrians use separate references, and
// the choice must match the one pullPerson made when it stored them.
void ropethrowscript::carryPerson(const common::TargetTag& row) {
  const bool officer = row.kind == common::TargetKind::Officer;
  SceneObject* copy = (officer ? policeragdollobject : ragdollobject).get();
  SceneObject* bone = (officer ? policergdobject : rgdobject).get();
  graphics::LineShape* line = ropeLine();

  // The copy has weight just while pbb reports neither flynow nor flyend, and in that state the
  // camera is also held at 5. In both flight states gravity is off and the distance is left alone.
  if (copy && pbb) {
    if (pbb->flynow) {
      setGravity(*copy, false);
    } else if (!pbb->flyend) {
      setCameraDistance(5.0f);
      setGravity(*copy, true);
    } else {
      setGravity(*copy, false);
    }
  }
  if (line) line->visible = true;
  // The person who was hit is hidden while the copy hangs on the rope. Hiding instead of
  // destroying matters, since frameStep lets go of the rope as soon as target() is gone.
  if (SceneObject* hitOne = centerHit.colliderObject()) hitOne->setActive(false);
  if (line && gb && bone) {
    line->point0 = gb->position();
    line->point1 = bone->position();
  }
  if (bone) dragStep(*bone, 1.5f);
}


// Draws a vehicle in until the line is short enough, then makes the catch once by kind. What a
// catch does to the driver differs: a car's driver is hidden, a bike's rider is hidden, detached
// and replaced by a copy on the rope.
void ropethrowscript::pullVehicle(const common::TargetTag& row, SceneObject& target) {
  graphics::LineShape* line = ropeLine();
  if (!line || !gb) return;
  // For the other kinds point0 is refreshed further down, so their distance is measured from where
  // the rope started on the frame before.
  if (row.kind == common::TargetKind::OtherVehicle) line->point0 = gb->position();
  const float d = glm::distance(line->point0, line->point1);

  if (!common::catches(row, d)) {  // still far
    lift(target, 0.26f);
    switch (row.kind) {
      case common::TargetKind::OtherVehicle:
        followOnRope(target);
        break;
      case common::TargetKind::ParkedCar:
        line->point0 = gb->position();
        followOnRope(target);
        break;
      default:
        // Refreshes point0 first, because dragStep moves the target towards that point.
        attachTo(target);
        dragStep(target, 1.5f);
        break;
    }
    return;
  }

  pullnear = false;
  equipped = false;
  cancelpull = true;
  switch (row.kind) {
    case common::TargetKind::OtherVehicle:
      followOnRope(target);
      break;
    case common::TargetKind::ParkedCar:
      playEffect(dust, target.position());
      pay(CoinAward::ParkedCarCatch);
      attachTo(target);
      break;
    case common::TargetKind::TrafficCar:
    case common::TargetKind::PoliceCar: {
      playEffect(dust, target.position());
      attachTo(target);
      pay(CoinAward::TrafficCarCatch);
      spinStep(target, 0.2f);
      auto* seat = target.component<city::CarComponents>();
      if (!seat) log::warn("rope: '{}' tagged '{}' has no CarComponents", target.path(), row.tag);
      // The driver is hidden but stays referenced by the seat, so a later attack on this car still
      // finds a driver and pays for it.
      if (seat && seat->driver) seat->driver->setActive(false);
      break;
    }
    case common::TargetKind::Bike: {
      playHitSound(row.hitSound);
      pay(CoinAward::BikeCatch);
      attachTo(target);
      spinStep(target, 0.2f);
      auto* seat = target.component<city::BikeComponents>();
      if (!seat) log::warn("rope: '{}' tagged '{}' has no BikeComponents", target.path(), row.tag);
      // The catch is already paid at this point; a bike without a rider just yields no copy.
      if (!seat || !seat->driver) break;
      seat->driving = false;
      seat->driver->setActive(false);
      // Emptying the seat keeps a later attack or super attack from throwing the same rider a
      // second time.
      seat->driver = nullptr;
      auto [copy, bone] = ropedCopy(row);
      ragdollobject = copy;
      rgdobject = bone;
      if (bone) {
        line->point1 = bone->position();
        dragStep(*bone, 5.0f);
        spinStep(*bone, 0.2f);
      }
      break;
    }
    default:
      break;
  }
}

// Runs on each frame of the carry, so speeds and driving flags are set again each time and the
// vehicle's own drive cannot take over in between.
void ropethrowscript::carryVehicle(const common::TargetTag& row, SceneObject& target) {
  graphics::LineShape* line = ropeLine();
  switch (row.kind) {
    case common::TargetKind::OtherVehicle:
      if (pbb) {
        if (pbb->flynow)
          setGravity(target, false);
        else if (!pbb->flyend)
          setCameraDistance(5.0f);
        else
          setGravity(target, false);
      }
      if (line) line->visible = true;
      attachTo(target);
      dragStep(target, 1.5f);
      break;
    case common::TargetKind::ParkedCar:
      setCameraDistance(1.8f);
      if (line) line->visible = true;
      attachTo(target);
      // The drag works just beyond this distance, so the car trails the goat at about 6 and is not
      // drawn right up to it. Traffic cars and bikes use 8 in the same way.
      if (ropeStartDistance(target) > 6.0f) {
        dragStep(target, 1.5f);
        spinStep(target, 0.2f);
      }
      break;
    case common::TargetKind::TrafficCar:
    case common::TargetKind::PoliceCar:
      setCameraDistance(1.8f);
      if (line) line->visible = true;
      if (auto* ai = target.component<city::AIVehicle>()) ai->forwardSpeed = 0.0f;
      if (auto* seat = target.component<city::CarComponents>(); seat && seat->driving) seat->driving = false;
      attachTo(target);
      if (ropeStartDistance(target) > 8.0f) dragStep(target, 1.5f);
      break;
    case common::TargetKind::Bike:
      setCameraDistance(6.0f);
      if (line) line->visible = true;
      if (auto* ai = target.component<city::AIVehicle>()) {
        ai->pull = true;
        ai->forwardSpeed = 0.0f;
      }
      if (target.component<city::BikeControl>()) {
        // Queued on each frame of the carry. The first turn comes 0.2 s in, nearoff sets near 0.5
        // s after that, and from then on the queued calls return at once.
        callLater("rotationApplyNearState", 0.2f);
        if (auto* seat = target.component<city::BikeComponents>()) seat->driving = false;
      }
      attachTo(target);
      if (ropeStartDistance(target) > 8.0f) dragStep(target, 1.5f);
      break;
    default:
      break;
  }
}

// Lets go of the target and gives moving vehicles their own drive back: the AI for cars and bikes,
// plus the control that fits the tag. For other tags the reference to the copy is dropped, while
// the copy itself stays in the scene.
void ropethrowscript::release(SceneObject& target) {
  const std::string& tag = target.tag();
  releaseRope();
  if (tag == "MovingVehicle" || tag == "policeai" || tag == "yellow" || tag == "red" || tag == "black") {
    if (auto* ai = target.component<city::AIVehicle>()) ai->setEnabled(true);
    if (tag == "MovingVehicle") {
      if (auto* drive = target.component<city::VehicleControl>()) drive->setEnabled(true);
    } else if (tag != "policeai") {
      if (auto* drive = target.component<city::BikeControl>()) drive->setEnabled(true);
    }
    return;
  }
  ragdollobject = nullptr;
}

// Ends pull and carry alike. Hiding the line is what allows the next shot with K.
void ropethrowscript::releaseRope() {
  if (graphics::LineShape* line = ropeLine()) line->visible = false;
  pullnear = false;
  cancelpull = false;
}


void ropethrowscript::attack() {
  if (plani) plani->play("attack");
  auto* world = runtime().service<physics::PhysicsWorld>();
  SceneObject* from = empty.get();
  // Stored even when no ray can be cast: an empty record replaces the last hit, which supers and
  // superCarry would otherwise go on using.
  superrays = world && from ? world->rayCast(from->position(), -from->forward(), kAttackReach) : physics::HitRecord{};
  superhit = superrays.hit();
  SceneObject* o = superrays.object();
  // An attack that meets nothing ends here and leaves the rope as it is; one that meets an object
  // goes on to attackHit, which lets the rope go.
  if (!o) return;
  if (findKnockDown(o->tag())) playEffect(hitFlash, superrays.point);  // the people the attack knocks down
  // Just things with a physics body are thrown, and not the goat itself, loose bones or the
  // street. frameStep looks at objecthit after this call, so the knock-down starts within the same
  // frame.
  if (o->component<physics::PhysicsBody>() && o->name() != common::kPlayerName && o->tag() != common::kTagBone &&
      o->tag() != common::kTagStreet) {
    callLater("supers", kSupersDelay);
    callLater("jussgo", kJussgoDelay);
    objecthit = true;
    // Replaces whatever the close probe had put here.
    pulledObject = o;
  }
  attackHit(*o);
}

// Stops a vehicle and takes its driver out. The key may be held, so this can run on many frames in
// a row; the emptied driver reference is what limits the payment to one per driver.
void ropethrowscript::attackHit(SceneObject& o) {
  const std::string& tag = o.tag();
  releaseRope();
  if (tag == "MovingVehicle" || tag == "policeai") {
    if (tag == "MovingVehicle") {
      if (auto* ai = o.component<city::AIVehicle>()) ai->forwardSpeed = 0.0f;
    } else if (auto* chaser = o.component<police::polisechasescript>()) {
      chaser->setEnabled(false);
    }
    auto* seat = o.component<city::CarComponents>();
    if (!seat) log::warn("attack: '{}' tagged '{}' has no CarComponents", o.path(), tag);
    if (seat && seat->driver) {
      seat->driver->setActive(false);
      seat->driver = nullptr;
      pay(CoinAward::CarAttack);
    }
    return;
  }
  // People and loose things need nothing more here, as knockDown and superCarry deal with them.
  if (!isBike(tag)) return;
  if (auto* ai = o.component<city::AIVehicle>()) {
    ai->pull = true;
    ai->forwardSpeed = 0.0f;
  }
  auto* seat = o.component<city::BikeComponents>();
  if (!seat) log::warn("attack: '{}' tagged '{}' has no BikeComponents", o.path(), tag);
  if (!seat || !seat->driver) return;
  seat->driving = false;
  seat->driver->setActive(false);
  seat->driver = nullptr;
  playHitSound(0);
  pay(CoinAward::BikeAttack);
  SceneObject* copy = riderCopy(tag);
  ragdollobject = copy;
  rgdobject = copy ? boneAt(*copy, tag) : nullptr;
}

// Makes the copy of a bike's rider where the attack ray struck. The result is null when the tag
// has no template or the object that was hit is gone.
SceneObject* ropethrowscript::riderCopy(const std::string& tag) {
  const common::TargetTag* row = common::findTargetTag(tag);
  const SceneObject* templ = row ? ragdollTemplateFor(*row) : nullptr;
  SceneObject* at = superrays.colliderObject();
  if (!templ) log::warn("attack: no rider template for tag '{}' on '{}'", tag, object().path());
  return templ && at ? ragdollCopy(templ, *at) : nullptr;
}

// The super attack: the super carry starts, and a rider the attack left on its bike falls off.
void ropethrowscript::supers() {
  // Runs 0.15 s after an attack frame and reads superrays afresh, so it acts on the latest attack,
  // whose target may have been destroyed in the meantime.
  objecthit = true;
  justgo = true;
  SceneObject* o = superrays.object();
  if (!o || !isBike(o->tag())) return;
  const std::string& tag = o->tag();
  if (tag != "yellow" && !o->component<city::BikeControl>()) return;
  if (auto* ai = o->component<city::AIVehicle>()) ai->pull = true;
  auto* seat = o->component<city::BikeComponents>();
  // attackHit empties the seat on the same hit, so the lines below matter for a seat that still
  // has its driver by now.
  if (!seat || !seat->driver) return;
  seat->driving = false;
  if (tag == "yellow") seat->driver->setActive(false);
  seat->driver = nullptr;
  ragdollobject = riderCopy(tag);
}

// Runs from supers until jussgo, about 2 s for a single attack, and moves two things: the object
// the ray struck, if it still exists, and the copy that knockDown left in hitObject.
void ropethrowscript::superCarry() {
  SceneObject* o = superrays.object();
  if (o && o->component<physics::PhysicsBody>()) {
    const bool person = isPedestrianModel(o->tag());
    neckCarry(*o, person ? 0.2f : 0.13f, person ? 0.251f : 0.5f);
    spinStep(*o, person ? 3.0f : 4.0f);
  }
  // The copy is given its forward step first; the two steps add, so the order does not show.
  if (SceneObject* h = hitObject.get()) {
    neckCarry(*h, 0.13f, 0.251f);
    spinStep(*h, 3.0f);
  }
}

// Called on each frame while objecthit holds, so each branch must bear repeating. Cars get a flag
// on their chaser, bikes with a BikeControl lose one part, and people with a row in both tables
// are swapped for a thrown copy.
void ropethrowscript::knockDown(SceneObject& o) {
  const std::string& tag = o.tag();
  if (tag == "MovingVehicle" || tag == "policeai") {
    if (auto* chaser = o.component<police::polisechasescript>()) chaser->rotate = true;
    return;
  }
  if (isBike(tag)) {
    if (o.component<city::BikeControl>())
      if (SceneObject* part = o.childAtPath({0, 2, 8})) part->setActive(false);
    return;
  }
  const KnockDownRow* row = findKnockDown(tag);
  const common::TargetTag* target = common::findTargetTag(tag);
  if (!row || !target) return;

  if (row->facesGoat) {
    const math::Vec3 to = object().position() - o.position();
    // With both at the same spot there is no direction to look along, so the turn is skipped.
    if (glm::dot(to, to) > 1e-12f)
      o.setRotation(math::slerp(o.rotation(), math::lookRotation(to), deltaTime() * kKnockDownTurnRate));
  }
  bool& guard = row->officer ? policeragdollcreated : ragdollcreated;
  // While the flag is down a copy has already been made for this knock-down; further calls get no
  // further than the turn above.
  if (!guard) return;
  guard = false;
  playHitSound(target->hitSound);
  // The person is taken out of collision and hidden before the copy appears almost in the same
  // place.
  if (auto* shape = o.component<physics::CollisionShape>()) shape->setEnabled(false);
  o.setActive(false);
  const SceneObject* templ = ragdollTemplateFor(*target);
  if (!templ) log::warn("knock-down: no ragdoll template for tag '{}' on '{}'", tag, object().path());
  SceneObject* copy = templ ? ragdollCopy(templ, o) : nullptr;
  // Stored even when it is null, so superCarry does not go on moving the copy of an earlier
  // knock-down.
  hitObject = copy;
  pay(row->award);
  // Comes after ragdollCopy, which still reads the position and rotation of o.
  destroy(&o);
  if (!copy) return;
  // This copy gets a single push on one bone. The others get one carry and spin step here, and
  // superCarry goes on moving either sort through hitObject.
  if (row->pushBone) {
    SceneObject* bone = copy->childAtPath({2, 0});
    auto* body = bone ? bone->component<physics::PhysicsBody>() : nullptr;
    if (!body) log::warn("knock-down: copy '{}' has no body at child path 2, 0", copy->name());
    if (body) body->addForce(bone->forward() * kKnockDownPush);
    return;
  }
  neckCarry(*copy, row->neckUp, row->neckForward);
  spinStep(*copy, row->spin);
}


// Lays the line from gb to the object and moves neither of them; followOnRope is the counterpart
// that also drags and spins.
void ropethrowscript::attachTo(const SceneObject& o) {
  graphics::LineShape* line = ropeLine();
  if (!line || !gb) return;
  line->point0 = gb->position();
  line->point1 = o.position();
}

float ropethrowscript::ropeStartDistance(const SceneObject& o) const {
  graphics::LineShape* line = ropeLine();
  // Without a line the distance counts as 0, so the callers' tests against 6 and 8 fail and
  // nothing is dragged.
  return line ? glm::distance(o.position(), line->point0) : 0.0f;
}

void ropethrowscript::dragStep(SceneObject& o, float f) const {
  // Covers a share of the gap per frame, scaled by frame time: with a factor of 1.5 at 60 frames a
  // second the share is 0.025, which moves an object 8 away by 0.2. The object therefore slows
  // down as it nears the rope's start.
  if (graphics::LineShape* line = ropeLine()) o.setPosition(math::lerp(o.position(), line->point0, deltaTime() * f));
}

// The turn is about `a` degrees per axis plus the current quaternion's components taken as degrees.
void ropethrowscript::spinStep(SceneObject& o, float a) {
  // Each component lies between -1 and 1. At a step of 10 they shift the turn by a tenth at most,
  // but at 0.2 they outweigh the step and can even reverse it.
  const math::Quat q = o.rotation();
  o.rotateLocal(math::Vec3(q.x + a, q.y + a, q.z + a));
}

void ropethrowscript::neckCarry(SceneObject& o, float u, float f) const {
  const SceneObject* n = neck.get();
  if (!n) return;
  math::Vec3 p = o.position();
  // Going from p to p plus an axis by a share adds that share of the axis. With up along Y and
  // forward along Z, 0.13 and 0.251 add (0, 0.13, 0.251) per call, without regard to frame time.
  p = math::lerp(p, p + n->up(), u);
  p = math::lerp(p, p + n->forward(), f);
  o.setPosition(p);
}

void ropethrowscript::lift(SceneObject& o, float h) { o.setPosition(o.position() + math::Vec3(0.0f, h, 0.0f)); }

void ropethrowscript::followOnRope(SceneObject& o) const {
  // Noted before the drag, so the line's end trails the object by one step.
  if (graphics::LineShape* line = ropeLine()) line->point1 = o.position();
  dragStep(o, 1.5f);
  spinStep(o, 0.2f);
}

const SceneObject* ropethrowscript::ragdollTemplateFor(const common::TargetTag& row) const {
  if (row.kind == common::TargetKind::Officer) return policeragdoll.get();
  // The row's number is an index into the list set up in the scene; a negative one or one past the
  // end means that there is no template.
  if (row.ragdollTemplate < 0 || static_cast<size_t>(row.ragdollTemplate) >= ragdoll.size()) return nullptr;
  return ragdoll[static_cast<size_t>(row.ragdollTemplate)].get();
}

// Returns the copy together with the bone that hangs on the rope. A copy can come back without a
// bone when the template lacks the path; callers must test the two apart.
std::pair<SceneObject*, SceneObject*> ropethrowscript::ropedCopy(const common::TargetTag& row) {
  const SceneObject* templ = ragdollTemplateFor(row);
  SceneObject* source = centerHit.colliderObject();
  SceneObject* copy = templ && source ? ragdollCopy(templ, *source) : nullptr;
  SceneObject* bone = copy ? boneAt(*copy, row.tag) : nullptr;
  if (copy && !bone) log::error("ragdoll template '{}' lacks the rope bone for tag '{}'", templ->name(), row.tag);
  return {copy, bone};
}

SceneObject* ropethrowscript::ragdollCopy(const SceneObject* templ, const SceneObject& source) {
  return spawn(templ, source.position() + math::Vec3(0.0f, 1.0f, 0.0f), source.rotation());
}

void ropethrowscript::setGravity(SceneObject& copy, bool on) {
  // A ragdoll has a body per limb, so the switch has to reach all bodies below the root.
  for (physics::PhysicsBody* b : copy.componentsInChildren<physics::PhysicsBody>()) b->setUseGravity(on);
}

void ropethrowscript::setCameraDistance(float d) const {
  if (!pbb) return;
  if (auto* camera = pbb->object().component<player::CameraBehaviour>()) camera->maxDistance = d;
}

void ropethrowscript::playHitSound(int index) const {
  // A missing sound is logged and passed over, so a catch or knock-down goes on without it.
  if (index < 0 || static_cast<size_t>(index) >= die.size() || !die[index]) {
    log::warn("rope: no hit sound {} on '{}'", index, object().path());
    return;
  }
  die[index]->play();
}

// Looked up afresh on each call and null when gb is unset or carries no line, which is why callers
// test the result before they use it.
graphics::LineShape* ropethrowscript::ropeLine() const { return gb ? gb->component<graphics::LineShape>() : nullptr; }

SceneObject* ropethrowscript::cameraObject() const { return pbb ? pbb->cam.get() : nullptr; }

// Null has two meanings here: there is no target, or its tag is not in the table.
const common::TargetTag* ropethrowscript::targetRow() const {
  SceneObject* t = target();
  return t ? common::findTargetTag(t->tag()) : nullptr;
}


void ropethrowscript::pay(CoinAward award) {
  const CoinAwardRow& row = coinAward(award);
  // A kill also raises the crime rate. An officer's catch gives 15 coins and adds 0.05, while an
  // attack on a car gives 35 coins and leaves the rate alone.
  if (row.kill) Kills();
  store().setInt(common::kGameCoins, common::addToBank(store().getInt(common::kGameCoins), row.coins));
}

void ropethrowscript::playEffect(const scene::ComponentRef<graphics::ParticleBurst>& effect, const math::Vec3& at) {
  if (graphics::ParticleBurst* burst = effect.get()) burst->playAt(at);
}

void ropethrowscript::Kills() {
  killState = true;
  store().setFloat(common::kCrimeRate, store().getFloat(common::kCrimeRate) + 0.05f);
}

void ropethrowscript::Call_Fun() { Kills(); }

void ropethrowscript::Police() {
  if (!policeState) policeState = true;
}

void ropethrowscript::PoliceOff() {}
void ropethrowscript::instloading() {}
void ropethrowscript::closeLoading() {}
void ropethrowscript::showratings() {}

void ropethrowscript::oks() {
  if (ratingss) ratingss->setActive(false);
  // Any value above 2 stops the countdown in countDown, so the question does not come due again.
  store().setInt(common::kTickss, 4);
  auto* urls = runtime().service<host::UrlOpener>();
  const auto* settings = runtime().service<host::GameSettings>();
  if (urls && settings) urls->open(settings->storePageUrl());
}

void ropethrowscript::cancels() {
  // The countdown starts over from 300 s, as long as the count raised below is still 2 or less.
  ratinglefts = 300.0f;
  dis = true;
  store().setInt(common::kTickss, store().getInt(common::kTickss) + 1);
  if (ratingss) ratingss->setActive(false);
  for (const scene::ObjectRef& c : controls)
    if (c) c->setActive(true);
}


// Ends the super carry. The copy is let go of, not destroyed, and stays where the carry left it.
void ropethrowscript::jussgo() {
  justgo = false;
  hitObject = nullptr;
}

void ropethrowscript::lookfal() { lookonce = false; }

// Lets pedestrians be copied again. pulledObject outlives objecthit by a second, but knockDown
// needs both and so stops at once.
void ropethrowscript::stopObjecthit() {
  objecthit = false;
  ragdollcreated = true;
  callLater("destoryobject", 1.0f);
}

void ropethrowscript::stopPoliceObjecthit() {
  objecthit = false;
  // frameStep queues this call next to stopObjecthit, so both flags are raised again whichever
  // kind of person was knocked down.
  policeragdollcreated = true;
  callLater("destoryobject", 1.0f);
}

void ropethrowscript::destoryobject() { pulledObject = nullptr; }

void ropethrowscript::turnByCamera(SceneObject* o, const math::Vec3& axis, float scale) {
  // The scaled axis is used as degrees about the object's own three axes: a camera right of (1, 0,
  // 0) with scale 6 turns it by (6, 0, 0).
  if (o) o->rotateLocal(axis * scale);
}

void ropethrowscript::rotationApply() {
  if (SceneObject* cam = cameraObject()) turnByCamera(pulledObject.get(), cam->right(), 6.0f);
}

void ropethrowscript::rotationApplyMoving() {
  log::info("move");
  if (SceneObject* cam = cameraObject()) turnByCamera(pulledObject.get(), cam->forward(), 20.0f);
}

void ropethrowscript::rotationApplyNear() {
  // Turns go on until leanoff sets the flag, 0.3 s after the first one; near works the same way
  // for the calls from the bike carry.
  if (lean) return;
  if (SceneObject* cam = cameraObject()) turnByCamera(target(), cam->right(), 5.0f);
  callLater("leanoff", 0.3f);
}

void ropethrowscript::rotationApplyNearState() {
  if (near) return;
  if (SceneObject* cam = cameraObject()) turnByCamera(target(), cam->right(), 40.0f);
  callLater("nearoff", 0.5f);
}
void ropethrowscript::leanoff() { lean = true; }
void ropethrowscript::nearoff() { near = true; }

// The object is read from the reference at the time of the call, so a copy caught later is not
// affected.
void ropethrowscript::destroyHuman() { destroy(ragdollobject.get(), 150.0f); }
void ropethrowscript::destroyPolice() { destroy(policeragdollobject.get(), 150.0f); }

void ropethrowscript::instad() {
  if (SceneObject* a = ads.get()) spawn(a, a->position(), a->rotation());
}

void ropethrowscript::clrpolice() {
  instad();
  // Back at zero the rate is under checkCrime's limit, so Police is not asked for again until
  // enough new kills add up.
  store().setFloat(common::kCrimeRate, 0.0f);
  for (SceneObject* car : runtime().findAllByTag("policeai")) destroy(car);
  for (SceneObject* officer : runtime().findAllByTag("police"))
    if (officer->component<police::policeshootscript>()) destroy(officer);
  // These two tags are also worn by ordinary pedestrians; the Rotate_Round component tells the
  // attackers apart, just as policeshootscript does for the officers above.
  for (const char* tag : {"2", "5"})
    for (SceneObject* attacker : runtime().findAllByTag(tag))
      if (attacker->component<police::Rotate_Round>()) destroy(attacker);
}

}  // namespace hw::rope
