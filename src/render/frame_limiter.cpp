/*
 * Paces frames by moving a due time on one period per call and sleeping off whatever remains
 * before it.
 */
#include "render/frame_limiter.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace hw::render {

double SteadyPaceClock::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyPaceClock::sleep(double seconds) {
  if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Zero or negative fps counts as 1, which avoids dividing by zero.
FrameLimiter::FrameLimiter(int fps, PaceClock& clock) : clock_(clock), period_(1.0 / std::max(fps, 1)) {}

double FrameLimiter::waitAt(double now) {
  if (!started_ || now > due_ + period_) {
    started_ = true;
    due_ = now + period_;
    return 0.0;
  }
  // At 50 fps, due 1.02 and now 1.03 give no wait; due becomes 1.04, keeping the schedule.
  const double wait = std::max(due_ - now, 0.0);
  due_ += period_;
  return wait;
}

void FrameLimiter::waitForNextFrame() { clock_.sleep(waitAt(clock_.now())); }

}  // namespace hw::render
