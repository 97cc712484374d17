#pragma once
// Keeps the window at a frame-rate cap. Several of the game's rules act once per frame and
// are tuned for a phone's 60 frames a second; an uncapped desktop at 200 runs them too often.
// Vsync is not enough on its own: many drivers (Xvfb's llvmpipe among them) give none, and a
// 144 Hz display would pace the game at 144.

namespace hw::render {

/// Monotonic time and sleep, in seconds; tests drive one by hand.
class PaceClock {
 public:
  virtual ~PaceClock() = default;
  virtual double now() = 0;
  virtual void sleep(double seconds) = 0;
};

/// std::chrono::steady_clock and std::this_thread::sleep_for.
class SteadyPaceClock final : public PaceClock {
 public:
  double now() override;
  void sleep(double seconds) override;
};

class FrameLimiter {
 public:
  /// `fps` frames a second at most; `clock` is not owned and outlives the limiter.
  FrameLimiter(int fps, PaceClock& clock);

  /// Waits until the next frame is due, then returns. The first call does not wait. Frames are
  /// due on a fixed schedule, so an oversleep is made up by the next wait; a frame that ran
  /// later than one whole period restarts the schedule instead of racing to catch up.
  void waitForNextFrame();

  /// Seconds `waitForNextFrame` would wait at time `now`, and the schedule moved on as if it had.
  double waitAt(double now);

  double period() const { return period_; }

 private:
  PaceClock& clock_;
  double period_;
  double due_ = 0.0;
  bool started_ = false;
};

}  // namespace hw::render
