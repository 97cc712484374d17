#pragma once
// The four axes the input layer knows. Game code asks for them by name; inside the
// layer they are array indices so a query never looks a string up in a map.

#include <array>
#include <optional>
#include <string_view>

namespace hw::input {

enum class Axis { Horizontal, Vertical, MouseX, MouseY };

inline constexpr int kAxisCount = 4;

inline constexpr std::array<std::string_view, kAxisCount> kAxisNames{"Horizontal", "Vertical",
                                                                     "Mouse X", "Mouse Y"};

inline constexpr std::string_view axisName(Axis axis) { return kAxisNames[static_cast<int>(axis)]; }

/// The axis of an exact (case-sensitive) name such as "Mouse X"; nothing for another name.
inline constexpr std::optional<Axis> axisFromName(std::string_view name) {
  for (int i = 0; i < kAxisCount; ++i)
    if (kAxisNames[i] == name) return static_cast<Axis>(i);
  return std::nullopt;
}

/// Movement axes are smoothed by the input layer; look axes are read raw.
inline constexpr bool isSmoothed(Axis axis) { return axis == Axis::Horizontal || axis == Axis::Vertical; }

}  // namespace hw::input
