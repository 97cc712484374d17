// The frame limiter's schedule, on a clock driven by hand: no test here waits for real time.

#include "render/frame_limiter.h"

#include <gtest/gtest.h>

#include <vector>

namespace hw::render {
namespace {

/// Time moves only when the limiter sleeps (by what it asked plus `oversleep`) or a frame works.
class HandClock final : public PaceClock {
 public:
  double now() override { return time; }
  void sleep(double seconds) override {
    slept.push_back(seconds);
    if (seconds > 0.0) time += seconds + oversleep;
  }

  double time = 100.0;  // not zero: the schedule must not depend on where the clock starts
  double oversleep = 0.0;
  std::vector<double> slept;
};

struct ScheduleCase {
  const char* name;
  int fps;
  std::vector<double> work;  // seconds each frame takes after its wait
  double oversleep;
  std::vector<double> waits;  // what the limiter asks to sleep before each frame
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class FrameLimiterSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(FrameLimiterSchedule, WaitsWhatIsLeftOfEachPeriod) {
  const ScheduleCase& c = GetParam();
  HandClock clock;
  clock.oversleep = c.oversleep;
  FrameLimiter limiter(c.fps, clock);
  ASSERT_EQ(c.work.size(), c.waits.size());
  for (size_t i = 0; i < c.work.size(); ++i) {
    limiter.waitForNextFrame();
    clock.time += c.work[i];
  }
  ASSERT_EQ(clock.slept.size(), c.waits.size());
  for (size_t i = 0; i < c.waits.size(); ++i) EXPECT_NEAR(clock.slept[i], c.waits[i], 1e-9) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameLimiterSchedule,
    ::testing::Values(
        // 20 fps is 0.05 s a frame; the first frame starts at once.
        ScheduleCase{"QuickFramesWaitTheRest", 20, {0.01, 0.01, 0.03, 0.0}, 0.0, {0.0, 0.04, 0.04, 0.02}},
        ScheduleCase{"ThirtyAFrameLeavesTheRestOfAThirtieth", 30, {0.01, 0.01}, 0.0, {0.0, 1.0 / 30.0 - 0.01}},
        // A frame a little over its period is made up by the next, keeping the schedule.
        ScheduleCase{"ASlowFrameIsMadeUpByTheNext", 20, {0.07, 0.01, 0.01}, 0.0, {0.0, 0.0, 0.02}},
        // Past one whole period late the schedule restarts: no burst of frames to catch up.
        ScheduleCase{"AStallRestartsTheSchedule", 20, {0.5, 0.01, 0.01}, 0.0, {0.0, 0.0, 0.04}},
        // Sleeping 0.004 s too long is taken off the next wait, so the average stays at the cap.
        ScheduleCase{"OversleepIsTakenOffTheNextWait", 20, {0.01, 0.01, 0.01}, 0.004, {0.0, 0.04, 0.036}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

TEST(FrameLimiter, LongRunAveragesTheCapWhateverTheWork) {
  for (int fps : {10, 30, 60, 144}) {
    for (double work : {0.0, 0.2 / fps, 0.9 / fps}) {
      HandClock clock;
      clock.oversleep = 0.1 / fps;
      FrameLimiter limiter(fps, clock);
      const double start = clock.time;
      constexpr int kFrames = 600;
      for (int i = 0; i < kFrames; ++i) {
        limiter.waitForNextFrame();
        clock.time += work;
      }
      limiter.waitForNextFrame();  // the start of frame kFrames + 1
      const double rate = kFrames / (clock.time - start);
      SCOPED_TRACE(::testing::Message() << fps << " fps, work " << work);
      EXPECT_LE(rate, fps * 1.0001);
      EXPECT_GE(rate, fps * 0.99);
    }
  }
}

TEST(FrameLimiter, FramesSlowerThanTheCapNeverWait) {
  HandClock clock;
  FrameLimiter limiter(60, clock);
  for (int i = 0; i < 50; ++i) {
    limiter.waitForNextFrame();
    clock.time += 0.03;
  }
  for (double s : clock.slept) EXPECT_EQ(s, 0.0);
}

TEST(FrameLimiter, PeriodIsOneOverTheCap) {
  HandClock clock;
  for (int fps : {10, 60, 1000}) EXPECT_DOUBLE_EQ(FrameLimiter(fps, clock).period(), 1.0 / fps);
}

}  // namespace
}  // namespace hw::render
