/*
 * Saves the back buffer as an RGB PNG: the pixels are read tightly packed, turned top row first,
 * encoded into a temporary file and renamed onto the target. A step that fails fills the error
 * text and ends the capture there. It needs a current GL context and must run before the buffers
 * are swapped, because a swap leaves the back buffer undefined.
 */
#include "render/screenshot.h"

#include <GL/glew.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <system_error>

namespace hw::render {

void flipRows(std::vector<uint8_t>& pixels, int width, int height, int channels) {
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
  if (pixels.size() < row * static_cast<size_t>(height)) return;
  // Half the rows are enough: with height 5, rows 0 and 1 trade with 4 and 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)),
                     pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y + 1)),
                     pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
}

bool writeScreenshot(const std::filesystem::path& file, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the window has no area to capture";
    return false;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // The default alignment of 4 would pad a 15-byte row (width 5) to 16 and overrun the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "reading the framebuffer failed (OpenGL error " + std::to_string(e) + ")";
    return false;
  }
  flipRows(pixels, width, height, 3);

  // Written beside the target and renamed over it, so a failed write leaves no broken PNG.
  std::filesystem::path temp = file;
  temp += ".part";
  if (!stbi_write_png(temp.string().c_str(), width, height, 3, pixels.data(), width * 3)) {
    error = "cannot write '" + temp.string() + "' (does its folder exist and is it writable?)";
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    error = "cannot move the screenshot to '" + file.string() + "': " + ec.message();
    // This overwrites ec, so the message is built first.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace hw::render
