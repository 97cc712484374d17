/*
 * Drives the input layer one frame at a time with sources the test controls and checks what its
 * queries answer. A test changes a source's fields and calls step; beginFrame then polls the added
 * sources into one frame, so a change shows only after the next step. Pressed and released answers
 * depend on the frame before as well, which is why many tests step several times. Movement axes
 * also depend on the frame's length, and the test that varies it calls beginFrame directly.
 */
#include "platform/input/input.h"

#include "platform/input/key_codes.h"
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace hw::input {
namespace {

// A source whose state the test sets directly.
struct FakeSource final : InputSource {
  std::vector<int> keys;
  std::array<float, kAxisCount> axes{};
  // Empty means that this source reports no pointer at all, which differs from a pointer at 0, 0.
  std::optional<math::Vec2> pointer;
  bool pointerHeld = false;
  std::vector<std::string> clicks;
  // Stays at -1 until the first poll, so a test can tell whether and when the layer last asked
  // this source.
  long long lastPolled = -1;

  // Adds to a frame that other sources may have written to already, so it offers its values and
  // leaves the merging to the frame. Nothing is cleared here: keys and clicks repeat on each poll
  // until the test empties them.
  void poll(long long frameNumber, InputFrame& frame) override {
    lastPolled = frameNumber;
    for (int k : keys) frame.press(k);
    for (int i = 0; i < kAxisCount; ++i) frame.offerAxis(static_cast<Axis>(i), axes[i]);
    if (pointer) frame.reportPointer(*pointer, pointerHeld);
    for (const auto& c : clicks) frame.click(c);
  }
  void setAxis(Axis a, float v) { axes[static_cast<int>(a)] = v; }
};

class InputLayerTest : public ::testing::Test {
 protected:
  static constexpr float kDelta = 0.02f;

  // The captured log lines outlive a single test, so they are cleared before warnings are counted.
  // Only the first source is added here; tests that need two add the other themselves.
  void SetUp() override {
    log::setConsoleEnabled(false);
    log::clearCaptured();
    input.addSource(&a);
  }
  void step() { input.beginFrame(frame++, kDelta); }

  Input input;
  FakeSource a;
  FakeSource b;
  long long frame = 0;
};

TEST_F(InputLayerTest, PressedOnFirstHeldFrameReleasedOnce) {
  step();
  EXPECT_FALSE(input.key(kK));
  a.keys = {kK};
  step();
  EXPECT_TRUE(input.key(kK));
  EXPECT_TRUE(input.keyDown(kK));
  EXPECT_FALSE(input.keyUp(kK));
  for (int i = 0; i < 3; ++i) {
    step();
    EXPECT_TRUE(input.key(kK)) << "held frame " << i;
    EXPECT_FALSE(input.keyDown(kK)) << "held frame " << i;
    EXPECT_FALSE(input.keyUp(kK)) << "held frame " << i;
  }
  a.keys.clear();
  step();
  EXPECT_FALSE(input.key(kK));
  EXPECT_FALSE(input.keyDown(kK));
  EXPECT_TRUE(input.keyUp(kK));
  step();
  EXPECT_FALSE(input.keyUp(kK));
  EXPECT_FALSE(input.key(kJ)) << "other keys untouched";
}

TEST_F(InputLayerTest, OutOfRangeCodesReadFalse) {
  // The first and last valid codes, then one just past each end. Polling hands all four to press,
  // so storing a key has to respect the range as well as reading it.
  a.keys = {0, kMaxKeyCode - 1, kMaxKeyCode, -1};
  step();
  EXPECT_TRUE(input.key(0));
  EXPECT_TRUE(input.key(kMaxKeyCode - 1));
  for (int code : {-1, kMaxKeyCode, 100000}) {
    EXPECT_FALSE(input.key(code));
    EXPECT_FALSE(input.keyDown(code));
    EXPECT_FALSE(input.keyUp(code));
  }
}

TEST_F(InputLayerTest, SourcesAreOredAndLargestAxisWins) {
  input.addSource(&b);
  input.addSource(&b);  // no double poll
  a.keys = {kW};
  b.keys = {kW, kSpace};
  // The value furthest from zero wins and keeps its sign: -0.8 beats 0.3.
  a.setAxis(Axis::Horizontal, 0.3f);
  b.setAxis(Axis::Horizontal, -0.8f);
  a.setAxis(Axis::MouseX, 4.0f);
  step();
  EXPECT_TRUE(input.key(kW));
  EXPECT_TRUE(input.key(kSpace));
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), -0.8f);
  EXPECT_FLOAT_EQ(input.axisRaw("Mouse X"), 4.0f);
  EXPECT_EQ(b.lastPolled, 0);

  // One source letting go of a key another still holds is no release.
  b.keys.clear();
  step();
  EXPECT_TRUE(input.key(kW));
  EXPECT_FALSE(input.keyUp(kW));
  EXPECT_TRUE(input.keyUp(kSpace));

  input.removeSource(&b);
  step();
  // Frame 2 has just run, yet the removed source was last polled on frame 1. With its -0.8 gone,
  // the weaker 0.3 shows again.
  EXPECT_EQ(b.lastPolled, 1);
  EXPECT_FLOAT_EQ(input.axisRaw("Horizontal"), 0.3f);
}

TEST_F(InputLayerTest, MovementAxesSmoothTowardsRaw) {
  a.setAxis(Axis::Vertical, 1.0f);
  float t = 0.0f;
  // The limit on t ends the loop when smoothing never arrives, so that a defect fails the checks
  // below instead of hanging the run.
  while (input.axis("Vertical") < 1.0f && t < 1.0f) {
    step();
    t += kDelta;
    EXPECT_FLOAT_EQ(input.axisRaw("Vertical"), 1.0f);
  }
  // At 10 units a second a step of 0.02 s adds 0.2, so 0 to 1 takes five steps, or 0.1 s. The
  // margins absorb float rounding, which may cost an extra step.
  EXPECT_GE(t, 0.1f - 1e-4f);
  EXPECT_LE(t, 0.15f);
  EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);

  step();
  step();
  EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f) << "stays at the raw value";

  a.setAxis(Axis::Vertical, 0.0f);
  step();
  EXPECT_GT(input.axis("Vertical"), 0.0f);
  EXPECT_LT(input.axis("Vertical"), 1.0f);
  for (int i = 0; i < 6; ++i) step();
  EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.0f);
}

// On a change of sign the smoothed value drops to 0 and moves on within the same frame: 1 becomes
// -0.2. Without the snap it would be 0.8 after this step.
TEST_F(InputLayerTest, ReversingSnapsThroughZero) {
  a.setAxis(Axis::Horizontal, 1.0f);
  for (int i = 0; i < 10; ++i) step();
  a.setAxis(Axis::Horizontal, -1.0f);
  step();
  EXPECT_NEAR(input.axis("Horizontal"), -10.0f * kDelta, 1e-5f);
}

TEST_F(InputLayerTest, SmoothingFollowsUnscaledDeltaAndPartialValues) {
  a.setAxis(Axis::Horizontal, 0.5f);
  input.beginFrame(0, 0.03f);
  // 10 * 0.03 gives 0.3. The last frame would add another 0.3 and reach 0.6, so it has to stop at
  // the raw 0.5.
  EXPECT_NEAR(input.axis("Horizontal"), 0.3f, 1e-5f);
  input.beginFrame(1, 0.0f);
  EXPECT_NEAR(input.axis("Horizontal"), 0.3f, 1e-5f) << "no time, no change";
  input.beginFrame(2, 0.03f);
  EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.5f) << "does not overshoot";
}

TEST_F(InputLayerTest, LookAxesAreRaw) {
  a.setAxis(Axis::MouseX, 2.5f);
  a.setAxis(Axis::MouseY, -1.5f);
  step();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 2.5f);
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), -1.5f);
  a.setAxis(Axis::MouseX, 0.0f);
  step();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0.0f);
}

TEST_F(InputLayerTest, UnknownAxisReadsZeroAndWarnsOnce) {
  step();
  // The two queries for Jump share one warning, which the count below relies on. Names are
  // case-sensitive, so horizontal is unknown too and gets a warning of its own.
  EXPECT_EQ(input.axis("Jump"), 0.0f);
  EXPECT_EQ(input.axisRaw("Jump"), 0.0f);
  EXPECT_EQ(input.axis("horizontal"), 0.0f);
  int jumpWarnings = 0;
  for (const std::string& line : log::capturedLines())
    if (line.find("unknown axis 'Jump'") != std::string::npos) ++jumpWarnings;
  EXPECT_EQ(jumpWarnings, 1);
  EXPECT_TRUE(log::captured("unknown axis 'horizontal'"));
}

TEST_F(InputLayerTest, PointerEdgesAndLastPosition) {
  a.pointer = math::Vec2(10.0f, 20.0f);
  step();
  EXPECT_FALSE(input.pointerHeld());
  EXPECT_EQ(input.pointerPosition(), math::Vec2(10.0f, 20.0f));
  a.pointerHeld = true;
  step();
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_TRUE(input.pointerDown());
  step();
  EXPECT_FALSE(input.pointerDown());
  a.pointerHeld = false;
  step();
  EXPECT_TRUE(input.pointerUp());
  // From here no source reports a pointer. The release was already told on the frame before, so it
  // must not come again, and the position stays.
  a.pointer.reset();
  step();
  EXPECT_FALSE(input.pointerUp());
  EXPECT_EQ(input.pointerPosition(), math::Vec2(10.0f, 20.0f)) << "kept while unreported";
}

TEST_F(InputLayerTest, HeldPointerPositionWinsOverHovering) {
  input.addSource(&b);
  a.pointer = math::Vec2(1.0f, 1.0f);
  b.pointer = math::Vec2(5.0f, 5.0f);
  b.pointerHeld = true;
  step();
  EXPECT_EQ(input.pointerPosition(), math::Vec2(5.0f, 5.0f));
  EXPECT_TRUE(input.pointerHeld());
}

TEST_F(InputLayerTest, ClicksLastOneFrame) {
  a.clicks = {"HUD/PauseButton"};
  step();
  ASSERT_EQ(input.clicks().size(), 1u);
  EXPECT_EQ(input.clicks()[0], "HUD/PauseButton");
  a.clicks.clear();
  step();
  EXPECT_TRUE(input.clicks().empty());
}

}  // namespace
}  // namespace hw::input
