/*
 * Lets two environment variables override how the game is drawn: one replaces the chosen quality,
 * the other takes parts out of the settings, and both are read once and kept in statics.
 */
#include "render/quality.h"

#include <cstdlib>
#include <string>

namespace hw::render {

Quality effectiveQuality(Quality chosen) {
  // Read once at the first frame, before any thread of ours starts.
  static const std::optional<Quality> forced = [] {
    const char* value = std::getenv("HORNWILD_QUALITY");  // NOLINT(concurrency-mt-unsafe)
    // An unknown name gives nullopt, so the player's choice stands.
    return value ? qualityFromName(value) : std::nullopt;
  }();
  return forced.value_or(chosen);
}

QualitySettings withoutParts(QualitySettings q) {
  static const std::string off = [] {
    const char* value = std::getenv("HORNWILD_LOOK_OFF");  // NOLINT(concurrency-mt-unsafe): read once
    return std::string(value ? value : "");
  }();
  const std::string_view o(off);
  // msaa2 is tested first because it contains msaa, which would otherwise match and give 0
  // samples.
  if (o.find("msaa2") != o.npos) q.msaaSamples = 2;
  else if (o.find("msaa") != o.npos) q.msaaSamples = 0;
  if (o.find("shadow") != o.npos) q.shadowMapSize = 0;
  if (o.find("detail") != o.npos) q.facades = false;
  if (o.find("dress") != o.npos) q.streetDressing = false;
  if (o.find("glass") != o.npos) q.vehicleGlass = false;
  return q;
}

}  // namespace hw::render
