/*
 * Keeps an object's tree links, local transform and components, and derives world values by
 * walking the parent chain on each call, with nothing cached. Each transform write here ends in
 * noteTransformWrite, which bumps the count shared with the runtime and lists a watched object
 * once. Changes of activity, parent and components are passed to SceneRuntime, which runs the
 * hooks.
 */
#include "platform/scene/scene_object.h"

#include "platform/scene/scene_runtime.h"

#include <algorithm>

namespace hw::scene {

SceneObject::SceneObject(SceneRuntime& runtime, ObjectSlots& slots, uint64_t& transformWrites, std::string name)
    : runtime_(&runtime), slots_(&slots), transformWrites_(&transformWrites), name_(std::move(name)) {
  id_ = slots_->add(this);
}

SceneObject::~SceneObject() { slots_->remove(id_); }

std::string SceneObject::path() const {
  // Iterative: a tree built in code may be deeper than the stack allows recursion for.
  std::vector<const SceneObject*> chain;
  size_t length = 0;
  for (const SceneObject* o = this; o; o = o->parent_) {
    chain.push_back(o);
    length += o->name_.size() + 1;
  }
  std::string out;
  out.reserve(length);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // The second test matters when the root's name is empty: out is still empty at the child, yet
    // "" and "a" must give "/a".
    if (!out.empty() || it != chain.rbegin()) out.push_back('/');
    out += (*it)->name_;
  }
  return out;
}

void SceneObject::listMove() {
  moveListed_ = true;
  // The id is listed, not the pointer, so takeWatchedMoves can skip an object destroyed in the
  // meantime.
  runtime_->watchedMoves_.push_back(id_);
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // An object still being built only stores the flag; place() works out its activity later.
  if (placed_ && !isTemplate_) runtime_->hierarchyActivityChanged(*this);
}

void SceneObject::refreshHierarchyActive() {
  // Reads the parent's stored result, so parents have to be refreshed before their children.
  activeInHierarchy_ = activeSelf_ && !isTemplate_ && (!parent_ || parent_->activeInHierarchy_);
}

// An empty path gives this object. Only the first child of a matching name is followed, with no
// way back to a later one of the same name.
SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (SceneObject* c : cur->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::childAtPath(std::initializer_list<size_t> indices) const {
  const SceneObject* cur = this;
  for (size_t i : indices) {
    cur = cur->child(i);
    if (!cur) return nullptr;
  }
  return const_cast<SceneObject*>(cur);
}

bool SceneObject::isDescendantOf(const SceneObject* ancestor) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  // Refuses a parent at or below this object, which would close a loop and make the walks up the
  // tree endless.
  if (parent == parent_ || parent == this || (parent && parent->isDescendantOf(this))) return;
  math::Vec3 wp = position();
  math::Quat wr = rotation();
  math::Vec3 ws = lossyScale();
  auto& siblings = parent_ ? parent_->children_ : runtime_->roots_;
  if (!isTemplate_ || parent_) siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = parent;
  noteTransformWrite();
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (!isTemplate_) {
    runtime_->roots_.push_back(this);
  }
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    math::Vec3 ps = parent_ ? parent_->lossyScale() : math::Vec3(1.0f);
    // Per axis, a world scale of 3 under a parent scale of 2 gives 1.5; a zero parent axis keeps
    // the world value instead of dividing by zero.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    noteTransformWrite();
  }
  if (placed_ && !isTemplate_) runtime_->hierarchyActivityChanged(*this);
}

math::Vec3 SceneObject::transformPoint(const math::Vec3& local) const {
  math::Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint from the root down: with position 1, scale 2 and no rotation, 7 becomes (7
// - 1) / 2 = 3. An axis of zero scale cannot be undone and gives 0.
math::Vec3 SceneObject::inverseTransformPoint(const math::Vec3& world) const {
  math::Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
  math::Vec3 q = glm::inverse(localRotation_) * (p - localPosition_);
  return {localScale_.x != 0 ? q.x / localScale_.x : 0.0f, localScale_.y != 0 ? q.y / localScale_.y : 0.0f,
          localScale_.z != 0 ? q.z / localScale_.z : 0.0f};
}

math::Vec3 SceneObject::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void SceneObject::setPosition(const math::Vec3& p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  noteTransformWrite();
}

math::Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void SceneObject::setRotation(const math::Quat& q) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  noteTransformWrite();
}

math::Vec3 SceneObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void SceneObject::lookAt(const math::Vec3& target, const math::Vec3& up) {
  math::Vec3 d = target - position();
  // A target this close gives no usable direction, so the rotation stays.
  if (glm::length(d) < 1e-6f) return;
  setRotation(math::lookRotation(d, up));
}

math::Mat4 SceneObject::worldMatrix() const {
  math::Mat4 local = glm::translate(math::Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(math::Mat4(1.0f), localScale_);
  return parent_ ? parent_->worldMatrix() * local : local;
}

Component* SceneObject::addComponent(const ClassInfo& info) {
  if (!info.create) return nullptr;
  auto c = info.create();
  Component* raw = c.get();
  attachComponent(std::move(c), info);
  return raw;
}

void SceneObject::attachComponent(std::unique_ptr<Component> c, const ClassInfo& info) {
  // Owner, class and clock are set and the component is stored before componentAttached, because
  // that may run onCreated and onEnabled at once.
  c->owner_ = this;
  c->classInfo_ = &info;
  if (info.isBehaviour) static_cast<Behaviour&>(*c).clock_ = &runtime_->clock();
  Component& ref = *c;
  components_.push_back(std::move(c));
  runtime_->componentAttached(ref);
}

int SceneObject::componentIndex(const Component* c) const {
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i].get() == c) return static_cast<int>(i);
  return -1;
}

}  // namespace hw::scene
