#pragma once
// Every component class describes itself once: its type name, its fields by name (so scene
// files can set them and template copies can remap references) and its operations by name
// (the one table behind delayed calls, button bindings, animation events and host answers).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hw::scene {

class Component;
class SceneObject;

/// Raised by field codecs; the scene loader adds the file, object and field to the message.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Resolves references while a scene or template file is read.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// An object by path ("Player/neck"); nullptr when there is none.
  virtual SceneObject* resolveObject(std::string_view path) = 0;
  /// A template by name (declared in the file) or by resource path; nullptr when there is none.
  virtual SceneObject* resolveTemplate(std::string_view name) = 0;
};

/// Maps the objects of a template to those of its copy while components are copied.
struct CopyContext {
  const std::unordered_map<const SceneObject*, SceneObject*>* remap = nullptr;
  SceneObject* map(SceneObject* object) const;
  Component* mapComponent(Component* component) const;
};

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> load;
  std::function<void(const Component&, Component&, const CopyContext&)> copy;
};

struct OperationInfo {
  std::string name;
  std::function<void(Component&)> call;                            // no arguments
  std::function<void(Component&, const std::string&)> callWithText;  // one text, for host answers
  bool hostAnswer = false;  // reachable by a message from the host
};

enum HookBits : uint32_t {
  kHookStart = 1u << 0,
  kHookFrame = 1u << 1,
  kHookAfterFrame = 1u << 2,
  kHookPhysics = 1u << 3,
  kHookContact = 1u << 4,
  kHookTrigger = 1u << 5,
  kHookQuit = 1u << 6,
  kHookDraw = 1u << 7,
};

struct ClassInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  uint32_t hooks = 0;  // which behaviour hooks the class overrides; only those are called
  bool isBehaviour = false;

  const FieldInfo* field(std::string_view fieldName) const;
  /// Index into `operations`, or -1.
  int operationIndex(std::string_view operationName) const;
};

/// Component classes by type name, for scene files.
class ComponentRegistry {
 public:
  static ComponentRegistry& instance();
  void add(const ClassInfo& info);
  template <class T>
  void add();
  const ClassInfo* find(std::string_view typeName) const;
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, const ClassInfo*> byName_;
};

}  // namespace hw::scene
