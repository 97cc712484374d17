#pragma once
// The city's lane graph: directed lanes between points, each lane knowing the lanes a car may
// take at its end and, when it ends at a crossing, that crossing and the street axis it runs on.
// Read from a JSON file in content (see content/resources/city/lanes.json).

#include "platform/math/math.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace hw::city {

enum class LightColour { Green, Amber, Red };

struct Lane {
  math::Vec3 from{0.0f};
  math::Vec3 to{0.0f};
  int crossing = -1;      // the crossing at its end, -1: none
  int axis = 0;           // 0: the street runs along X, 1: along Z
  std::vector<int> next;  // lanes that start where this one ends
  float length() const { return glm::distance(from, to); }
};

struct Crossing {
  math::Vec3 position{0.0f};
  float offset = 0.0f;  // seconds the light cycle is shifted by
};

class LaneGraph {
 public:
  /// Reads the graph; false with a message naming the entry at fault.
  bool parse(const nlohmann::json& j, std::string& error);

  const std::vector<Lane>& lanes() const { return lanes_; }
  const std::vector<Crossing>& crossings() const { return crossings_; }
  bool empty() const { return lanes_.empty(); }

  /// The lane nearest to `p` (-1 when there are none) and how far along it `p` lies, in metres.
  /// With a heading, only lanes running within 60 degrees of it count (when there are any).
  int nearestLane(const math::Vec3& p, float* along = nullptr, const math::Vec3* heading = nullptr) const;
  /// The point `along` metres from the start of a lane (clamped to the lane).
  math::Vec3 pointOn(int lane, float along) const;

  /// The light at `crossing` for cars on `axis` at `time` seconds. Each cycle gives the X street
  /// green then amber, then the Z street green then amber; the other street is red meanwhile.
  LightColour light(int crossing, int axis, float time) const;

  float greenSeconds = 8.0f;  // seconds
  float amberSeconds = 2.0f;  // seconds
  float stopLine = 0.5f;      // metres before a lane's end (the crossing) where cars wait

 private:
  std::vector<Lane> lanes_;
  std::vector<Crossing> crossings_;
};

}  // namespace hw::city
