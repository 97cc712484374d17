/*
 * Turns each frame's merged input into script lines that state only what changed since the lines
 * before. record() feeds two outputs: the open stream, whose frame labels count from 0 at
 * openStream(), and a queue of recent frames that recentRecording() turns into text on demand.
 * Both go through writeFrame(), each with its own Written state. setHeader() has to come before
 * openStream(), because the header goes out on opening.
 */
#include "platform/input/input_recorder.h"

#include "platform/input/key_codes.h"

#include <charconv>
#include <cstdio>

namespace hw::input {

namespace {

// Shortest text that reads back as the same float: a replay steps the very same frame lengths.
std::string exact(float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// A key as the script reader takes it back: its name when that is a plain word or character,
// else its code in two or more digits (one digit would be the digit key, '#' a comment).
std::string keyWord(int code) {
  std::string name = keyName(code);
  // The name must read back as the same code. Code 65 is named "A", which reads back as 97, so it
  // is written as 65; code 5 is named "5", which reads back as 53, so it becomes 05.
  const bool plain = !name.empty() && name.find('#') == std::string::npos && keyCodeFromName(name) == code;
  if (plain) return name;
  char text[8];
  std::snprintf(text, sizeof text, "%02d", code);
  return text;
}

}  // namespace

void InputRecorder::setHeader(InputScript::RunSettings settings, std::string version) {
  settings_ = std::move(settings);
  version_ = std::move(version);
  if (settings_.scene) scene_ = *settings_.scene;
}

std::string InputRecorder::header(const std::string& scene, const std::string& note) const {
  std::string out = "# hornwild " + version_ + " recording" + note + "\n";
  if (settings_.seed) out += "seed " + std::to_string(*settings_.seed) + "\n";
  if (settings_.clock) out += "clock " + *settings_.clock + "\n";
  if (!scene.empty()) out += "scene " + scene + "\n";
  return out;
}

bool InputRecorder::openStream(const std::string& path, std::string& error) {
  stream_.open(path, std::ios::binary | std::ios::trunc);
  if (!stream_) {
    error = "cannot write the recording to '" + path + "'";
    return false;
  }
  stream_ << header(scene_, "; replay with: hornwild --headless --input FILE");
  // A fresh Written holds a delta of -1, so the first frame states its length.
  streamSeen_ = Written{};
  streamFrames_ = 0;
  return static_cast<bool>(stream_);
}

bool InputRecorder::closeStream() {
  if (!stream_.is_open()) return true;
  // Labels start at 0, so after frames 0 to 9 this writes "10 end".
  stream_ << streamFrames_ << " end\n";
  // Flushing first lets a failed write of buffered lines show in the state read next.
  stream_.flush();
  const bool good = static_cast<bool>(stream_);
  stream_.close();
  return good;
}

void InputRecorder::sceneLoaded(const std::string& scene, long long nextFrame) {
  scene_ = scene;
  recent_.clear();
  recentSeconds_ = 0.0;
  cut_ = false;
  // Answers recentFirstFrame() until the first frame after the load is recorded.
  nextFrame_ = nextFrame;
}

void InputRecorder::record(long long frame, float delta, const InputFrame& input) {
  Frame f{frame, delta, screen_, input};
  lastFrame_ = frame;
  if (stream_.is_open()) {
    std::string lines;
    // Has to run before f is moved into the queue below.
    writeFrame(lines, streamFrames_, f, streamSeen_);
    stream_ << lines;
    ++streamFrames_;
  }
  recent_.push_back(std::move(f));
  recentSeconds_ += delta;
  // The oldest frame goes only while the rest still cover kRecentSeconds: with frames of 1 s, the
  // 61st pushes out the first. The newest frame stays, however long it is.
  while (recent_.size() > 1 && recentSeconds_ - recent_.front().delta >= kRecentSeconds) {
    recentSeconds_ -= recent_.front().delta;
    recent_.pop_front();
    cut_ = true;
  }
}

std::string InputRecorder::recentRecording() const {
  std::string out = header(scene_, cut_ ? "; the last minute of a longer scene, so its start is not the scene's"
                                        : "; from the scene's load");
  // Starting from nothing seen, the first kept frame spells out its whole state, including keys
  // that went down before the cut.
  Written seen;
  const long long first = recentFirstFrame();
  for (const Frame& f : recent_) writeFrame(out, f.frame - first, f, seen);
  out += std::to_string(recent_.size()) + " end\n";
  return out;
}

void InputRecorder::writeFrame(std::string& out, long long frameLabel, const Frame& f, Written& seen) {
  const std::string at = std::to_string(frameLabel) + " ";
  if (f.delta != seen.delta) out += at + "delta " + exact(f.delta) + "\n";
  if (f.screen != seen.screen && f.screen.first > 0 && f.screen.second > 0)
    out += at + "screen " + std::to_string(f.screen.first) + " " + std::to_string(f.screen.second) + "\n";
  if (f.input.focusLost) out += at + "focus lost\n";
  if (f.input.focusGained) out += at + "focus gained\n";
  // A reference into seen, so it shows the previous frame only until seen.input is assigned below.
  const InputFrame& was = seen.input;
  for (int code = 0; code < kMaxKeyCode; ++code) {
    const bool now = f.input.held.test(static_cast<size_t>(code));
    if (now != was.held.test(static_cast<size_t>(code))) out += at + (now ? "down " : "up ") + keyWord(code) + "\n";
  }
  for (int a = 0; a < kAxisCount; ++a)
    if (f.input.axes[a] != was.axes[a])
      out += at + "axis " + std::string(kAxisNames[a]) + " " + exact(f.input.axes[a]) + "\n";
  // The check on was.pointerReported gets a first report written even when it equals the default
  // position 0, 0.
  if (f.input.pointerReported &&
      (f.input.pointer != was.pointer || f.input.pointerHeld != was.pointerHeld || !was.pointerReported)) {
    out += at + "pointer " + exact(f.input.pointer.x) + " " + exact(f.input.pointer.y);
    if (f.input.pointerHeld != was.pointerHeld) out += f.input.pointerHeld ? " down" : " up";
    out += "\n";
  }
  for (const std::string& click : f.input.clicks) out += at + "click " + click + "\n";

  seen.delta = f.delta;
  seen.screen = f.screen;
  // A frame that reports no pointer leaves what the reader knows of it as it was.
  const bool keepPointer = !f.input.pointerReported;
  // A real copy, needed because the next line overwrites the pointer state that may have to be put
  // back.
  const InputFrame before = seen.input;
  seen.input = f.input;
  if (keepPointer) {
    seen.input.pointer = before.pointer;
    seen.input.pointerHeld = before.pointerHeld;
    seen.input.pointerReported = before.pointerReported;
  }
}

}  // namespace hw::input
