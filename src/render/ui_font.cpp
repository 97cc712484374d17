#include "render/ui_font.h"

#include "platform/log/log.h"
#include "render/imgui_backends.h"

#include <string>
#include <system_error>

namespace hw::render {

std::vector<std::filesystem::path> uiFontCandidates() {
  const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
  return {dir / "DejaVuSans-Bold.ttf", dir / "DejaVuSans.ttf"};
}

namespace {

// The Chinese characters the game shows on screen (the customer-service label); merged from a
// CJK font so they do not draw as '?'. Only these are baked, which keeps the atlas small.
// The glyphs of the Chinese texts the UI shows ("客服邮箱："), as (first, last) pairs ending in
// 0. The atlas reads them when it is built, long after the font is added, so they are constant.
constexpr ImWchar kChineseRanges[] = {0x5BA2, 0x5BA2, 0x670D, 0x670D, 0x7BB1, 0x7BB1, 0x90AE, 0x90AE, 0xFF1A, 0xFF1A, 0};
const std::filesystem::path kChineseFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

void mergeChineseGlyphs(ImGuiIO& io) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(kChineseFont, ec)) {
    log::warn("ui: {} is missing (fonts-wqy-microhei): Chinese labels draw as '?'", kChineseFont.string());
    return;
  }
  ImFontConfig config;
  config.MergeMode = true;
  config.OversampleH = 2;
  if (!io.Fonts->AddFontFromFileTTF(kChineseFont.c_str(), kUiFontBakeSize, &config, kChineseRanges))
    log::warn("ui: {} could not be read: Chinese labels draw as '?'", kChineseFont.string());
}

}  // namespace

bool loadUiFont() {
  ImGuiIO& io = ImGui::GetIO();
  std::string tried;
  for (const auto& path : uiFontCandidates()) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      ImFontConfig config;
      config.OversampleH = 2;
      if (ImFont* font = io.Fonts->AddFontFromFileTTF(path.c_str(), kUiFontBakeSize, &config)) {
        io.FontDefault = font;
        log::info("ui: font {}", path.string());
        mergeChineseGlyphs(io);
        return true;
      }
    }
    tried += (tried.empty() ? "" : ", ") + path.string();
  }
  log::warn("ui: no TrueType font could be read (tried {}); install fonts-dejavu-core. Using the built-in font",
            tried);
  return false;
}

}  // namespace hw::render
