/*
 * Each frame handles cars and then bikes with the same routine: drop dead or distant vehicles from
 * the live list, then try random lane points until the count is met or the attempts run out. A
 * spawn attempt can fail for many reasons and is simply retried on a later frame, so the count is
 * a target and not a guarantee. Both live lists are consulted for clearance, which keeps the two
 * kinds apart. Nothing runs until the player and a non-empty lane graph are there.
 */
#include "city/traffic_spawner.h"

#include "common/target_tags.h"
#include "platform/scene/class_builder.h"

#include "city/ai_vehicle.h"
#include "city/traffic_lanes.h"
#include "platform/scene/scene_runtime.h"
#include "common/game_run.h"

#include <algorithm>

namespace hw::city {

namespace {
constexpr float kClearOfCrossing = 4.0f;  // metres after a lane's start
constexpr float kQueueRoom = 10.0f;       // metres before its end
}  // namespace

void TrafficSpawner::describe(scene::ClassBuilder<TrafficSpawner>& c) {
  c.field("player", &TrafficSpawner::player)
      .field("lanes", &TrafficSpawner::lanes)
      .field("cars", &TrafficSpawner::cars)
      .field("bikes", &TrafficSpawner::bikes)
      .field("carCount", &TrafficSpawner::carCount)
      .field("bikeCount", &TrafficSpawner::bikeCount)
      .field("minSpawnDistance", &TrafficSpawner::minSpawnDistance)
      .field("spawnRadius", &TrafficSpawner::spawnRadius)
      .field("recycleDistance", &TrafficSpawner::recycleDistance)
      .field("clearance", &TrafficSpawner::clearance)
      .field("attemptsPerFrame", &TrafficSpawner::attemptsPerFrame);
}

void TrafficSpawner::start() {
  lanes_ = lanes ? lanes.get() : runtime().findComponent<TrafficLanes>();
  if (!player) player = runtime().findByName(common::kPlayerName);
}

std::vector<scene::SceneObject*> TrafficSpawner::vehicles() const {
  std::vector<scene::SceneObject*> out;
  for (const auto* list : {&liveCars_, &liveBikes_})
    for (const scene::ObjectRef& r : *list)
      if (r) out.push_back(r.get());
  return out;
}

void TrafficSpawner::frameStep() {
  // Looked up each frame, so spawning and recycling pause while the player is gone.
  const scene::SceneObject* goat = player.get();
  if (!goat || !lanes_ || lanes_->graph().empty()) return;
  keep(liveCars_, cars, carCount, *goat);
  keep(liveBikes_, bikes, bikeCount, *goat);
}

void TrafficSpawner::keep(std::vector<scene::ObjectRef>& live, const std::vector<scene::ObjectRef>& templates,
                          int count, const scene::SceneObject& goat) {
  const common::GoatRope* rope = common::GameRun::of(runtime()).ropethrow.get();
  // The rope's hit object counts as held only during a pull or its cancelling. It is spared the
  // distance test below.
  const scene::SceneObject* held = rope && (rope->pullnear || rope->cancelpull) ? rope->centerHit.object() : nullptr;
  std::erase_if(live, [&](const scene::ObjectRef& r) {
    scene::SceneObject* v = r.get();
    // A vehicle already due for destruction leaves the list now, so its place can be refilled this
    // frame.
    if (!v || v->destroyPending()) return true;
    if (v != held && glm::distance(v->position(), goat.position()) > recycleDistance) {
      destroy(v);
      return true;
    }
    return false;
  });
  // Tested after the recycling, which still has to happen when there is nothing to copy.
  if (templates.empty()) return;
  // Failed tries count too: with 9 of 12 alive and 4 attempts, at most 3 vehicles are added.
  for (int i = 0; i < attemptsPerFrame && static_cast<int>(live.size()) < count; ++i) spawnOne(live, templates, goat);
}

bool TrafficSpawner::spawnOne(std::vector<scene::ObjectRef>& live, const std::vector<scene::ObjectRef>& templates,
                              const scene::SceneObject& goat) {
  math::Random& r = runtime().random();
  const LaneGraph& g = lanes_->graph();
  // Needs at least one lane, which frameStep() has checked.
  const int lane = r.range(0, static_cast<int>(g.lanes().size()));
  const Lane& l = g.lanes()[static_cast<size_t>(lane)];
  // Clear of both crossings and of the queue at the lane's end.
  const float room = l.length() - kQueueRoom - kClearOfCrossing;
  // A lane of 14 m or less has no room. One of 30 m leaves 16 m, so points fall 4 to 20 m from its
  // start.
  if (room <= 0.0f) return false;
  const math::Vec3 p = g.pointOn(lane, kClearOfCrossing + r.range(0.0f, room));
  // Measured on the ground plane, so height differences don't matter. recycleDistance should stay
  // above spawnRadius, or new vehicles could be removed at once.
  const float d = glm::distance(math::Vec3(p.x, 0.0f, p.z), math::Vec3(goat.position().x, 0.0f, goat.position().z));
  if (d < minSpawnDistance || d > spawnRadius || !clearAt(p)) return false;
  const scene::SceneObject* templ =
      templates[static_cast<size_t>(r.range(0, static_cast<int>(templates.size())))].get();
  if (!templ) return false;
  // The template's own position serves as an offset: one standing at y = 0.5 spawns half a metre
  // above the lane point.
  scene::SceneObject* v = spawn(templ, p + templ->position(), math::lookRotation(l.to - l.from));
  if (!v) return false;
  // Tells the driver which lane it was put on, matching the rotation given above.
  if (auto* ai = v->component<AIVehicle>()) ai->lane = lane;
  live.push_back(v);
  return true;
}

// Also keeps away from tagged vehicles that this spawner does not own.
bool TrafficSpawner::clearAt(const math::Vec3& p) const {
  for (const auto* list : {&liveCars_, &liveBikes_})
    for (const scene::ObjectRef& o : *list)
      if (o && glm::distance(o->position(), p) < clearance) return false;
  for (const char* tag : {"StationaryVehicle", "policeai"})
    for (const scene::SceneObject* o : runtime().findAllByTag(tag))
      if (glm::distance(o->position(), p) < clearance) return false;
  return true;
}

}  // namespace hw::city
