#pragma once
// Reads RIFF/WAVE files: 16-bit PCM or 32-bit float, any channel count, mixed down to mono.

#include "platform/audio/sound_clip.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace hw::audio {

struct WavResult {
  std::shared_ptr<const SoundClip> clip;  // null on failure
  std::string error;                      // what is wrong with the file, when clip is null
};

/// Decodes a whole WAV file held in memory; the clip takes `name`.
WavResult decodeWav(std::string name, std::span<const uint8_t> bytes);
/// Reads and decodes a file; an unreadable file is an error like any other.
WavResult readWavFile(std::string name, const std::filesystem::path& path);

}  // namespace hw::audio
