#pragma once
// An engine service that the frame loop calls at fixed points (physics, audio, web, ui ...).

namespace hw::scene {

class SceneRuntime;

class Service {
 public:
  virtual ~Service() = default;
  virtual void installed(SceneRuntime&) {}                   // once, when added to a runtime
  virtual void beginFrame(SceneRuntime&) {}                  // after input, before physics
  virtual void physicsStep(SceneRuntime&, float /*step*/) {}  // after the behaviours' physics hooks
  virtual void endFrame(SceneRuntime&) {}                    // between frames, after destroys
  virtual void sceneUnloading(SceneRuntime&) {}
  virtual void sceneLoaded(SceneRuntime&) {}
};

}  // namespace hw::scene
