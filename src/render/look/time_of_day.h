#pragma once
// The light a frame is drawn in: the scene's sun and sky as authored (the day), or the evening
// the player can pick in the options panel, made from the day's light: the sun low and warm on
// the same bearing, a dusky sky, and the lamps and windows on.

#include "platform/math/math.h"

#include <optional>
#include <string_view>

namespace hw::render::look {

enum class TimeOfDay { Day, Evening };

constexpr std::string_view timeOfDayName(TimeOfDay t) { return t == TimeOfDay::Evening ? "evening" : "day"; }
constexpr std::optional<TimeOfDay> timeOfDayFromName(std::string_view name) {
  if (name == "day") return TimeOfDay::Day;
  if (name == "evening") return TimeOfDay::Evening;
  return std::nullopt;
}

struct Lighting {
  math::Vec3 sunTravel{0.0f, -1.0f, 0.0f};  // the way the light travels, normalised
  math::Vec3 sunColor{1.0f};                // RGB 0..1 as authored
  float intensity = 1.0f;
  math::Vec3 skyAmbient{0.5f};
  math::Vec3 groundAmbient{0.3f};
  math::Vec3 skyColor{0.42f, 0.62f, 0.9f};      // overhead
  math::Vec3 horizonColor{0.8f, 0.86f, 0.92f};  // at the horizon, and the fog
  float fogDensity = 0.006f;
};

/// The sun's height above the horizon the evening is drawn at, degrees.
inline constexpr float kEveningSunDegrees = 8.0f;

/// The evening made from a day's light: the sun kept on its bearing but low, warm and weaker,
/// a bluer and dimmer sky light, and a sky that runs from dusk blue to an orange horizon.
Lighting eveningOf(const Lighting& day);
/// How far lamps and lit windows are on, 0 with the sun high ... 1 once it has set.
float nightOf(const math::Vec3& sunTravel);

}  // namespace hw::render::look
