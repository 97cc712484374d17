#include "city/traffic_lanes.h"

#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace hw::city {

void TrafficLanes::describe(scene::ClassBuilder<TrafficLanes>& c) { c.field("file", &TrafficLanes::file); }

void TrafficLanes::onCreated() {
  if (file.empty()) return;
  const auto path = runtime().contentDir() / "resources" / (file + ".json");
  std::ifstream in(path);
  if (!in) {
    log::error("TrafficLanes on '{}': cannot open {}; the city has no traffic lanes", object().path(), path.string());
    return;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  std::string error = "not valid JSON";
  LaneGraph g;
  if (j.is_discarded() || !g.parse(j, error)) {
    log::error("{}: {}; the city has no traffic lanes", path.string(), error);
    return;
  }
  graph_ = std::move(g);
}

LightColour TrafficLanes::light(int crossing, int axis) const {
  return graph_.light(crossing, axis, static_cast<float>(clock().time));
}

}  // namespace hw::city
