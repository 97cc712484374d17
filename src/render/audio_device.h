#pragma once
// The SDL audio output: 44.1 kHz stereo float, its callback pulling the mixer.

#include <string>

namespace hw::audio {
class Mixer;
}

namespace hw::render {

class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// Opens the default output and starts pulling `mixer`. False, with lastError(), when no
  /// device can be opened; the caller then goes on silent (see reportNoAudioDevice).
  /// The mixer must outlive the open device: close() before the runtime goes.
  bool open(audio::Mixer& mixer);
  /// Stops the callback (waiting for a running one to return) and closes the device.
  void close();
  bool isOpen() const { return device_ != 0; }
  const std::string& lastError() const { return lastError_; }

 private:
  static void callback(void* user, unsigned char* stream, int bytes);

  unsigned device_ = 0;  // SDL_AudioDeviceID; 0 = closed
  audio::Mixer* mixer_ = nullptr;
  bool subsystemStarted_ = false;
  std::string lastError_;
};

/// Logs "no audio device found; the game goes on silent", with SDL's reason when given.
void reportNoAudioDevice(const std::string& reason = {});

}  // namespace hw::render
