#pragma once
// A part attached to a scene object: behaviours, physics bodies, colliders, sound sources...
// The object owns its components; a component lives and dies with its object.

#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

#include <string_view>

namespace hw::scene {

class SceneRuntime;

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& object() const { return *owner_; }
  SceneRuntime& runtime() const;
  const ClassInfo& classInfo() const { return *classInfo_; }
  std::string_view typeName() const { return classInfo_->name; }

  /// The enable switch. Turning it off calls the disabled hook, on again the enabled hook.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  // Lifecycle hooks, for every component. Behaviours add the game hooks.
  virtual void onCreated() {}    // first time its object is active in the hierarchy
  virtual void onEnabled() {}    // became enabled and active
  virtual void onDisabled() {}   // stopped being enabled and active
  virtual void onDestroyed() {}  // its object is being destroyed

 protected:
  Component() = default;

 private:
  friend class SceneObject;
  friend class SceneRuntime;
  friend class Behaviour;
  friend class SceneLoader;

  SceneObject* owner_ = nullptr;
  const ClassInfo* classInfo_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool dying_ = false;
};

template <class T>
ComponentRef<T>::ComponentRef(T* component) {
  if (component) {
    owner_ = &component->object();
    component_ = component;
  }
}

}  // namespace hw::scene
