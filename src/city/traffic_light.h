#pragma once
// The lamps of one crossing: each frame they show the colour its light gives the cars of each
// street (the cycle is the lane graph's).

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <vector>

namespace hw::graphics {
class ShapeRenderer;
}

namespace hw::city {

class TrafficLanes;

class TrafficLight : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TrafficLight";
  static void describe(scene::ClassBuilder<TrafficLight>& c);

  void start() override;
  void frameStep() override;

  scene::ComponentRef<TrafficLanes> lanes;                           // none: the first in the scene
  int crossing = 0;                                                  // index into the lane graph's crossings
  std::vector<scene::ComponentRef<graphics::ShapeRenderer>> lampsX;  // lamps facing the street along X
  std::vector<scene::ComponentRef<graphics::ShapeRenderer>> lampsZ;  // lamps facing the street along Z

 private:
  const TrafficLanes* lanes_ = nullptr;
};

}  // namespace hw::city
