#pragma once
// When the phases of the latest frame ended, as probes among the runtime's services saw them:
// the frame overlay and --trace-frames turn them into milliseconds. Plain data, written on the
// main thread only.

#include <chrono>

namespace hw::log {

struct FrameMarks {
  using Clock = std::chrono::steady_clock;
  Clock::time_point inputDone;     // start hooks, the input layer, the clocks
  Clock::time_point servicesDone;  // the services' frame start: navigation's crowd, UI clicks, the web pump
  Clock::time_point physicsDone;   // the last physics step (servicesDone when none was due)
  double physicsMs = 0.0;          // the physics engine's steps, contacts and triggers
  double physicsHooksMs = 0.0;     // the behaviours' physics-step hooks
  double animationMs = 0.0;        // the animation controllers' frame hooks, within the behaviours' span
};

}  // namespace hw::log
