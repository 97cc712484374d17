/*
 * Plays short scripts through a real input layer and checks on which frame each key, axis, click
 * and pointer change shows. play parses the text and adds the source to the layer; from then on
 * each step polls it with the next frame number. The source works from that number and not from a
 * count of polls, so tests can skip frames or go back by choosing it.
 */
#include "platform/input/scripted_source.h"

#include "platform/input/input.h"
#include "platform/input/key_codes.h"

#include <gtest/gtest.h>

namespace hw::input {
namespace {

// A text that doesn't parse is recorded as a failure and yields an empty script, so the caller
// continues without reading a missing one.
InputScript scriptOf(std::string_view text) {
  InputScript::Result result = InputScript::parse(text, "test.input");
  EXPECT_TRUE(result) << result.error;
  return result ? *result.script : InputScript{};
}

class InputScriptedSourceTest : public ::testing::Test {
 protected:
  // firstFrame is the layer's frame on which the script's frame 0 plays. The fixture owns the
  // source, because the layer is given only a plain pointer.
  void play(std::string_view text, long long firstFrame = 0) {
    source = std::make_unique<ScriptedSource>(scriptOf(text), firstFrame);
    input.addSource(source.get());
  }
  void step() { input.beginFrame(frame++, 0.02f); }

  Input input;
  std::unique_ptr<ScriptedSource> source;
  long long frame = 0;
};

TEST_F(InputScriptedSourceTest, DownAndUpAcrossFrames) {
  play("0 down K\n45 up K\n");
  for (int f = 0; f <= 50; ++f) {
    step();
    EXPECT_EQ(input.key(kK), f <= 44) << "frame " << f;
    EXPECT_EQ(input.keyDown(kK), f == 0) << "frame " << f;
    EXPECT_EQ(input.keyUp(kK), f == 45) << "frame " << f;
  }
  EXPECT_TRUE(source->finished());
}

// A tap needs no up line: the key is held on frame 3 and its release shows on frame 4.
TEST_F(InputScriptedSourceTest, TapHoldsOneFrame) {
  play("3 tap Space\n");
  for (int f = 0; f <= 5; ++f) {
    step();
    EXPECT_EQ(input.key(kSpace), f == 3) << "frame " << f;
    EXPECT_EQ(input.keyDown(kSpace), f == 3) << "frame " << f;
    EXPECT_EQ(input.keyUp(kSpace), f == 4) << "frame " << f;
  }
}

TEST_F(InputScriptedSourceTest, ClicksExistOnlyOnTheirFrame) {
  play("2 click HUD/PauseButton\n2 click HUD/Map\n");
  for (int f = 0; f <= 4; ++f) {
    step();
    if (f == 2) {
      EXPECT_EQ(input.clicks(), (std::vector<std::string>{"HUD/PauseButton", "HUD/Map"}));
    } else {
      EXPECT_TRUE(input.clicks().empty()) << "frame " << f;
    }
  }
}

TEST_F(InputScriptedSourceTest, AxisPersistsUntilChanged) {
  // A look value persists like any other axis, so a movement of a single frame needs a second line
  // that sets it back to 0.
  play("2 axis Horizontal 1\n2 axis Mouse X 3\n3 axis Mouse X 0\n20 axis Horizontal 0\n");
  for (int f = 0; f <= 30; ++f) {
    step();
    EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), (f >= 2 && f < 20) ? 1.0f : 0.0f) << "frame " << f;
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), f == 2 ? 3.0f : 0.0f) << "frame " << f;
  }
  EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.0f) << "smoothed back to rest";
}

TEST_F(InputScriptedSourceTest, PointerMovesAndHolds) {
  play("1 pointer 640 360 down\n2 pointer 700 380\n3 pointer 700 380 up\n");
  step();
  EXPECT_FALSE(input.pointerHeld());
  step();
  EXPECT_TRUE(input.pointerDown());
  EXPECT_EQ(input.pointerPosition(), math::Vec2(640.0f, 360.0f));
  // The line for this frame has neither down nor up, so the pointer moves while the button stays
  // held, and no new press shows.
  step();
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_FALSE(input.pointerDown());
  EXPECT_EQ(input.pointerPosition(), math::Vec2(700.0f, 380.0f));
  step();
  EXPECT_TRUE(input.pointerUp());
}

TEST_F(InputScriptedSourceTest, ScriptStartsAtItsFirstFrame) {
  play("0 tap E\n", 10);
  for (int f = 0; f <= 11; ++f) {
    step();
    EXPECT_EQ(input.keyDown(kE), f == 10) << "frame " << f;
  }
}

TEST_F(InputScriptedSourceTest, SkippedFramesStillDeliverOnce) {
  play("0 down W\n3 click Go\n3 up W\n");
  input.beginFrame(0, 0.02f);
  EXPECT_TRUE(input.key(kW));
  // Frames 1 to 4 are never polled, so the lines for frame 3 have to take effect here. The click
  // arrives late but is not lost, and the next frame must not repeat it.
  input.beginFrame(5, 0.02f);
  EXPECT_FALSE(input.key(kW));
  EXPECT_EQ(input.clicks(), std::vector<std::string>{"Go"});
  input.beginFrame(6, 0.02f);
  EXPECT_TRUE(input.clicks().empty());
}

TEST_F(InputScriptedSourceTest, EarlierFrameRestarts) {
  play("0 down W\n2 up W\n2 click Go\n");
  for (int f = 0; f < 4; ++f) step();
  EXPECT_FALSE(input.key(kW));
  // Going back to a lower frame number makes the source start over: W is down again, and two steps
  // later the click of frame 2 returns.
  frame = 0;
  step();
  EXPECT_TRUE(input.key(kW)) << "played again from the start";
  step();
  step();
  EXPECT_EQ(input.clicks(), std::vector<std::string>{"Go"});
}

}  // namespace
}  // namespace hw::input
