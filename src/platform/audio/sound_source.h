#pragma once
// A playable sound on a scene object. play() plays its clip (restarting it), playOnce()
// adds an overlapping one-shot. Switched off (or its object deactivated) the source stops;
// switched on again it starts over only when it plays on awake.

#include "platform/audio/sound_clip_ref.h"
#include "platform/scene/class_info.h"
#include "platform/scene/component.h"

namespace hw::audio {

class Mixer;

class SoundSource : public scene::Component {
 public:
  static constexpr std::string_view kTypeName = "SoundSource";
  static void describe(scene::ClassBuilder<SoundSource>& c);

  /// Plays `clip` from its start (looping when `loop`), replacing what play() started before.
  /// Does nothing while the source is off or its object inactive.
  void play();
  /// Plays a clip once over whatever else this source plays; the own clip when none is given.
  void playOnce(const SoundClipRef& oneShot, float volumeScale = 1.0f);
  void playOnceOwnClip() { playOnce(clip); }
  /// Stops every voice of this source, one-shots included.
  void stop();
  /// Some voice of this source is sounding (false while the source is off).
  bool isPlaying() const;

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  SoundClipRef clip;         // by name: content/sounds/NAME.wav or a built-in clip
  float volume = 1.0f;       // 0 ... 1
  bool loop = false;         // play() repeats the clip until stopped
  bool playOnAwake = false;  // play() each time the source comes on

 private:
  Mixer* mixer() const;
  mutable bool warnedNoMixer_ = false;  // the set-up fault is said once per source, not every play
};

}  // namespace hw::audio
