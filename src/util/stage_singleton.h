#pragma once
// A behaviour of which one lives at a time: a second one created while the first exists
// destroys its own scene object. Instance() does not create one.

#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"

namespace hw::util {

template <class T>
class StageSingleton : public scene::Behaviour {
 public:
  static T* Instance() { return instance_; }

  void onCreated() override {
    if (instance_) {
      runtime().destroy(&object());
      return;
    }
    instance_ = static_cast<T*>(this);
  }
  void onDestroyed() override {
    if (instance_ == this) instance_ = nullptr;
  }

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace hw::util
