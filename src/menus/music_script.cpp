/*
 * Polls the stored sound setting and enables or disables the object's sound source to match. On
 * the player's object the source alternates instead: frameStep schedules Sound_OFF, which
 * schedules Sound_On, which clears Once so that frameStep can begin the next round.
 */
#include "menus/music_script.h"

#include "common/saved_keys.h"
#include "common/target_tags.h"
#include "platform/audio/sound_source.h"
#include "platform/scene/class_builder.h"
#include "platform/store/settings_store.h"

namespace hw::menus {

void MusicScript::describe(scene::ClassBuilder<MusicScript>& c) {
  c.field("Once", &MusicScript::Once)
      .operation("Sound_OFF", &MusicScript::Sound_OFF)
      .operation("Sound_On", &MusicScript::Sound_On);
}

audio::SoundSource* MusicScript::source() const { return object().component<audio::SoundSource>(); }

void MusicScript::frameStep() {
  audio::SoundSource* s = source();
  if (!s) return;
  const int music = store().getInt(common::kMusic);
  if (music == 0) {
    if (object().tag() != common::kTagPlayer) {
      s->setEnabled(true);
    } else if (s->enabled() && !Once) {
      // Without this flag, every frame of the 5 s would schedule another Sound_OFF.
      Once = true;
      callLater("Sound_OFF", kSoundOnSeconds);
    }
  } else if (music == 1) {
    s->setEnabled(false);
  }
}

void MusicScript::Sound_OFF() {
  callLater("Sound_On", kSoundOffSeconds);
  if (audio::SoundSource* s = source()) s->setEnabled(false);
}

void MusicScript::Sound_On() {
  // Cleared so that the next frameStep, finding the source enabled, times a new stretch.
  Once = false;
  if (audio::SoundSource* s = source()) s->setEnabled(true);
}

}  // namespace hw::menus
