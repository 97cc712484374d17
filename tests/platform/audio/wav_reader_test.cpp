#include "platform/audio/sound_library.h"
#include "platform/audio/synth_clips.h"
#include "platform/audio/wav_reader.h"
#include "platform/log/log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace hw::audio {
namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// A WAV file of `samples` (interleaved) with its header fields given.
std::vector<uint8_t> wav(const std::vector<int16_t>& samples, uint16_t channels = 1, uint32_t rate = 8000,
                         uint16_t format = 1, uint16_t bits = 16) {
  std::vector<uint8_t> b;
  putTag(b, "RIFF");
  put32(b, static_cast<uint32_t>(36 + samples.size() * 2));
  putTag(b, "WAVE");
  putTag(b, "LIST");  // an unrelated chunk of odd length first: padding must be skipped
  put32(b, 3);
  putTag(b, "abc");  // three bytes and the pad byte
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * channels * (bits / 8));
  put16(b, static_cast<uint16_t>(channels * (bits / 8)));
  put16(b, bits);
  putTag(b, "data");
  put32(b, static_cast<uint32_t>(samples.size() * 2));
  for (int16_t s : samples) put16(b, static_cast<uint16_t>(s));
  return b;
}

TEST(WavReader, DecodesPcmAndMixesChannelsDown) {
  WavResult r = decodeWav("two", wav({16384, -16384, 32767, 32767, 0, -32768}, 2, 22050));
  ASSERT_TRUE(r.clip) << r.error;
  EXPECT_EQ(r.clip->name(), "two");
  EXPECT_EQ(r.clip->sampleRate(), 22050);
  ASSERT_EQ(r.clip->frameCount(), 3u);
  EXPECT_FLOAT_EQ(r.clip->samples()[0], 0.0f);
  EXPECT_NEAR(r.clip->samples()[1], 1.0f, 1e-4);
  EXPECT_FLOAT_EQ(r.clip->samples()[2], -0.5f);
}

TEST(WavReader, RejectsDamagedFilesWithAClearError) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  };
  const std::vector<Case> cases{
      {"empty", [](auto& b) { b.clear(); }, "not a RIFF/WAVE file"},
      {"wrong magic", [](auto& b) { b[0] = 'X'; }, "not a RIFF/WAVE file"},
      {"truncated data", [](auto& b) { b.resize(b.size() - 3); }, "truncated file"},
      {"cut inside the header", [](auto& b) { b.resize(30); }, "fmt chunk"},
      {"no data chunk", [](auto& b) { std::memcpy(b.data() + 48, "junk", 4); }, "no data chunk"},
      {"zero channels", [](auto& b) { b[34] = 0; }, "0 channels"},
      {"absurd rate", [](auto& b) { b[36] = b[37] = b[38] = b[39] = 0; }, "sample rate"},
      {"8-bit samples", [](auto& b) { b[46] = 8; }, "16-bit PCM or 32-bit float"},
      {"block align", [](auto& b) { b[44] = 3; }, "block align"},
  };
  for (const auto& c : cases) {
    auto bytes = wav({1, 2, 3, 4});
    c.damage(bytes);
    WavResult r = decodeWav("x", bytes);
    EXPECT_FALSE(r.clip) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(WavReader, MissingFileIsAnError) {
  WavResult r = readWavFile("x", "/nonexistent/sound.wav");
  EXPECT_FALSE(r.clip);
  EXPECT_NE(r.error.find("cannot read"), std::string::npos) << r.error;
}

class SoundLibraryTest : public ::testing::Test {
 protected:
  SoundLibraryTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
  }
  void write(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  hw::testing::TempDir dir_{"hornwild-sounds"};
};

TEST_F(SoundLibraryTest, LoadsFilesAndFallsBackToBuiltInsOnDamage) {
  write("bark.wav", wav({100, 200, 300}));
  auto damaged = wav({1, 2, 3});
  damaged.resize(damaged.size() - 2);
  write("hit.wav", damaged);
  SoundLibrary lib(dir_.path());
  EXPECT_TRUE(log::captured("hit.wav"));
  EXPECT_TRUE(log::captured("truncated file"));
  auto hit = lib.clip("hit");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->frameCount(), synthesiseClip("hit")->frameCount());
  auto bark = lib.clip("bark");
  ASSERT_TRUE(bark);
  EXPECT_EQ(bark->frameCount(), 3u);
  EXPECT_FALSE(lib.clip("moo"));
  EXPECT_TRUE(log::captured("moo.wav"));
}

TEST(SoundLibrary, ClipNamesStayInsideTheSoundsFolder) {
  const std::vector<std::pair<const char*, bool>> cases{
      {"footstep", true},  {"city/horn-2.low", true}, {"", false},          {"/etc/passwd", false},
      {"../secret", false}, {"a/../../b", false},     {"a//b", false},      {"a/", false},
      {"bad\nname", false}, {"quote\"", false},       {"./here", false},
  };
  for (auto [name, ok] : cases) EXPECT_EQ(SoundLibrary::validName(name), ok) << name;
}

TEST(SynthClips, EveryBuiltInIsAudibleAndInRange) {
  for (std::string_view name : builtInClipNames()) {
    auto clip = synthesiseClip(name);
    ASSERT_TRUE(clip) << name;
    EXPECT_GT(clip->frameCount(), 100u) << name;
    EXPECT_GT(clip->peak(), 0.05f) << name;
    EXPECT_LE(clip->peak(), 1.0f) << name;
  }
  EXPECT_FALSE(synthesiseClip("nothing"));
}

}  // namespace
}  // namespace hw::audio
