#pragma once
// Every component class describes itself once: its type name, its fields by name (so scene
// files can set them and template copies can remap references) and its operations by name
// (the one table behind delayed calls, button bindings, animation events and host answers).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hw::physics {
class CollisionShape;
}

namespace hw::scene {

class Component;
class SceneObject;
class Behaviour;
class ImmediateDraw;
struct Contact;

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

/// The objects and components of a tree paired with those of its copy, by identity.
struct CloneMap {
  std::unordered_map<const SceneObject*, SceneObject*> objects;
  std::unordered_map<const Component*, Component*> components;
};

/// Maps references into a template to its copy while components are copied.
struct CopyContext {
  const CloneMap* clone = nullptr;
  /// The copy of `object` when it is inside the copied tree, else `object` itself.
  SceneObject* map(SceneObject* object) const;
  /// The copy of `component` when its object is inside the copied tree (nullptr when that
  /// component was not copied), else `component` itself.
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

/// The component classes of one runtime: by type name for scene files, and in a fixed order
/// for the frame loop, which runs hooks class by class. The order is the order of
/// registration; a class used only from code takes the next place when first seen.
class ComponentRegistry {
 public:
  /// Adds a class (again: no change, it keeps its place).
  void add(const ClassInfo& info);
  template <class T>
  void add();
  const ClassInfo* find(std::string_view typeName) const;
  std::vector<std::string> names() const;
  /// The class's place in hook order.
  size_t orderOf(const ClassInfo& info);

 private:
  std::unordered_map<std::string, const ClassInfo*> byName_;
  std::unordered_map<const ClassInfo*, size_t> order_;
};

/// Collects a class's fields and operations in its static describe(). The member templates are
/// defined in class_builder.h, which only a describe() body needs (it brings in the JSON
/// codecs); headers declare describe() and leave its body to their source file:
///
///   class Door : public Behaviour {
///    public:
///     static constexpr std::string_view kTypeName = "Door";
///     static void describe(ClassBuilder<Door>& c);   // door.cpp: c.field("speed", &Door::speed)
///   };
template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// `member` may belong to a base of T: a class may inherit fields it shares with others.
  template <class M, class Owner>
  ClassBuilder& field(std::string name, M Owner::*member);
  /// A field kept by accessor functions rather than as a public member.
  template <class M>
  ClassBuilder& property(std::string name, M (T::*getter)() const, void (T::*setter)(M));
  template <class Base>
  ClassBuilder& operation(std::string name, void (Base::*fn)());
  /// An operation the host may reach with a message carrying one text.
  template <class Base>
  ClassBuilder& hostAnswer(std::string name, void (Base::*fn)(const std::string&));

 private:
  ClassInfo& info_;
};

namespace detail {

template <class T>
uint32_t hookBits() {
  if constexpr (!std::is_base_of_v<Behaviour, T>) {
    return 0;
  } else {
    // A member pointer's class is the most derived class that declares it: when it is not
    // Behaviour itself, T (or a base between) overrides the hook.
    uint32_t bits = 0;
    auto overrides = [](auto mp) { return !std::is_same_v<decltype(mp), void (Behaviour::*)()>; };
    if (overrides(&T::start)) bits |= kHookStart;
    if (overrides(&T::frameStep)) bits |= kHookFrame;
    if (overrides(&T::afterFrameStep)) bits |= kHookAfterFrame;
    if (overrides(&T::physicsStep)) bits |= kHookPhysics;
    if (overrides(&T::applicationQuit)) bits |= kHookQuit;
    using ContactFn = void (Behaviour::*)(const Contact&);
    using TriggerFn = void (Behaviour::*)(physics::CollisionShape&);
    using DrawFn = void (Behaviour::*)(ImmediateDraw&);
    if (!std::is_same_v<decltype(&T::contactEnter), ContactFn> || !std::is_same_v<decltype(&T::contactStay), ContactFn> ||
        !std::is_same_v<decltype(&T::contactExit), ContactFn>)
      bits |= kHookContact;
    if (!std::is_same_v<decltype(&T::triggerEnter), TriggerFn> || !std::is_same_v<decltype(&T::triggerStay), TriggerFn> ||
        !std::is_same_v<decltype(&T::triggerExit), TriggerFn>)
      bits |= kHookTrigger;
    if (!std::is_same_v<decltype(&T::immediateDraw), DrawFn>) bits |= kHookDraw;
    return bits;
  }
}

template <class T>
ClassInfo buildClassInfo() {
  ClassInfo info;
  info.name = std::string(T::kTypeName);
  if constexpr (std::is_default_constructible_v<T>) info.create = [] { return std::unique_ptr<Component>(new T()); };
  info.isBehaviour = std::is_base_of_v<Behaviour, T>;
  info.hooks = hookBits<T>();
  if constexpr (requires(ClassBuilder<T>& b) { T::describe(b); }) {
    ClassBuilder<T> builder(info);
    T::describe(builder);
  }
  return info;
}

}  // namespace detail

/// The class description of T, built on first use.
template <class T>
const ClassInfo& classInfoOf() {
  static const ClassInfo info = detail::buildClassInfo<T>();
  return info;
}

template <class T>
void ComponentRegistry::add() {
  add(classInfoOf<T>());
}


}  // namespace hw::scene
