#include "platform/audio/audio.h"
#include "platform/audio/sound_source.h"
#include "platform/log/log.h"
#include "support/platform_fixture.h"

#include <vector>

namespace hw::audio {
namespace {

class SoundSourceTest : public testing::PlatformFixture {
 protected:
  SoundSourceTest() : mixer_(*rt().service<Mixer>()) {
    log::setConsoleEnabled(false);
    // 0.1 s of a constant level: lengths and mixed values are exact.
    mixer_.library().add(std::make_shared<const SoundClip>("tenth", std::vector<float>(100, 0.5f), 1000));
    mixer_.library().add(std::make_shared<const SoundClip>("half", std::vector<float>(500, 0.5f), 1000));
  }

  SoundSource& source(const std::string& clip = "tenth") {
    auto& s = rt().createObject("Speaker").addComponent<SoundSource>();
    s.clip = clip;
    return s;
  }

  Mixer& mixer_;
};

TEST_F(SoundSourceTest, InstallIsOncePerRuntime) {
  EXPECT_EQ(&rt().emplaceService<Mixer>(rt().contentDir() / "sounds"), &mixer_);
}

TEST_F(SoundSourceTest, HeadlessMixerKeepsTimeAndStopsAtTheClipsEnd) {
  SoundSource& s = source();
  s.play();
  EXPECT_TRUE(s.isPlaying());
  frames(4);  // 0.08 s of 0.1 s
  EXPECT_TRUE(s.isPlaying());
  frames(2);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(mixer_.voiceCount(), 0u);
}

TEST_F(SoundSourceTest, LoopingSourcePlaysPastTheEndUntilStopped) {
  SoundSource& s = source();
  s.loop = true;
  s.play();
  frames(20);
  EXPECT_TRUE(s.isPlaying());
  s.stop();
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, PlayRestartsWhilePlayOnceOverlaps) {
  SoundSource& s = source("half");
  s.play();
  frames(10);  // 0.2 s into 0.5 s
  s.play();    // replaces the first voice, from the start
  EXPECT_EQ(mixer_.voiceCount(), 1u);
  s.playOnce(SoundClipRef("tenth"));
  EXPECT_EQ(mixer_.voiceCount(), 2u);
  frames(6);  // the one-shot is over, the restarted clip is not
  EXPECT_EQ(mixer_.voiceCount(), 1u);
  frames(16);  // 0.44 s since the restart
  EXPECT_TRUE(s.isPlaying());
  frames(4);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, PlayOnceWithoutClipUsesTheOwnClipAndPlaysOnceOnly) {
  SoundSource& s = source();
  s.loop = true;  // a one-shot ignores the loop switch
  ASSERT_TRUE(scene::SceneRuntime::callOperation(s, "playOnce"));
  EXPECT_TRUE(s.isPlaying());
  frames(6);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, DisabledSourceIsSilentAndStops) {
  SoundSource& s = source();
  s.loop = true;
  s.play();
  s.setEnabled(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(mixer_.voiceCount(), 0u);
  s.play();
  s.playOnce(SoundClipRef("tenth"));
  EXPECT_EQ(mixer_.voiceCount(), 0u);
  s.setEnabled(true);  // does not resume by itself
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, DeactivatedObjectStopsItsSources) {
  SoundSource& s = source();
  s.loop = true;
  s.play();
  s.object().setActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(mixer_.voiceCount(), 0u);
}

TEST_F(SoundSourceTest, PlayOnAwakeFromASceneFile) {
  const char* text = R"({"objects": [
      {"name": "Jet", "components": [{"type": "SoundSource", "clip": "jet", "loop": true, "playOnAwake": true,
                                      "volume": 0.4}]},
      {"name": "Quiet", "components": [{"type": "SoundSource", "clip": "jet", "playOnAwake": true, "enabled": false}]}]})";
  ASSERT_TRUE(rt().loadSceneFromText(text, "jet.json", "Jet")) << rt().lastLoadError();
  auto* jet = rt().findByName("Jet")->component<SoundSource>();
  EXPECT_FLOAT_EQ(jet->volume, 0.4f);
  EXPECT_TRUE(jet->isPlaying());
  EXPECT_FALSE(rt().findByName("Quiet")->component<SoundSource>()->isPlaying());
  frames(100);  // the built-in jet clip is 1 s long; it loops
  EXPECT_TRUE(jet->isPlaying());
}

TEST_F(SoundSourceTest, UnknownClipStaysSilentWithALogLine) {
  log::clearCaptured();
  SoundSource& s = source("no_such_clip");
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(log::captured("no_such_clip"));
}

TEST_F(SoundSourceTest, MixAppliesVolumesAndMuteKeepsTime) {
  SoundSource& s = source();
  s.volume = 0.5f;
  mixer_.setMasterVolume(0.5f);
  s.play();
  std::vector<float> out(2 * 10);
  mixer_.mix(out.data(), 10);
  // 0.5 sample × 0.5 source × 0.5 master, on both channels.
  EXPECT_FLOAT_EQ(out[0], 0.125f);
  EXPECT_FLOAT_EQ(out[1], 0.125f);

  mixer_.setMuted(true);
  std::vector<float> rest(2 * Mixer::kOutputRate / 5);  // 0.2 s: past the clip's end
  mixer_.mix(rest.data(), static_cast<int>(rest.size() / 2));
  for (float x : rest) ASSERT_EQ(x, 0.0f);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundSourceTest, AttachedDeviceOwnsTheClock) {
  SoundSource& s = source();
  mixer_.setDeviceAttached(true);
  s.play();
  frames(20);  // frames no longer advance the voices: the device does
  EXPECT_TRUE(s.isPlaying());
  std::vector<float> out(2 * Mixer::kOutputRate / 5);
  mixer_.mix(out.data(), static_cast<int>(out.size() / 2));
  EXPECT_FALSE(s.isPlaying());
  mixer_.setDeviceAttached(false);
}

TEST_F(SoundSourceTest, MasterVolumeIsClamped) {
  const std::vector<std::pair<float, float>> cases{{-1.0f, 0.0f}, {0.3f, 0.3f}, {7.0f, 1.0f}, {NAN, 0.0f}};
  for (auto [in, want] : cases) {
    mixer_.setMasterVolume(in);
    EXPECT_FLOAT_EQ(mixer_.masterVolume(), want) << in;
  }
}

TEST_F(SoundSourceTest, DestroyedSourceLeavesNoVoice) {
  SoundSource& s = source();
  s.loop = true;
  s.play();
  rt().destroyNow(&s.object());
  EXPECT_EQ(mixer_.voiceCount(), 0u);
  frames(2);
}

}  // namespace
}  // namespace hw::audio
