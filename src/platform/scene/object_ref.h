#pragma once
// Handles to scene objects and their components. A handle reads as none once its object is
// destroyed: it holds a slot index and a generation in its runtime's slot table, never a bare
// pointer that could dangle. A handle must not be read after its runtime is gone.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hw::scene {

class SceneObject;
class Component;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = none
  bool operator==(const ObjectId&) const = default;
};

/// One runtime's slot table behind its handles; main thread only. Generations are never reused
/// within a table.
class ObjectSlots {
 public:
  ObjectId add(SceneObject* object);
  void remove(ObjectId id);
  SceneObject* resolve(ObjectId id) const {
    if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  size_t liveCount() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    SceneObject* object = nullptr;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  uint32_t nextGeneration_ = 1;
};

class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  ObjectRef(const SceneObject* object);

  SceneObject* get() const { return slots_ ? slots_->resolve(id_) : nullptr; }
  SceneObject* operator->() const { return get(); }
  SceneObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool isNone() const { return get() == nullptr; }
  ObjectId id() const { return id_; }

  /// Same object, or both none (a destroyed object's handle equals none).
  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.get() == b.get(); }

 private:
  const ObjectSlots* slots_ = nullptr;
  ObjectId id_;
};

/// Handle to a component of type T; none once its object is destroyed.
template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(std::nullptr_t) {}
  ComponentRef(T* component);

  T* get() const { return owner_ ? component_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool isNone() const { return get() == nullptr; }
  ObjectRef owner() const { return owner_; }

  friend bool operator==(const ComponentRef& a, const ComponentRef& b) { return a.get() == b.get(); }

 private:
  ObjectRef owner_;
  T* component_ = nullptr;
};

}  // namespace hw::scene
