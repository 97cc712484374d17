#pragma once
// A behaviour of which one lives at a time in a run: a second one created while the first
// exists destroys its own scene object. Instance() does not create one. The one is kept per
// runtime, so two runs in one process each have their own.

#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"
#include "platform/scene/service.h"

namespace hw::util {

template <class T>
class StageSingleton : public scene::Behaviour {
 public:
  static T* Instance(const scene::SceneRuntime& runtime) {
    const Slot* slot = runtime.service<Slot>();
    return slot ? slot->instance : nullptr;
  }

  void onCreated() override {
    Slot& slot = runtime().emplaceService<Slot>();
    if (slot.instance) {
      runtime().destroy(&object());
      return;
    }
    slot.instance = static_cast<T*>(this);
  }
  void onDestroyed() override {
    if (Slot* slot = runtime().service<Slot>(); slot && slot->instance == this) slot->instance = nullptr;
  }

 private:
  struct Slot : scene::Service {
    T* instance = nullptr;
  };
};

}  // namespace hw::util
