/*
 * Resolves a clip name to samples, trying the cache, then the sound file, then the synthesiser.
 * The constructor runs the built-in names through load() at once; others wait for their first
 * clip() call. Null results are cached as well, so a missing sound is looked for on disk once.
 * add() bypasses the files and can replace any entry, a null one included.
 */
#include "platform/audio/sound_library.h"

#include "platform/audio/synth_clips.h"
#include "platform/audio/wav_reader.h"
#include "platform/log/log.h"
#include "platform/resources/content_name.h"

namespace hw::audio {

SoundLibrary::SoundLibrary(std::filesystem::path soundsDir) : soundsDir_(std::move(soundsDir)) {
  for (std::string_view name : builtInClipNames()) clips_[std::string(name)] = load(std::string(name));
}

bool SoundLibrary::validName(std::string_view name) { return resources::isSafeContentName(name); }

std::shared_ptr<const SoundClip> SoundLibrary::load(const std::string& name) {
  auto builtIn = [&] { return synthesiseClip(name); };
  const auto path = soundsDir_ / (name + ".wav");
  // With an error code passed in, is_regular_file returns false instead of throwing, so a path
  // that cannot be examined counts as missing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    auto clip = builtIn();
    if (!clip) log::warn("{}: no such sound file; sounds that use clip '{}' stay silent", path.string(), name);
    return clip;
  }
  WavResult r = readWavFile(name, path);
  if (r.clip) return r.clip;
  auto fallback = builtIn();
  log::error("{}: {}; {}", path.string(), r.error,
             fallback ? "using the built-in '" + name + "' sound instead" : std::string("the clip stays silent"));
  return fallback;
}

std::shared_ptr<const SoundClip> SoundLibrary::clip(std::string_view name) {
  if (name.empty()) return nullptr;
  auto it = clips_.find(std::string(name));
  if (it != clips_.end()) return it->second;
  std::string key(name);
  if (!validName(name)) {
    log::error("sound clip name '{}' is not a plain name under content/sounds (letters, digits, '_', '-', '.', '/'); "
               "the clip stays silent",
               key);
    clips_[key] = nullptr;
    return nullptr;
  }
  auto clip = load(key);
  clips_[key] = clip;
  return clip;
}

void SoundLibrary::add(std::shared_ptr<const SoundClip> clip) {
  if (!clip) return;
  // std::move is only a cast here; the name is read as the key before the assignment empties
  // `clip`.
  clips_[clip->name()] = std::move(clip);
}

// Never loads, so a name not yet asked for gives false even when its file exists.
bool SoundLibrary::contains(std::string_view name) const {
  auto it = clips_.find(std::string(name));
  return it != clips_.end() && it->second;
}

}  // namespace hw::audio
