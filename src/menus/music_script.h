#pragma once
// Sound on an object with a sound source, following the menu's sound switch ("music"). The
// goat's own source (tag "Player") plays in a 20 s cycle: 5 s on, 15 s off.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"

namespace hw::audio {
class SoundSource;
}

namespace hw::menus {

class MusicScript : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "MusicScript";
  static void describe(scene::ClassBuilder<MusicScript>& c);
  static constexpr float kSoundOnSeconds = 5.0f;
  static constexpr float kSoundOffSeconds = 15.0f;

  void frameStep() override;
  void Sound_OFF();
  void Sound_On();

  bool Once = false;  // a 5 s stretch of the goat's sound is running

 private:
  audio::SoundSource* source() const;
};

}  // namespace hw::menus
