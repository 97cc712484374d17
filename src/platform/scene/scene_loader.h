#pragma once
// Reads scene and resource files (JSON) into scene objects. A scene is built aside first and
// takes the place of the running one only when the whole file is good, so a bad file leaves
// the current scene as it was. See docs/scene-format.md.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace hw::scene {

class SceneRuntime;
class SceneObject;
class Component;

class SceneLoader {
 public:
  /// Object trees in a file nest at most this deep (docs/scene-format.md).
  static constexpr int kMaxTreeDepth = 100;

  SceneLoader(SceneRuntime& runtime, std::string fileLabel);
  ~SceneLoader();
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  /// Builds every object of a scene file aside; false with error() on any fault.
  bool parseScene(const std::string& text);
  /// Builds a resource file's template tree; nullptr with error() on any fault.
  SceneObject* parseResource(const std::string& text);
  /// Puts the built scene in place (after the runtime has unloaded the old one).
  void commit();
  /// Templates the parsed file declares (they must outlive the unload of the scene they replace).
  const std::vector<SceneObject*>& templates() const { return templates_; }
  const std::string& error() const { return error_; }

 private:
  struct PendingFields {
    Component* component;
    const nlohmann::json* json;
    SceneObject* object;
    SceneObject* templateRoot;  // set while inside a template tree
    bool applied = false;
  };
  class Context;

  bool parseDocument(const std::string& text);
  SceneObject& buildTree(const nlohmann::json& j, SceneObject* parent, bool isTemplate, SceneObject* templateRoot,
                         const std::string& where, int depth);
  void applyFields();
  [[noreturn]] void fail(const std::string& message) const;
  /// A template this file declares, else a resource template by path; nullptr (with the
  /// reason in `error` when there is one) when none.
  SceneObject* findTemplate(std::string_view name, std::string* error = nullptr) const;

  SceneRuntime& runtime_;
  std::string file_;
  std::string error_;
  nlohmann::json doc_;
  std::vector<SceneObject*> stagedRoots_;
  std::vector<SceneObject*> templates_;
  std::vector<PendingFields> pending_;
  SceneObject* camera_ = nullptr;
  bool committed_ = false;
  bool templatesDone_ = false;  // until then a template field naming a missing object waits
};

}  // namespace hw::scene
