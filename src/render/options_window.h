#pragma once
// The desktop's options panel and controls overlay, drawn with Dear ImGui over the game. The
// panel opens from any scene button on an object named "OptionsButton" (the main menu's and
// the pause panel's); F1 shows or hides the controls overlay. Changes are saved at once.

#include "platform/scene/object_ref.h"
#include "render/player_options.h"

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <unordered_map>

namespace hw::scene {
class SceneRuntime;
}
namespace hw::audio {
class SoundSource;
}
namespace hw::ui {
class UiButton;
}

namespace hw::render {

inline constexpr std::string_view kOptionsButton = "OptionsButton";
/// The panels' text size: this share of the UI font's baked size, times the UI scale.
inline constexpr float kPanelFontScale = 0.34f;

class OptionsWindow {
 public:
  explicit OptionsWindow(std::filesystem::path file);

  const PlayerOptions& options() const { return options_; }
  bool panelOpen() const { return panelOpen_; }
  void openPanel() { panelOpen_ = true; }
  void toggleOverlay() { overlayOpen_ = !overlayOpen_; }

  /// While a key is being chosen, the next key press is that choice; true when it was taken.
  bool takeKey(SDL_Keycode key);
  /// Hooks the scene's options buttons (each once) and applies the volumes to its sources.
  void update(scene::SceneRuntime& runtime);
  /// Draws what is open; `setFullscreen` is called when the player switches it.
  void draw(float uiScale, const std::function<void(bool)>& setFullscreen);

 private:
  void save();
  void applyVolumes(scene::SceneRuntime& runtime);

  std::filesystem::path file_;
  PlayerOptions options_;
  bool damaged_ = false;
  bool panelOpen_ = false;
  bool overlayOpen_ = false;
  int choosing_ = -1;  // index of the action waiting for a key
  // The volume each source had before the options scaled it, and what they set it to.
  struct Scaled {
    float base;
    float set;
  };
  std::unordered_map<const audio::SoundSource*, Scaled> scaled_;
  std::string sceneName_;
  scene::ComponentRef<ui::UiButton> hooked_;  // the options button that opens the panel
};

/// Scales a source's own volume by its group's option: sources on an object with a
/// MusicScript are music, every other one an effect.
bool isMusicSource(const audio::SoundSource& source);

}  // namespace hw::render
