#pragma once
// The sound service: the clip library and the voices of the playing sound sources.
//
// Headless, nothing pulls samples: endFrame advances every playing voice by the frame's
// unscaled time, so clips still end on time and isPlaying() turns false. With an output
// device attached, the device's callback pulls mix() on its own thread instead; every
// piece of voice state is guarded by one mutex for that reason.

#include "platform/audio/sound_clip.h"
#include "platform/audio/sound_library.h"
#include "platform/scene/service.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace hw::audio {

class SoundSource;

class Mixer : public scene::Service {
 public:
  static constexpr int kOutputRate = 44100;  // frames per second of mix()
  static constexpr int kChannels = 2;        // mix() writes interleaved left, right

  /// `soundsDir` is content/sounds.
  explicit Mixer(std::filesystem::path soundsDir);

  SoundLibrary& library() { return library_; }

  /// 0 ... 1, applied to everything.
  void setMasterVolume(float volume);
  float masterVolume() const;
  /// Muted, the mix is silent but voices keep time.
  void setMuted(bool muted);
  bool muted() const;

  /// Writes `frames` stereo frames (2 × frames floats) and advances the voices by that
  /// much. Safe from any thread; the audio device calls it from its callback.
  void mix(float* out, int frames);
  /// Set by the audio device while it pulls mix(); headless advance stops meanwhile.
  void setDeviceAttached(bool attached);
  bool deviceAttached() const;

  // Used by SoundSource (main thread).
  /// Starts a voice. A main voice replaces the owner's previous main voice (play());
  /// other voices overlap (playOnce()).
  void startVoice(const SoundSource& owner, std::shared_ptr<const SoundClip> clip, float volumeScale, bool loop,
                  bool main);
  void stopVoices(const SoundSource& owner);
  bool playing(const SoundSource& owner) const;
  /// Sources whose volume field is copied to their voices each frame.
  void attach(const SoundSource& source);
  void detach(const SoundSource& source);

  size_t voiceCount() const;

  void endFrame(scene::SceneRuntime& runtime) override;

 private:
  struct Voice {
    const SoundSource* owner;
    std::shared_ptr<const SoundClip> clip;
    double position = 0.0;     // clip frames from the start
    float volumeScale = 1.0f;  // of this voice (a one-shot's own scale)
    float sourceVolume = 1.0f; // the owner's volume field, copied each frame
    bool loop = false;
    bool main = false;
    bool finished = false;
  };
  static void advance(Voice& v, double clipFrames);
  void removeFinished();

  SoundLibrary library_;  // main thread only
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::unordered_set<const SoundSource*> sources_;
  float master_ = 1.0f;
  bool muted_ = false;
  bool deviceAttached_ = false;
};

}  // namespace hw::audio
