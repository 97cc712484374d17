/*
 * Turns the bytes of a RIFF/WAVE file into a mono float clip. readWavFile checks the size on disk,
 * loads the file and hands the bytes to decodeWav, which walks the chunks, checks the format and
 * then mixes the frames down. Problems come back through fail as a null clip with a reason, so
 * callers test the clip before using it. The samples are copied into the clip, so the input bytes
 * need to live no longer than the call.
 */
#include "platform/audio/wav_reader.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace hw::audio {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kMaxFileBytes = size_t{256} << 20;  // a game sound; anything larger is a mistake

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  // Widened to unsigned before shifting, since a top byte of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
bool tagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

WavResult fail(std::string why) { return WavResult{nullptr, std::move(why)}; }

}  // namespace

WavResult decodeWav(std::string name, std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || !tagIs(bytes.data(), "RIFF") || !tagIs(bytes.data() + 8, "WAVE"))
    return fail("not a RIFF/WAVE file (the first 12 bytes must read RIFF....WAVE)");

  bool haveFormat = false;
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataBytes = 0;

  // The walk starts behind the 12-byte RIFF header. With a 16-byte fmt chunk at 12 its body begins
  // at 20, the next chunk at 36, and that chunk's body at 44.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    const size_t size = u32(chunk + 4);
    const size_t bodyAt = at + 8;
    const size_t available = bytes.size() - bodyAt;
    if (tagIs(chunk, "fmt ")) {
      // The size is checked before the fields are read, because they reach up to byte 16 of the
      // body.
      if (size < 16 || size > available) return fail("the fmt chunk is shorter than 16 bytes or cut off");
      const uint8_t* f = chunk + 8;
      format = u16(f);
      channels = u16(f + 2);
      rate = u32(f + 4);
      blockAlign = u16(f + 12);
      bits = u16(f + 14);
      if (format == kFormatExtensible) {
        // The sub-format code lies at bytes 24 and 25 of the body, hence the minimum of 26.
        if (size < 26) return fail("the extensible fmt chunk is cut off");
        format = u16(f + 24);  // the sub-format GUID starts with the plain format code
      }
      haveFormat = true;
    } else if (tagIs(chunk, "data")) {
      if (size > available)
        return fail("the data chunk declares " + std::to_string(size) + " bytes but the file holds only " +
                    std::to_string(available) + " (truncated file)");
      data = chunk + 8;
      dataBytes = size;
      // The walk ends at the sample data, so a fmt chunk placed after it is not seen and the file
      // is refused below.
      break;
    }
    // Checked before stepping on, so the position passes the end by at most the one padding byte
    // and the loop condition then stops the walk.
    if (size > available) break;
    at = bodyAt + size + (size & 1u);  // chunks are padded to an even length
  }

  if (!haveFormat) return fail("no fmt chunk before the sample data");
  if (!data) return fail("no data chunk (or it is cut off)");
  if (channels == 0) return fail("the fmt chunk declares 0 channels");
  if (rate < 1000 || rate > 384000) return fail("unsupported sample rate " + std::to_string(rate) + " Hz");
  const bool pcm16 = format == kFormatPcm && bits == 16;
  const bool float32 = format == kFormatFloat && bits == 32;
  if (!pcm16 && !float32)
    return fail("unsupported sample format (format code " + std::to_string(format) + ", " + std::to_string(bits) +
                "-bit); save it as 16-bit PCM or 32-bit float");
  const size_t bytesPerSample = bits / 8u;
  // Equality here also makes the divisor below nonzero: there is at least one channel, and a
  // sample is 2 or 4 bytes by now.
  if (blockAlign != channels * bytesPerSample)
    return fail("block align " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
                " channels of " + std::to_string(bits) + " bits");

  // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames. An
  // empty data chunk gives a clip with no samples.
  const size_t frames = dataBytes / blockAlign;
  std::vector<float> mono(frames);
  // Averaging instead of adding keeps the mix within -1 to 1; stereo samples 0.5 and 1.0 become
  // 0.75.
  const float share = 1.0f / static_cast<float>(channels);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* frame = data + i * blockAlign;
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c) {
      const uint8_t* s = frame + c * bytesPerSample;
      if (pcm16) {
        // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just below 1.0.
        sum += static_cast<float>(static_cast<int16_t>(u16(s))) / 32768.0f;
      } else {
        uint32_t raw = u32(s);
        float v;
        std::memcpy(&v, &raw, sizeof v);
        // The clamp alone would not do, as fmin prefers a number to a NaN and would turn the NaN
        // into a full-scale 1.0.
        if (!std::isfinite(v)) v = 0.0f;  // a damaged sample must not poison the mix
        sum += std::fmax(-1.0f, std::fmin(1.0f, v));
      }
    }
    mono[i] = sum * share;
  }
  return WavResult{std::make_shared<const SoundClip>(std::move(name), std::move(mono), static_cast<int>(rate)), {}};
}

WavResult readWavFile(std::string name, const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail("cannot read the file (" + ec.message() + ")");
  if (size > kMaxFileBytes) return fail("the file is larger than 256 MiB");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open the file for reading");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodeWav(std::move(name), bytes);
}

}  // namespace hw::audio
