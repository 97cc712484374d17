// A recording is the input the game read, frame for frame: played back through a scripted
// source it gives the input layer the very same frames, lengths and screen sizes.
#include "platform/input/input_recorder.h"

#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/input/scripted_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace hw::input {
namespace {

/// A source that gives whatever the test puts in `next` for the coming frame.
class FrameSource final : public InputSource {
 public:
  void poll(long long, InputFrame& frame) override {
    frame.held |= next.held;
    for (int i = 0; i < kAxisCount; ++i) frame.offerAxis(static_cast<Axis>(i), next.axes[i]);
    if (next.pointerReported) frame.reportPointer(next.pointer, next.pointerHeld);
    for (const std::string& c : next.clicks) frame.click(c);
    frame.focusLost = next.focusLost;
    frame.focusGained = next.focusGained;
  }
  InputFrame next;
};

struct Played {
  std::vector<InputFrame> frames;
  std::vector<float> deltas;
};

void expectSameFrame(const InputFrame& a, const InputFrame& b, size_t at) {
  EXPECT_EQ(a.held, b.held) << "frame " << at;
  for (int i = 0; i < kAxisCount; ++i) EXPECT_EQ(a.axes[i], b.axes[i]) << "frame " << at << " axis " << i;
  EXPECT_EQ(a.pointerReported, b.pointerReported) << "frame " << at;
  if (a.pointerReported && b.pointerReported) {
    EXPECT_EQ(a.pointer, b.pointer) << "frame " << at;
    EXPECT_EQ(a.pointerHeld, b.pointerHeld) << "frame " << at;
  }
  EXPECT_EQ(a.clicks, b.clicks) << "frame " << at;
  EXPECT_EQ(a.focusLost, b.focusLost) << "frame " << at;
  EXPECT_EQ(a.focusGained, b.focusGained) << "frame " << at;
}

// One frame of a played sequence: what the source gives and how long the frame is.
struct Step {
  float delta;
  std::function<void(InputFrame&)> change;
};

class InputRecorderTest : public ::testing::Test {
 protected:
  /// Runs the steps through an input layer that records, keeping each merged frame.
  /// Frames go on from one call to the next, as a run's do.
  Played record(const std::vector<Step>& steps) {
    input.addSource(&source);
    input.setRecorder(&recorder);
    Played out;
    for (const Step& s : steps) {
      source.next.clicks.clear();
      source.next.focusLost = source.next.focusGained = false;
      s.change(source.next);
      input.beginFrame(frame++, s.delta);
      out.frames.push_back(currentFrame(input));
      out.deltas.push_back(s.delta);
    }
    return out;
  }
  /// What the input layer read, rebuilt from its queries.
  static InputFrame currentFrame(const Input& in) {
    InputFrame f;
    for (int c = 0; c < kMaxKeyCode; ++c)
      if (in.key(c)) f.press(c);
    for (int i = 0; i < kAxisCount; ++i) f.axes[i] = in.axisRaw(static_cast<Axis>(i));
    f.pointerReported = true;
    f.pointer = in.pointerPosition();
    f.pointerHeld = in.pointerHeld();
    f.clicks = in.clicks();
    f.focusLost = in.focusLost();
    f.focusGained = in.focusGained();
    return f;
  }
  /// Plays `text` through a scripted source for `frames` frames.
  static Played replay(const std::string& text, size_t frames, InputScript* keep = nullptr) {
    InputScript::Result parsed = InputScript::parse(text, "recording.input");
    EXPECT_TRUE(parsed) << parsed.error;
    if (!parsed) return {};
    if (keep) *keep = *parsed.script;
    Played out;
    const InputScript script = *parsed.script;
    ScriptedSource source(*parsed.script);
    Input input;
    input.addSource(&source);
    for (size_t f = 0; f < frames; ++f) {
      const float delta = script.deltaAt(static_cast<long long>(f)).value_or(-1.0f);
      input.beginFrame(static_cast<long long>(f), delta);
      out.frames.push_back(currentFrame(input));
      out.deltas.push_back(delta);
    }
    return out;
  }

  InputRecorder recorder;
  Input input;
  FrameSource source;
  long long frame = 0;
};

// Keys with names and without ('#' and a code above the named ones), axes with values that
// have no short decimal form, pointer drags, clicks with spaces, focus: all come back.
TEST_F(InputRecorderTest, TheStreamReplaysToTheSameFramesAndLengths) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "hornwild-recorder-test.input";
  recorder.setHeader({7u, "2024-03-06T10:00:00+08:00", "Gameplay"}, "0.1.0");
  std::string why;
  ASSERT_TRUE(recorder.openStream(file.string(), why)) << why;
  recorder.setScreen(1280, 720);
  const std::vector<Step> steps = {
      {0.016667f, [](InputFrame& f) { f.press(kW); }},
      {0.1f / 3.0f, [](InputFrame& f) { f.axes[static_cast<int>(Axis::Vertical)] = 0.7f; }},
      {0.0171234f, [](InputFrame& f) { f.press('#'); f.press(400); f.reportPointer({640.5f, 360.25f}, true); }},
      {0.0171234f, [](InputFrame& f) { f.held.reset(kW); f.reportPointer({700.0f, 1.0f / 3.0f}, true); }},
      {0.02f, [](InputFrame& f) { f.reportPointer({700.0f, 300.0f}, false); f.click("Menu/Start Button"); }},
      {0.02f, [](InputFrame& f) { f.held.reset(); f.axes[static_cast<int>(Axis::MouseX)] = -2.5e-3f; f.focusLost = true; }},
      {0.1f, [](InputFrame& f) { f.axes.fill(0.0f); f.focusGained = true; }},
  };
  const Played recorded = record(steps);
  recorder.setScreen(800, 480);
  ASSERT_TRUE(recorder.closeStream());

  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  InputScript script;
  const Played replayed = replay(text.str(), steps.size(), &script);
  ASSERT_EQ(replayed.frames.size(), recorded.frames.size());
  for (size_t i = 0; i < recorded.frames.size(); ++i) {
    expectSameFrame(recorded.frames[i], replayed.frames[i], i);
    EXPECT_EQ(recorded.deltas[i], replayed.deltas[i]) << "frame " << i << ": the length must be exact";
  }
  EXPECT_EQ(script.settings().seed, 7u);
  EXPECT_EQ(script.settings().clock, "2024-03-06T10:00:00+08:00");
  EXPECT_EQ(script.settings().scene, "Gameplay");
  EXPECT_EQ(script.endFrame(), static_cast<long long>(steps.size()));
  EXPECT_EQ(script.screenAt(0), std::make_pair(1280, 720));
  std::filesystem::remove(file);
}

// The in-memory recording starts at the latest scene load, with what was held then, and keeps
// the last minute only.
TEST_F(InputRecorderTest, TheRecentRecordingStartsAtTheLoadAndKeepsAMinute) {
  recorder.setHeader({1u, std::nullopt, "MainMenu"}, "0.1.0");
  std::vector<Step> before(10, Step{0.5f, [](InputFrame& f) { f.press(kK); }});
  record(before);
  recorder.sceneLoaded("Gameplay", 10);
  std::vector<Step> after = {{0.25f, [](InputFrame&) {}}, {0.25f, [](InputFrame& f) { f.held.reset(kK); }}};
  record(after);
  EXPECT_EQ(recorder.recentFirstFrame(), 10);
  const std::string text = recorder.recentRecording();
  EXPECT_NE(text.find("scene Gameplay\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0 down k\n"), std::string::npos) << "the key held at the load is down from frame 0:\n" << text;
  EXPECT_NE(text.find("1 up k\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2 end\n"), std::string::npos) << text;

  // 200 frames of half a second since the load: the first 80 are dropped.
  std::vector<Step> long_(200, Step{0.5f, [](InputFrame&) {}});
  record(long_);
  EXPECT_EQ(recorder.recentFirstFrame(), 10 + 2 + 200 - 120);
  EXPECT_NE(recorder.recentRecording().find("not the scene's"), std::string::npos) << "a cut recording says so";
}

}  // namespace
}  // namespace hw::input
