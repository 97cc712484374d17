#pragma once
// The scene's lane graph, read from content when the object is created, and the clock its
// traffic lights cycle by (scaled game time since the scene started).

#include "city/lane_graph.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

#include <string>

namespace hw::city {

class TrafficLanes : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TrafficLanes";
  static void describe(scene::ClassBuilder<TrafficLanes>& c);

  void onCreated() override;

  /// Replaces the graph (tests and tools build one in code).
  void setGraph(LaneGraph graph) { graph_ = std::move(graph); }
  const LaneGraph& graph() const { return graph_; }
  /// The light cars on `axis` see at `crossing` now.
  LightColour light(int crossing, int axis) const;

  std::string file;  // content/resources/FILE.json; empty: a graph set in code

 private:
  LaneGraph graph_;
};

}  // namespace hw::city
