/*
 * Forwards a component's requests to the runtime of the object that owns it, so the owner must be
 * set before any of them is used.
 */
#include "platform/scene/behaviour.h"

#include "platform/scene/scene_runtime.h"

namespace hw::scene {

SceneRuntime& Component::runtime() const { return owner_->runtime(); }

void Component::setEnabled(bool enabled) {
  // Setting the value it already has ends here, so the runtime is asked to refresh only on a real
  // change, after the new value is stored.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  owner_->runtime().refreshComponent(*this);
}

void Behaviour::callLater(std::string_view operation, float seconds) { runtime().schedule(*this, operation, seconds); }

void Behaviour::startSequence(Sequence sequence) { runtime().startSequence(*this, std::move(sequence)); }

store::SettingsStore& Behaviour::store() const { return runtime().store(); }
input::Input& Behaviour::input() const { return runtime().input(); }

SceneObject* Behaviour::spawn(const SceneObject* templateObject, const math::Vec3& position, const math::Quat& rotation) {
  // A null template yields null without reaching the runtime, so callers must check the result.
  if (!templateObject) return nullptr;
  return runtime().spawn(*templateObject, position, rotation);
}

void Behaviour::destroy(SceneObject* object, float delaySeconds) { runtime().destroy(object, delaySeconds); }

}  // namespace hw::scene
