#pragma once
// A scene fixture for the menu behaviours: loads a scene from JSON text, reads and compares
// the store, and tells which objects are shown.

#include "platform/scene/scene_runtime.h"
#include "platform/store/settings_store.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace hw::testing {

class MenuFixture : public SceneFixture {
 protected:
  void load(const std::string& json, const std::string& name = "MainMenu") {
    ASSERT_TRUE(rt().loadSceneFromText(json, name + ".json", name)) << rt().lastLoadError();
  }
  store::SettingsStore& store() { return rt().store(); }
  /// The object at "Root/child", active or not; a missing one fails the test by exception.
  scene::SceneObject& object(const std::string& path) {
    for (scene::SceneObject* r : rt().roots())
      if (scene::SceneObject* o = findIn(r, path)) return *o;
    throw std::runtime_error("no object " + path);
  }
  /// Own active flag (a hidden parent does not change it).
  bool shown(const std::string& path) { return object(path).activeSelf(); }
  template <class T>
  T& behaviour(const std::string& path) {
    T* t = object(path).component<T>();
    EXPECT_NE(t, nullptr) << path << " has no " << T::kTypeName;
    return *t;
  }
  static scene::SceneObject* findIn(scene::SceneObject* o, const std::string& path) {
    if (o->path() == path) return o;
    for (scene::SceneObject* c : o->children())
      if (scene::SceneObject* f = findIn(c, path)) return f;
    return nullptr;
  }
  bool call(const std::string& path, const std::string& operation) {
    for (const auto& c : object(path).components())
      if (scene::SceneRuntime::callOperation(*c, operation)) return true;
    ADD_FAILURE() << path << " has no operation " << operation;
    return false;
  }
};

}  // namespace hw::testing
