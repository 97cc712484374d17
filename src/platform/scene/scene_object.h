#pragma once
// A scene object: name, tag, active flag, place in the hierarchy, local position/rotation/scale
// and the components it owns. World values are derived from the parents on demand.

#include "platform/math/math.h"
#include "platform/scene/class_info.h"
#include "platform/scene/component.h"
#include "platform/scene/object_ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hw::scene {

class SceneRuntime;

/// Where a new object goes: into the running scene, into a scene being built aside (placed
/// only when its whole file is good), or into a template tree (never runs, only copied).
enum class Placement { Scene, Staged, Template };

class SceneObject {
 public:
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  ObjectId id() const { return id_; }
  ObjectRef ref() const { return ObjectRef(this); }
  SceneRuntime& runtime() const { return *runtime_; }
  const ObjectSlots& slots() const { return *slots_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool hasTag(std::string_view tag) const { return tag_ == tag; }
  /// "Root/child/grandchild".
  std::string path() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Immediate: hooks of the components below run now.
  void setActive(bool active);

  bool isTemplate() const { return isTemplate_; }
  bool destroyPending() const { return destroyPending_; }

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  /// The child at `index`, or nullptr.
  SceneObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  /// A descendant by a relative path of names ("Hips/Spine"), or nullptr.
  SceneObject* findChild(std::string_view path) const;
  /// A descendant by child indices from here down, or nullptr when a step is missing.
  SceneObject* childAtPath(std::initializer_list<size_t> indices) const;
  /// Re-parents; with keepWorld the world position, rotation and scale stay as they are.
  void setParent(SceneObject* parent, bool keepWorld = true);
  bool isDescendantOf(const SceneObject* ancestor) const;

  // Local transform.
  const math::Vec3& localPosition() const { return localPosition_; }
  const math::Quat& localRotation() const { return localRotation_; }
  const math::Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const math::Vec3& p) {
    localPosition_ = p;
    noteTransformWrite();
  }
  void setLocalRotation(const math::Quat& q) {
    localRotation_ = glm::normalize(q);
    noteTransformWrite();
  }
  void setLocalScale(const math::Vec3& s) {
    localScale_ = s;
    noteTransformWrite();
  }
  /// From now on each write to its transform (or parent) lists the object once for
  /// SceneRuntime::takeWatchedMoves, so a watcher reads what moved instead of polling. Never unset.
  void watchMoves() { watched_ = true; }
  math::Vec3 localEulerAngles() const { return math::toEuler(localRotation_); }
  void setLocalEulerAngles(const math::Vec3& e) { setLocalRotation(math::fromEuler(e)); }

  // World transform.
  math::Vec3 position() const;
  void setPosition(const math::Vec3& p);
  math::Quat rotation() const;
  void setRotation(const math::Quat& q);
  math::Vec3 eulerAngles() const { return math::toEuler(rotation()); }
  void setEulerAngles(const math::Vec3& e) { setRotation(math::fromEuler(e)); }
  math::Vec3 lossyScale() const;
  math::Vec3 forward() const { return rotation() * math::kForward; }
  math::Vec3 up() const { return rotation() * math::kUp; }
  math::Vec3 right() const { return rotation() * math::kRight; }
  /// Turns about its own axes by Euler degrees (rotation multiplied on the right).
  void rotateLocal(const math::Vec3& eulerDegrees) { setLocalRotation(localRotation_ * math::fromEuler(eulerDegrees)); }
  /// Turns about the world axes by Euler degrees.
  void rotateWorld(const math::Vec3& eulerDegrees) { setRotation(math::fromEuler(eulerDegrees) * rotation()); }
  void lookAt(const math::Vec3& target, const math::Vec3& up = math::kUp);
  math::Vec3 transformPoint(const math::Vec3& local) const;
  math::Vec3 inverseTransformPoint(const math::Vec3& world) const;
  math::Vec3 transformDirection(const math::Vec3& local) const { return rotation() * local; }
  math::Vec3 inverseTransformDirection(const math::Vec3& world) const { return glm::inverse(rotation()) * world; }
  math::Mat4 worldMatrix() const;

  // Components.
  template <class T>
  T& addComponent();
  /// Adds a component of a registered class by type name; nullptr if unknown.
  Component* addComponent(const ClassInfo& info);
  template <class T>
  T* component() const;
  /// First in this object or its descendants (active ones only unless includeInactive).
  template <class T>
  T* componentInChildren(bool includeInactive = false) const;
  /// All in this object and its descendants.
  template <class T>
  std::vector<T*> componentsInChildren(bool includeInactive = true) const;
  template <class T>
  T* componentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  int componentIndex(const Component* c) const;

 private:
  friend class SceneRuntime;
  friend class SceneLoader;
  SceneObject(SceneRuntime& runtime, ObjectSlots& slots, uint64_t& transformWrites, std::string name);

  void attachComponent(std::unique_ptr<Component> c, const ClassInfo& info);
  void noteTransformWrite() {
    ++*transformWrites_;
    if (watched_ && !moveListed_) listMove();
  }
  void listMove();
  void refreshHierarchyActive();
  template <class T, class F>
  void forEachInTree(bool includeInactive, F&& f) const;

  SceneRuntime* runtime_;
  ObjectSlots* slots_;
  uint64_t* transformWrites_;  // the runtime's count
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set once the runtime places the object
  bool isTemplate_ = false;
  bool destroyPending_ = false;
  bool keepAcrossLoads_ = false;
  bool placed_ = false;             // in the scene (or a template tree), not being built
  bool watched_ = false;            // writes are listed for the runtime's watched moves
  bool moveListed_ = false;         // in that list since its last reading
  math::Vec3 localPosition_{0.0f};
  math::Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  math::Vec3 localScale_{1.0f};
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;  // owned by the runtime
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T& SceneObject::addComponent() {
  auto c = std::make_unique<T>();
  T& ref = *c;
  attachComponent(std::move(c), classInfoOf<T>());
  return ref;
}

template <class T>
T* SceneObject::component() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T, class F>
void SceneObject::forEachInTree(bool includeInactive, F&& f) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()))
      if (!f(t)) return;
  for (SceneObject* ch : children_) ch->forEachInTree<T>(includeInactive, f);
}

template <class T>
T* SceneObject::componentInChildren(bool includeInactive) const {
  T* found = nullptr;
  forEachInTree<T>(includeInactive, [&](T* t) {
    if (!found) found = t;
    return false;
  });
  return found;
}

template <class T>
std::vector<T*> SceneObject::componentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  forEachInTree<T>(includeInactive, [&](T* t) {
    out.push_back(t);
    return true;
  });
  return out;
}

template <class T>
T* SceneObject::componentInParent() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (T* t = o->component<T>()) return t;
  return nullptr;
}

}  // namespace hw::scene
