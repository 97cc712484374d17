/*
 * Walks one person of the crowd and handles its being run over. Each frame the control lets the
 * agent plan: once the agent's desired speed has died down it draws a random sidewalk point as the
 * next destination, and the agent's velocity is passed on to the motor. A contact with a listed
 * vehicle tag ends this through runOver_, which both the frame step and later contacts check
 * first. The person is then swapped for a spawned ragdoll if its tag has one, its parts are
 * switched off, and a death sound is played last, because it may have to come from the spawned
 * copy.
 */
#include "city/ai_character_control.h"

#include "platform/scene/class_builder.h"

#include "city/walk_area.h"
#include "platform/animation/animation_controller.h"
#include "platform/audio/sound_source.h"
#include "platform/log/log.h"
#include "platform/nav/character_motor.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collision_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"
#include "common/game_run.h"

#include <array>
#include <string_view>

namespace hw::city {

namespace {

constexpr std::array<std::string_view, 4> kRunOverBy = {"MovingVehicle", "yellow", "black", "red"};

// The ragdoll template of each person kind that has one.
int ragdollIndex(std::string_view tag) {
  // The position here is also the index into the ragdoll list, so both must keep the same order:
  // tag "4" gives 2 and takes ragdoll[2]. Other tags give -1 and get no copy.
  constexpr std::array<std::string_view, 4> kKinds = {"1", "3", "4", "girl"};
  for (size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == tag) return static_cast<int>(i);
  return -1;
}

}  // namespace

void AICharacterControl::describe(scene::ClassBuilder<AICharacterControl>& c) {
  c.field("playerRoot", &AICharacterControl::playerRoot)
      .field("deathSoundClips", &AICharacterControl::deathSoundClips)
      .field("minBoundsPoint", &AICharacterControl::minBoundsPoint)
      .field("disable", &AICharacterControl::disable)
      .field("maxBoundsPoint", &AICharacterControl::maxBoundsPoint)
      .field("boundsSize", &AICharacterControl::boundsSize)
      .field("findTarget", &AICharacterControl::findTarget)
      .field("ragdollobject", &AICharacterControl::ragdollobject)
      .field("ragdoll", &AICharacterControl::ragdoll)
      .field("agent", &AICharacterControl::agent)
      .field("character", &AICharacterControl::character)
      .field("walkArea", &AICharacterControl::walkArea)
      .operation("MuckAbout", &AICharacterControl::MuckAbout);
}

// Either part may be absent. Without an agent the frame step does nothing; without a motor
// destinations are still chosen, but no move is passed on.
void AICharacterControl::start() {
  agent = object().componentInChildren<nav::NavAgent>(true);
  character = object().component<nav::CharacterMotor>();
  if (agent) {
    agent->updateRotation = false;
    agent->updatePosition = true;
  }
  if (!walkArea) walkArea = runtime().findComponent<WalkArea>();
  // One of the crowd: its figure is posed less often far off; its walking rules read no bone.
  if (auto* anim = object().component<animation::AnimationController>()) anim->levelOfDetail = true;
}

void AICharacterControl::frameStep() {
  if (runOver_ || !agent || !agent->isActiveAndEnabled()) return;
  // Without this wait, a person whose desired speed is still low while its path is pending could
  // be given another destination each frame.
  if (agent->pathPending()) return;
  MuckAbout();
  if (!character) return;
  // The motor gets half the agent's velocity, so 3 becomes 1.5. Within the stopping distance it is
  // still called, with a zero move.
  if (agent->remainingExceeds(agent->stoppingDistance))
    character->move(agent->desiredVelocity() / 2.0f, false, false);
  else
    character->move(math::Vec3(0.0f), false, false);
}

void AICharacterControl::MuckAbout() {
  if (agent && glm::length(agent->desiredVelocity()) < 0.1f) agent->setDestination(GetRandomTargetPoint());
}

math::Vec3 AICharacterControl::GetRandomTargetPoint() {
  const WalkArea* area = walkArea.get();
  if (!area) return object().position();
  // The bounds are worked out on the first call and kept. If boundsSize is already zero or more,
  // the scan is skipped and the two corner points are used as they stand.
  if (boundsSize < 0.0f) {
    const float inf = std::numeric_limits<float>::infinity();
    // The corners start inside out so that the first vertex replaces both. With no vertices they
    // stay infinite, and so does boundsSize, which the check below catches.
    minBoundsPoint = math::Vec3(inf);
    maxBoundsPoint = math::Vec3(-inf);
    for (const math::Vec3& v : area->triangulationVertices()) {
      minBoundsPoint = glm::min(minBoundsPoint, v);
      maxBoundsPoint = glm::max(maxBoundsPoint, v);
    }
    boundsSize = glm::distance(minBoundsPoint, maxBoundsPoint);
  }
  if (!std::isfinite(boundsSize)) return object().position();  // an area without vertices
  math::Random& r = runtime().random();
  const math::Vec3 p(r.range(minBoundsPoint.x, maxBoundsPoint.x), r.range(minBoundsPoint.y, maxBoundsPoint.y),
                     r.range(minBoundsPoint.z, maxBoundsPoint.z));
  // Bounds measuring 300 by 0 by 400 have a size of 500, so the search reaches 5 from the drawn
  // point.
  if (auto found = area->samplePosition(p, boundsSize / 100.0f, WalkArea::kSidewalk)) return *found;
  return object().position();
}

void AICharacterControl::contactEnter(const scene::Contact& contact) {
  const scene::SceneObject* other = contact.other.get();
  if (runOver_ || !other) return;
  for (std::string_view tag : kRunOverBy)
    if (other->tag() == tag) {
      runOver();
      return;
    }
}

// Reached at most once, since contactEnter returns early when runOver_ is set. A person whose tag
// has a ragdoll is switched off before the copy is spawned one unit higher; any other person stays
// in the scene with its body kinematic and its shape a trigger.
void AICharacterControl::runOver() {
  scene::SceneObject& me = object();
  const int kind = ragdollIndex(me.tag());
  if (kind >= 0) {
    me.setActive(false);
    const scene::SceneObject* templ =
        static_cast<size_t>(kind) < ragdoll.size() ? ragdoll[static_cast<size_t>(kind)].get() : nullptr;
    if (templ)
      ragdollobject = spawn(templ, me.position() + math::Vec3(0.0f, 1.0f, 0.0f), me.rotation());
    else
      log::error("AICharacterControl on '{}': no ragdoll template {} for tag '{}'", me.path(), kind, me.tag());
  }
  // The controller and the agent are finished for good; the components stay, switched off.
  runOver_ = true;
  if (auto* body = me.component<physics::PhysicsBody>()) body->setKinematic(true);
  if (auto* shape = me.component<physics::CollisionShape>()) {
    shape->isTrigger = true;
    shape->refresh();
  }
  if (auto* anim = me.component<animation::AnimationController>()) anim->setEnabled(false);
  if (agent) agent->setEnabled(false);
  if (character) character->setEnabled(false);
  // The rope is told of every person run over, including one that got no copy.
  if (common::GoatRope* rope = common::GameRun::of(runtime()).ropethrow.get()) rope->ragdollcreated = true;
  playDeathSound();
  setEnabled(false);
}

void AICharacterControl::playDeathSound() {
  if (deathSoundClips.empty()) {
    log::warn("AICharacterControl on '{}': deathSoundClips is empty", object().path());
    return;
  }
  auto* voice = object().componentInChildren<audio::SoundSource>(true);
  // A person replaced by its copy is inactive and cannot sound: the copy cries out instead.
  if ((!voice || !voice->isActiveAndEnabled()) && ragdollobject && !object().activeInHierarchy()) {
    voice = ragdollobject->component<audio::SoundSource>();
    if (!voice) voice = &ragdollobject->addComponent<audio::SoundSource>();
  }
  if (!voice) return;
  // With three clips this calls range(0, 3), which must leave out 3 for the index to stay valid.
  voice->clip =
      deathSoundClips[static_cast<size_t>(runtime().random().range(0, static_cast<int>(deathSoundClips.size())))];
  voice->play();
}

// Passing true lets the body go limp and false holds it still. The sound comes before the
// playerRoot check, so it plays even when no root is set.
void AICharacterControl::DisableRagdoll(bool active) {
  playDeathSound();
  scene::SceneObject* root = playerRoot.get();
  if (!root) return;
  for (physics::PhysicsBody* b : root->componentsInChildren<physics::PhysicsBody>()) b->setKinematic(!active);
  for (physics::CollisionShape* s : root->componentsInChildren<physics::CollisionShape>()) s->setEnabled(active);
}

}  // namespace hw::city
