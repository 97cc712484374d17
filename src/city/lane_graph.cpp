/*
 * Turns lane JSON into checked vectors of lanes and crossings, then answers geometry and traffic
 * light queries from them. parse() fills the graph and stops at the first bad entry, so a graph is
 * fit for use only after it returned true. The queries change nothing and rely on what parsing
 * established: lanes of non-zero length and indices that fit. The light colour is computed from
 * the time passed in, with no stored state to advance.
 */
#include "city/lane_graph.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace hw::city {

namespace {

// May leave `out` partly written on failure, so callers drop the entry when it returns false.
bool readVec3(const nlohmann::json& j, math::Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
    // Checked after narrowing: 1e39 is finite as a double but not as a float.
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

}  // namespace

bool LaneGraph::parse(const nlohmann::json& j, std::string& error) {
  lanes_.clear();
  crossings_.clear();
  if (!j.is_object() || !j.contains("lanes") || !j["lanes"].is_array()) {
    error = "expects an object with a list 'lanes' (and optionally 'crossings')";
    return false;
  }
  // All three settings are checked before any is stored. A missing one keeps the member's current
  // value.
  for (const char* key : {"greenSeconds", "amberSeconds", "stopLine"}) {
    if (!j.contains(key)) continue;
    if (!j[key].is_number() || j[key].get<float>() < 0.0f) {
      error = std::string("'") + key + "' expects a number of 0 or more";
      return false;
    }
  }
  greenSeconds = j.value("greenSeconds", greenSeconds);
  amberSeconds = j.value("amberSeconds", amberSeconds);
  stopLine = j.value("stopLine", stopLine);

  // Crossings come before lanes because each lane's 'crossing' index is checked against the
  // finished list.
  if (j.contains("crossings")) {
    if (!j["crossings"].is_array()) {
      error = "'crossings' expects a list";
      return false;
    }
    for (size_t i = 0; i < j["crossings"].size(); ++i) {
      const auto& c = j["crossings"][i];
      Crossing x;
      if (!c.is_object() || !c.contains("position") || !readVec3(c["position"], x.position)) {
        error = "crossing " + std::to_string(i) + ": 'position' expects [x, y, z]";
        return false;
      }
      x.offset = c.value("offset", 0.0f);
      crossings_.push_back(x);
    }
  }
  const auto& lanes = j["lanes"];
  for (size_t i = 0; i < lanes.size(); ++i) {
    const auto& l = lanes[i];
    const std::string at = "lane " + std::to_string(i) + ": ";
    Lane lane;
    if (!l.is_object() || !l.contains("from") || !readVec3(l["from"], lane.from) || !l.contains("to") ||
        !readVec3(l["to"], lane.to)) {
      error = at + "'from' and 'to' expect [x, y, z]";
      return false;
    }
    // nearestLane() and pointOn() divide by the length, so a lane shorter than a millimetre is
    // refused.
    if (lane.length() < 1e-3f) {
      error = at + "'from' and 'to' are the same point";
      return false;
    }
    lane.crossing = l.value("crossing", -1);
    if (lane.crossing < -1 || lane.crossing >= static_cast<int>(crossings_.size())) {
      error = at + "'crossing' " + std::to_string(lane.crossing) + " is not a crossing of the file";
      return false;
    }
    lane.axis = l.value("axis", 0);
    if (lane.axis != 0 && lane.axis != 1) {
      error = at + "'axis' expects 0 (along X) or 1 (along Z)";
      return false;
    }
    if (l.contains("next")) {
      if (!l["next"].is_array()) {
        error = at + "'next' expects a list of lane indices";
        return false;
      }
      for (const auto& n : l["next"]) {
        // Compared with the JSON list, not lanes_, since a lane may name one that comes later:
        // lane 0 of three can lead to lane 2.
        if (!n.is_number_integer() || n.get<int>() < 0 || n.get<int>() >= static_cast<int>(lanes.size())) {
          error = at + "'next' names a lane that is not in the file";
          return false;
        }
        lane.next.push_back(n.get<int>());
      }
    }
    lanes_.push_back(std::move(lane));
  }
  return true;
}

int LaneGraph::nearestLane(const math::Vec3& p, float* along, const math::Vec3* heading) const {
  if (heading) {
    // The heading is flattened to the ground plane. A zero heading matches no lane, and the search
    // falls through to all of them.
    const math::Vec3 h = math::normalizedOrZero(math::Vec3(heading->x, 0.0f, heading->z));
    LaneGraph same;
    std::vector<int> index;
    for (size_t i = 0; i < lanes_.size(); ++i)
      if (glm::dot(h, (lanes_[i].to - lanes_[i].from) / lanes_[i].length()) >= 0.5f) {
        // The matching lanes go into a temporary graph, and `index` maps its positions back: if
        // lanes 1 and 4 match, a result of 1 means lane 4.
        same.lanes_.push_back(lanes_[i]);
        index.push_back(static_cast<int>(i));
      }
    const int found = same.nearestLane(p, along);
    if (found >= 0) return index[static_cast<size_t>(found)];
  }
  int best = -1;
  float bestDistance = std::numeric_limits<float>::infinity();
  float bestAlong = 0.0f;
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const Lane& l = lanes_[i];
    const math::Vec3 d = l.to - l.from;
    const float len = glm::length(d);
    // Projects `p` onto the lane and clamps to its ends. On a lane from x = 0 to 10, a point at x
    // = 4 gives 40 / 100 = 0.4, so 4 m along.
    const float t = std::clamp(glm::dot(p - l.from, d) / (len * len), 0.0f, 1.0f);
    const float dist = glm::distance(p, l.from + d * t);
    if (dist < bestDistance) {
      bestDistance = dist;
      best = static_cast<int>(i);
      bestAlong = t * len;
    }
  }
  if (along) *along = bestAlong;
  return best;
}

math::Vec3 LaneGraph::pointOn(int lane, float along) const {
  const Lane& l = lanes_.at(static_cast<size_t>(lane));
  const float len = l.length();
  return l.from + (l.to - l.from) * std::clamp(along / len, 0.0f, 1.0f);
}

// A lane without a crossing (-1) sees green. With 8 s green and 2 s amber, half a cycle is 10 s:
// at 13 s the Z street is 3 s into its green, and at 19 s it shows amber.
LightColour LaneGraph::light(int crossing, int axis, float time) const {
  if (crossing < 0 || crossing >= static_cast<int>(crossings_.size())) return LightColour::Green;
  const float half = greenSeconds + amberSeconds;
  if (half <= 0.0f) return LightColour::Green;
  float t = std::fmod(time + crossings_[static_cast<size_t>(crossing)].offset, 2.0f * half);
  // fmod keeps the sign of its input, so a negative offset needs one more cycle: -3 becomes 17 of
  // 20 s.
  if (t < 0.0f) t += 2.0f * half;
  const int greenAxis = t < half ? 0 : 1;
  if (axis != greenAxis) return LightColour::Red;
  return std::fmod(t, half) < greenSeconds ? LightColour::Green : LightColour::Amber;
}

}  // namespace hw::city
