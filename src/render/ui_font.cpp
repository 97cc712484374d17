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
