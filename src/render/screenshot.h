#pragma once
// Writing the framebuffer to a PNG file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hw::render {

/// Reverses the row order of a tightly packed image in place (OpenGL reads bottom row first).
void flipRows(std::vector<uint8_t>& pixels, int width, int height, int channels);

/// Reads the current framebuffer (width x height, RGB) and writes it as a PNG. False with
/// `error` filled when the file cannot be written; nothing is left half-written then.
bool writeScreenshot(const std::filesystem::path& file, int width, int height, std::string& error);

}  // namespace hw::render
