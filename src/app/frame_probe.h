#pragma once
// Two services that time the runtime's frame from among its services: one installed before
// the engine's services, one after, so their hooks fall around the navigation's frame start
// and around each physics step. What runs between the last physics step and the draw (the
// behaviours' frame hooks, animation among them) the window times from there.

#include "platform/log/frame_marks.h"
#include "platform/scene/service.h"

namespace hw::app {

class FrameProbeFirst final : public scene::Service {
 public:
  explicit FrameProbeFirst(log::FrameMarks& marks) : marks_(marks) {}
  void beginFrame(scene::SceneRuntime& runtime) override;
  void physicsStep(scene::SceneRuntime& runtime, float step) override;

 private:
  log::FrameMarks& marks_;
};

class FrameProbeLast final : public scene::Service {
 public:
  explicit FrameProbeLast(log::FrameMarks& marks) : marks_(marks) {}
  void beginFrame(scene::SceneRuntime& runtime) override;
  void physicsStep(scene::SceneRuntime& runtime, float step) override;

 private:
  log::FrameMarks& marks_;
};

}  // namespace hw::app
