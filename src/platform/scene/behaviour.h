#pragma once
// The base of the game's behaviours. A class overrides the hooks it needs; the frame loop
// calls only hooks a class overrides (see ClassInfo::hooks).

#include "platform/math/math.h"
#include "platform/scene/clock.h"
#include "platform/scene/component.h"
#include "platform/scene/contact.h"
#include "platform/scene/scene_object.h"

#include <string_view>

namespace hw::store {
class SettingsStore;
}
namespace hw::input {
class Input;
}
namespace hw::scene {

class Sequence;
class ImmediateDraw;

class Behaviour : public Component {
 public:
  virtual void start() {}           // before its first frame step, once
  virtual void frameStep() {}       // every frame
  virtual void afterFrameStep() {}  // every frame, after all frame steps
  virtual void physicsStep() {}     // every fixed physics step, before the physics engine steps
  virtual void contactEnter(const Contact&) {}
  virtual void contactStay(const Contact&) {}
  virtual void contactExit(const Contact&) {}
  virtual void triggerEnter(physics::CollisionShape&) {}
  virtual void triggerStay(physics::CollisionShape&) {}
  virtual void triggerExit(physics::CollisionShape&) {}
  virtual void applicationQuit() {}
  virtual void immediateDraw(ImmediateDraw&) {}

  bool started() const { return started_; }

  /// Schedules one of this class's operations by name after `seconds` of scaled time.
  /// Every call adds another pending call; none is cancelled; dropped if this is destroyed.
  void callLater(std::string_view operation, float seconds);
  /// Runs a timed sequence owned by this behaviour's object (stops when it is deactivated or destroyed).
  void startSequence(Sequence sequence);

  // Shortcuts to the runtime's services.
  store::SettingsStore& store() const;
  input::Input& input() const;
  const Clock& clock() const { return *clock_; }
  /// Seconds of scaled time this frame (the fixed step inside physics steps).
  float deltaTime() const { return clock_->deltaTime; }
  SceneObject* spawn(const SceneObject* templateObject, const math::Vec3& position, const math::Quat& rotation);
  void destroy(SceneObject* object, float delaySeconds = 0.0f);

 private:
  friend class SceneRuntime;
  friend class SceneObject;
  const Clock* clock_ = nullptr;  // the runtime's, set when the behaviour joins it
  bool started_ = false;
  bool runnable_ = false;  // live and started: what the hot loops test
};

}  // namespace hw::scene
