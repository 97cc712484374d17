#pragma once
// The player's desktop options: music and effects volume, fullscreen, the frame-rate cap and
// the keys of the game's actions. Kept in $XDG_CONFIG_HOME/hornwild/options.json (default
// ~/.config/hornwild/), never in the game's settings store.
//
//   {"musicVolume": 0.8, "effectsVolume": 1, "fullscreen": false, "fpsCap": 60,
//    "quality": "medium", "timeOfDay": "day", "touchControls": false, "keys": {"Rope": "K", "Jump": "Space", ...}}
//
// A missing file gives the defaults. A damaged file, or a value out of range, is reported in
// `problems` and that value keeps its default; the file itself is left as it is until the
// player saves, which first keeps the damaged file aside as options.json.damaged.

#include "render/look/time_of_day.h"
#include "render/quality.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hw::render {

/// An action the player can put on another key: its name in the file, what the controls
/// overlay calls it, the key code the game reads for it, and the key it is on by default.
/// The two differ where the key a behaviour reads is not the key the controls list promises
/// (the camera reads T for its shoulder switch, and T clears the police).
struct KeyAction {
  std::string_view name;
  std::string_view description;
  int gameKey;
  int defaultKey;
};

inline constexpr size_t kKeyActionCount = 9;

/// The game's actions by the key codes its behaviours read.
const std::array<KeyAction, kKeyActionCount>& keyActions();

struct PlayerOptions {
  static constexpr int kMinFps = 30;
  static constexpr int kMaxFps = 240;

  float musicVolume = 1.0f;    // 0 ... 1
  float effectsVolume = 1.0f;  // 0 ... 1
  bool fullscreen = false;
  int fpsCap = 60;             // frames a second, kMinFps ... kMaxFps
  Quality quality = Quality::Medium;
  look::TimeOfDay timeOfDay = look::TimeOfDay::Day;  // the light the city is drawn in
  bool touchControls = false;  // show the on-screen controls before the first touch
  std::array<int, kKeyActionCount> keys{};  // physical key code per action of keyActions()

  PlayerOptions();

  /// The game key a pressed physical key stands for: the action's key when a remapped
  /// action is bound to it, the key itself when it is not taken by any action, and -1 when
  /// it is the default key of an action that now lives elsewhere (so it does nothing).
  int gameKeyFor(int physicalKey) const;
};

struct LoadedOptions {
  PlayerOptions options;
  std::vector<std::string> problems;  // one line each, naming the file
  bool damaged = false;               // the file could not be read as options at all
};

/// $XDG_CONFIG_HOME/hornwild/options.json, or ~/.config/hornwild/options.json.
std::filesystem::path defaultOptionsFile();
LoadedOptions loadOptions(const std::filesystem::path& file);
/// Writes the file (through a temporary and a rename, so a crash leaves the old one). A
/// damaged file is moved aside first. False with `error` set when it cannot be written.
bool saveOptions(const std::filesystem::path& file, const PlayerOptions& options, bool damagedBefore,
                 std::string& error);

}  // namespace hw::render
