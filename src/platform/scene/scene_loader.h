#pragma once
// Reads scene and resource files (JSON) into scene objects. A scene is built aside first and
// takes the place of the running one only when the whole file is good, so a bad file leaves
// the current scene as it was. A bad file is read to its end all the same, so one load names
// every fault (each with its line), not only the first. See docs/scene-format.md.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hw::scene {

class SceneRuntime;
class SceneObject;
class Component;

class SceneLoader {
 public:
  /// Object trees in a file nest at most this deep (docs/scene-format.md).
  static constexpr int kMaxTreeDepth = 100;
  /// error() lists at most this many faults.
  static constexpr size_t kMaxListedErrors = 20;
  /// Metres from the origin, on each axis, that every object of a file stays within, and the
  /// largest size its scale may give; numbers in fields are held to it too (docs/scene-format.md).
  static constexpr float kWorldExtent = 1.0e6f;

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
  /// One fault: "FILE:LINE: what". Several: a first line "FILE: N errors", then one line each
  /// in the order of the file (kMaxListedErrors at most, then "... and N more").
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

  struct Fault {
    int line;  // where the value it is about starts; 0 when unknown
    std::string message;
  };

  bool parseDocument(const std::string& text);
  /// Builds template `index` of the file's list, first building the templates of the file it
  /// copies, so a template may copy one declared after it. A cycle among them is one fault.
  void buildFileTemplate(size_t index, std::vector<std::string>& chain);
  /// Notes every object whose place or size in the world is not finite or passes kWorldExtent.
  void checkWorldExtent();
  /// Builds a tree; faults that leave the object buildable are noted and the rest of it read.
  /// nullptr when the object itself cannot be made (noted too); its subtree is then skipped.
  SceneObject* buildTree(const nlohmann::json& j, SceneObject* parent, bool isTemplate, SceneObject* templateRoot,
                         const std::string& where, int depth);
  void applyFields();
  void note(const nlohmann::json& at, const std::string& message);
  /// True when the file was good; otherwise error() names its faults.
  bool finish();
  /// A template this file declares, else a resource template by path; nullptr (with the
  /// reason in `error` when there is one) when none.
  SceneObject* findTemplate(std::string_view name, std::string* error = nullptr) const;

  SceneRuntime& runtime_;
  std::string file_;
  std::string error_;
  nlohmann::json doc_;
  std::unordered_map<const nlohmann::json*, int> lines_;  // the line each value of doc_ starts on
  std::vector<Fault> faults_;
  std::vector<SceneObject*> stagedRoots_;
  std::vector<SceneObject*> templates_;
  std::vector<PendingFields> pending_;
  std::unordered_map<const SceneObject*, const nlohmann::json*> objectJson_;  // what each object was built from
  enum class TemplateState { Waiting, Building, Built };
  std::vector<TemplateState> templateStates_;  // of the file's list, while it is read
  std::unordered_map<std::string, size_t> templateIndex_;  // the first template of each name
  std::vector<std::string> cyclicTemplates_;   // in a cycle already noted: their copies fail quietly
  SceneObject* camera_ = nullptr;
  bool committed_ = false;
  bool templatesDone_ = false;  // until then a template field naming a missing object waits
};

}  // namespace hw::scene
