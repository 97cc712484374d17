/*
 * Converts area kinds to and from their lower-case names and registers NavArea's fields.
 */
#include "platform/nav/nav_area.h"

#include "platform/scene/class_builder.h"

namespace hw::nav {

// The match is exact: "Road" gives nullopt.
std::optional<Area> areaFromName(std::string_view name) {
  if (name == "sidewalk") return Area::Sidewalk;
  if (name == "crossing") return Area::Crossing;
  if (name == "road") return Area::Road;
  return std::nullopt;
}

std::string_view areaName(Area a) {
  switch (a) {
    case Area::Sidewalk: return "sidewalk";
    case Area::Crossing: return "crossing";
    case Area::Road: return "road";
  }
  // Reached only by a value outside the three kinds, cast to Area.
  return "?";
}

void NavArea::describe(scene::ClassBuilder<NavArea>& c) {
  c.field("area", &NavArea::area).field("size", &NavArea::size).field("center", &NavArea::center);
}

}  // namespace hw::nav
