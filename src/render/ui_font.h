#pragma once
// The UI's TrueType font, loaded into Dear ImGui's font atlas once the ImGui context exists.
// Baked large, so text drawn at any UI scale (800 x 480 up to 4K) is scaled down, not up.

#include <filesystem>
#include <vector>

namespace hw::render {

inline constexpr float kUiFontBakeSize = 64.0f;  // pixels

/// The files tried, in order: DejaVu Sans Bold from fonts-dejavu-core, then its regular face.
std::vector<std::filesystem::path> uiFontCandidates();

/// Adds the first readable candidate to the atlas as the default font. False (logged, naming
/// every path tried) when none can be read: ImGui's built-in font stays.
bool loadUiFont();

}  // namespace hw::render
