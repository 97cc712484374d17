#pragma once
// Marks what kind of ground a part of the scene is for the navigation mesh.
//
// With a zero `size` it names the area of the static colliders on its object and below it
// (the nearest NavArea up the hierarchy wins). Static colliders with no NavArea above them
// are obstacles: they block, and their tops are not walkable (buildings, props).
// With a non-zero `size` it is a volume instead: the walkable ground inside the box (at
// `center`, turned with the object about Y) takes its area, as a crossing painted on a road.

#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hw::scene {
template <class T>
class ClassBuilder;
}

namespace hw::nav {

/// Area kinds of the navigation mesh; an area mask has bit (1 << index) for each kind.
enum class Area : uint8_t { Sidewalk = 0, Crossing = 1, Road = 2 };
inline constexpr int kAreaCount = 3;
inline constexpr uint32_t kAllAreas = (1u << kAreaCount) - 1;
constexpr uint32_t areaBit(Area a) { return 1u << static_cast<uint32_t>(a); }

/// "sidewalk", "crossing", "road"; nullopt for anything else (and for "obstacle").
std::optional<Area> areaFromName(std::string_view name);
std::string_view areaName(Area a);

class NavArea : public scene::Component {
 public:
  static constexpr std::string_view kTypeName = "NavArea";
  static void describe(scene::ClassBuilder<NavArea>& c);

  std::string area = "sidewalk";  // "sidewalk", "crossing", "road" or "obstacle"
  math::Vec3 size{0.0f};          // metres; zero: marks colliders, else a volume of this size
  math::Vec3 center{0.0f};        // metres, the volume's centre in the object's space

  bool isVolume() const { return size.x > 0.0f && size.y > 0.0f && size.z > 0.0f; }
};

}  // namespace hw::nav
