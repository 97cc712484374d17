#pragma once
// The immediate-mode draw hook's canvas: behaviours put labels on screen each frame. The hook
// belongs to the scene layer; the window's UI drawer is one canvas, the headless recorder another.

#include "platform/math/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace hw::scene {

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;  // pixels from the top-left corner
};

class ImmediateDraw {
 public:
  virtual ~ImmediateDraw() = default;
  virtual void label(const ScreenRect& rect, std::string_view text, int fontSize, const math::Vec4& color) = 0;

  /// Size of the screen being drawn on, pixels. Headless canvases keep the 1280 x 720 default.
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }

 private:
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
};

/// Headless canvas: keeps the labels of the last frame so tests can read them.
class RecordingDraw final : public ImmediateDraw {
 public:
  struct Label {
    ScreenRect rect;
    std::string text;
    int fontSize;
    math::Vec4 color;
  };
  void label(const ScreenRect& rect, std::string_view text, int fontSize, const math::Vec4& color) override {
    labels.push_back({rect, std::string(text), fontSize, color});
  }
  std::vector<Label> labels;
};

}  // namespace hw::scene
