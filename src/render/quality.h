#pragma once
// The drawing quality the player picks in the options panel; a slow machine lowers it.

#include <optional>
#include <string_view>

namespace hw::render {

enum class Quality { Low, Medium, High };

constexpr std::string_view qualityName(Quality q) {
  switch (q) {
    case Quality::Low: return "low";
    case Quality::High: return "high";
    case Quality::Medium: break;
  }
  return "medium";
}

constexpr std::optional<Quality> qualityFromName(std::string_view name) {
  if (name == "low") return Quality::Low;
  if (name == "medium") return Quality::Medium;
  if (name == "high") return Quality::High;
  return std::nullopt;
}

/// What each quality draws. Low is the plain look and costs no more than it always did.
struct QualitySettings {
  int msaaSamples = 0;       // samples per pixel asked of the window's framebuffer; 0 = none
  int shadowMapSize = 0;     // texels along a side of the sun's shadow map; 0 = no shadows
  int shadowTaps = 1;        // lookups per pixel: 1 = one unfiltered read; more = that many filtered 2x2 reads
  float shadowRadius = 0.0f; // metres around the view's focus that cast and take shadows
  bool facades = false;      // the lit look: light in linear terms, facades, paving, signal heads, sun disc, rope sag
  bool streetDressing = false;  // lamps, trees, benches, bins, kerbs and the world's edge
  bool shadowEveryOtherFrame = false;  // the shadow map redrawn on every second frame only
  bool vehicleGlass = false;  // vehicles' cabins and windscreens drawn as glass (lit at evening)
};

constexpr QualitySettings qualitySettings(Quality q) {
  switch (q) {
    case Quality::Low: return {0, 0, 1, 0.0f, false, false, false, false};
    case Quality::High: return {4, 2048, 4, 60.0f, true, true, false, true};
    case Quality::Medium: break;
  }
  return {0, 1024, 1, 40.0f, true, true, true, true};
}

/// The player's choice, unless HORNWILD_QUALITY (low, medium, high) forces another for a
/// measurement or a reference picture. Read once per process.
Quality effectiveQuality(Quality chosen);
/// The settings less the parts HORNWILD_LOOK_OFF names (any of "msaa", "msaa2" for two samples,
/// "shadow", "detail", "dress", "glass"), so each part's cost can be measured on its own.
QualitySettings withoutParts(QualitySettings q);

}  // namespace hw::render
