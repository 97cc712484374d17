/*
 * Splits a frame's time between physics and the behaviours' physics hooks, using marks shared by
 * two services. Each step is measured from physicsDone, which both move forward.
 */
#include "app/frame_probe.h"

namespace hw::app {

namespace {
double msBetween(log::FrameMarks::Clock::time_point from, log::FrameMarks::Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}
}  // namespace

void FrameProbeFirst::beginFrame(scene::SceneRuntime&) {
  marks_.inputDone = log::FrameMarks::Clock::now();
  // The sums grow over all steps of a frame, so they start from zero here.
  marks_.physicsMs = 0.0;
  marks_.physicsHooksMs = 0.0;
  marks_.animationMs = 0.0;
}

void FrameProbeFirst::physicsStep(scene::SceneRuntime&, float) {
  // The behaviours' physics hooks ran since the services' frame start or the step before.
  const auto now = log::FrameMarks::Clock::now();
  marks_.physicsHooksMs += msBetween(marks_.physicsDone, now);
  marks_.physicsDone = now;
}

void FrameProbeLast::beginFrame(scene::SceneRuntime&) {
  marks_.servicesDone = marks_.physicsDone = log::FrameMarks::Clock::now();
}

void FrameProbeLast::physicsStep(scene::SceneRuntime&, float) {
  const auto now = log::FrameMarks::Clock::now();
  // With physicsDone at 10 ms, the first probe at 12 and this one at 15, the hooks gain 2 ms and
  // physics 3.
  marks_.physicsMs += msBetween(marks_.physicsDone, now);
  marks_.physicsDone = now;
}

}  // namespace hw::app
