#pragma once
// Sound clips by name, loaded once and kept for the run. A name maps to
// content/sounds/NAME.wav; the built-in names ("hit", "footstep", "shot", "jet", "click")
// are ready from the start, from their file when it exists and is good, synthesised otherwise.
// Main thread only; the clips themselves may be shared with the audio thread.

#include "platform/audio/sound_clip.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hw::audio {

class SoundLibrary {
 public:
  /// `soundsDir` is content/sounds (it need not exist).
  explicit SoundLibrary(std::filesystem::path soundsDir);

  /// The clip of that name, loading it on first use. Null (logged once per name) when
  /// there is no good file and no built-in clip of that name.
  std::shared_ptr<const SoundClip> clip(std::string_view name);
  /// Adds or replaces a clip made in code (tests, generated sounds).
  void add(std::shared_ptr<const SoundClip> clip);
  bool contains(std::string_view name) const;
  const std::filesystem::path& soundsDir() const { return soundsDir_; }

  /// A clip name: letters, digits, space, '_', '-', '.', and '/' between folder names;
  /// never an absolute path or a ".." step (names may come from scene files).
  static bool validName(std::string_view name);

 private:
  std::shared_ptr<const SoundClip> load(const std::string& name);

  std::filesystem::path soundsDir_;
  std::unordered_map<std::string, std::shared_ptr<const SoundClip>> clips_;  // null: known to be missing
};

}  // namespace hw::audio
