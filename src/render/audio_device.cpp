/*
 * Connects SDL's audio output to the mixer. open() starts the SDL audio subsystem, opens a device
 * and unpauses it; from then on SDL runs callback() on its own thread, and each call fills one
 * buffer from mixer_. close() undoes as much of this as was done, and both open() and the
 * destructor go through it.
 */
#include "render/audio_device.h"

#include "platform/audio/mixer.h"
#include "platform/log/log.h"

#include <SDL.h>

namespace hw::render {

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open(audio::Mixer& mixer) {
  close();
  lastError_.clear();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    lastError_ = SDL_GetError();
    return false;
  }
  subsystemStarted_ = true;

  SDL_AudioSpec want{};
  want.freq = audio::Mixer::kOutputRate;
  want.format = AUDIO_F32SYS;
  want.channels = audio::Mixer::kChannels;
  want.samples = 1024;  // about 23 ms per callback
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts whatever the hardware wants into exactly this format.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    lastError_ = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
    return false;
  }
  device_ = id;
  mixer_ = &mixer;
  mixer.setDeviceAttached(true);
  // SDL opens devices paused, so mixer_ is in place before the first callback reads it.
  SDL_PauseAudioDevice(id, 0);
  log::info("audio: {} Hz stereo on '{}'", have.freq, SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
  return true;
}

// Each part is guarded by its own state, so a second call does nothing.
void AudioDevice::close() {
  if (device_ != 0) {
    // Must come before mixer_ is cleared, because a running callback still uses that pointer.
    SDL_CloseAudioDevice(device_);  // returns once no callback is running
    device_ = 0;
  }
  if (mixer_) {
    mixer_->setDeviceAttached(false);
    mixer_ = nullptr;
  }
  if (subsystemStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
  }
}

void AudioDevice::callback(void* user, unsigned char* stream, int bytes) {
  auto* self = static_cast<AudioDevice*>(user);
  // Two float channels take 8 bytes a frame, so a buffer of 8192 bytes asks for 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(float) * audio::Mixer::kChannels);
  self->mixer_->mix(reinterpret_cast<float*>(stream), frames);
}

void reportNoAudioDevice(const std::string& reason) {
  if (reason.empty())
    log::warn("no audio device found; the game goes on silent");
  else
    log::warn("no audio device found; the game goes on silent ({})", reason);
}

}  // namespace hw::render
