#pragma once
// Keeps the streets around the goat busy: it holds a number of traffic cars and bikes alive,
// spawning copies of its templates on lanes not too near and not too far from the goat, and
// recycles those that drove far away. What the rope holds is never recycled.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::city {

class TrafficLanes;

class TrafficSpawner : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TrafficSpawner";
  static void describe(scene::ClassBuilder<TrafficSpawner>& c);

  void start() override;
  void frameStep() override;

  scene::ObjectRef player;                  // none: the object named "Player"
  scene::ComponentRef<TrafficLanes> lanes;  // none: the first in the scene
  std::vector<scene::ObjectRef> cars;       // templates of traffic cars
  std::vector<scene::ObjectRef> bikes;      // templates of bikes with riders
  int carCount = 12;
  int bikeCount = 6;
  float minSpawnDistance = 20.0f;  // metres from the goat
  float spawnRadius = 80.0f;       // metres from the goat
  float recycleDistance = 110.0f;  // metres: farther vehicles are removed
  float clearance = 10.0f;         // metres kept free around a new vehicle
  int attemptsPerFrame = 4;        // lane points tried per frame and kind

  /// The vehicles it keeps, alive ones only.
  std::vector<scene::SceneObject*> vehicles() const;

 private:
  void keep(std::vector<scene::ObjectRef>& live, const std::vector<scene::ObjectRef>& templates, int count,
            const scene::SceneObject& goat);
  bool spawnOne(std::vector<scene::ObjectRef>& live, const std::vector<scene::ObjectRef>& templates,
                const scene::SceneObject& goat);
  bool clearAt(const math::Vec3& p) const;

  const TrafficLanes* lanes_ = nullptr;
  std::vector<scene::ObjectRef> liveCars_;
  std::vector<scene::ObjectRef> liveBikes_;
};

}  // namespace hw::city
