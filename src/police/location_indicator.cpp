/*
 * Writes a fixed debug line for a stay report, chosen by the volume's own tag and not by what is
 * inside.
 */
#include "police/location_indicator.h"

#include "platform/scene/class_builder.h"

#include "platform/log/log.h"

#include <array>
#include <string_view>

namespace hw::police {

namespace {
struct Location {
  std::string_view tag;
  std::string_view line;
};
constexpr std::array<Location, 4> kLocations = {{
    {"location1", "yes he is here at location1"},
    {"location2", "yes he is here at location2"},
    {"location3", "yes he is here at location3"},
    {"location4", "yes he is here at location4"},
}};
}  // namespace

void LocationIndicator::describe(scene::ClassBuilder<LocationIndicator>&) {}

void LocationIndicator::triggerStay(physics::CollisionShape&) {
  // The first matching row ends the search, so a report logs at most one line, and none without a
  // listed tag.
  for (const Location& l : kLocations)
    if (object().hasTag(l.tag)) {
      log::debug("{}", l.line);
      return;
    }
}

}  // namespace hw::police
