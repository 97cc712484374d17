#pragma once
// Built-in sounds made from noise and sine sweeps, so the game has its effects when
// content/sounds/ does not provide them. Deterministic: the same samples on every run.

#include "platform/audio/sound_clip.h"

#include <memory>
#include <string_view>
#include <vector>

namespace hw::audio {

/// The names of the built-in clips: "hit", "footstep", "shot", "jet", "click".
const std::vector<std::string_view>& builtInClipNames();
/// The built-in clip of that name, or null when there is none.
std::shared_ptr<const SoundClip> synthesiseClip(std::string_view name);

}  // namespace hw::audio
