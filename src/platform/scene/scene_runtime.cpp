#include "platform/scene/scene_runtime.h"

#include "platform/resources/content_name.h"

#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/settings_store.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace hw::scene {

namespace {
double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
bool tracing() { return log::Trace::instance().isOpen(); }
nlohmann::json vecJson(const math::Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }
}  // namespace

SceneRuntime::SceneRuntime(Options options) : contentDir_(std::move(options.contentDir)), random_(options.seed) {
  if (options.store) {
    store_ = options.store;
  } else {
    ownStore_ = store::SettingsStore::inMemory();
    store_ = ownStore_.get();
  }
}

SceneRuntime::~SceneRuntime() {
  // Objects go first, while the services and the store they may touch still exist.
  std::vector<SceneObject*> trees = roots_;
  trees.insert(trees.end(), templateRoots_.begin(), templateRoots_.end());
  for (auto& [path, t] : resourceTemplates_) trees.push_back(t);
  for (SceneObject* t : trees)
    if (t->ref()) destroyTree(*t);
  for (auto& s : sequences_)
    if (s.handle) s.handle.destroy();
  sequences_.clear();
  freeDead();
}

SceneObject& SceneRuntime::newObject(std::string name, SceneObject* parent, bool isTemplate, bool staged) {
  auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
  SceneObject& o = *owned;
  o.isTemplate_ = isTemplate;
  objects_.emplace(&o, std::move(owned));
  if (parent) {
    o.parent_ = parent;
    SceneObject::noteTransformWrite();
    parent->children_.push_back(&o);
  } else if (isTemplate) {
    templateRoots_.push_back(&o);
  } else if (!staged) {
    roots_.push_back(&o);
  }
  return o;
}

SceneObject& SceneRuntime::createObject(std::string name, SceneObject* parent) {
  SceneObject& o = newObject(std::move(name), parent, parent && parent->isTemplate_);
  place(o);
  return o;
}

SceneObject& SceneRuntime::createTemplate(std::string name) { return newObject(std::move(name), nullptr, true); }

SceneObject& SceneRuntime::createTemplateChild(SceneObject& parent, std::string name) {
  return newObject(std::move(name), &parent, true);
}

void SceneRuntime::registerBehaviour(Behaviour& b) {
  uint32_t hooks = b.classInfo().hooks;
  pendingStart_.push_back(&b);
  if (hooks & kHookFrame) frameList_.push_back(&b);
  if (hooks & kHookAfterFrame) afterFrameList_.push_back(&b);
  if (hooks & kHookPhysics) physicsList_.push_back(&b);
  if (hooks & kHookQuit) quitList_.push_back(&b);
  if (hooks & kHookDraw) drawList_.push_back(&b);
}

void SceneRuntime::componentAttached(Component& c) {
  SceneObject& o = c.object();
  if (o.isTemplate_ || !o.placed_) return;  // templates never run; trees being built start in place()
  if (c.classInfo().isBehaviour) registerBehaviour(static_cast<Behaviour&>(c));
  refreshComponent(c);
}

void SceneRuntime::refreshComponent(Component& c) {
  SceneObject& o = c.object();
  if (o.isTemplate_ || !o.placed_ || c.dying_) return;
  if (o.activeInHierarchy_ && !c.created_) {
    c.created_ = true;
    c.onCreated();
  }
  bool live = o.activeInHierarchy_ && c.enabled_ && !c.dying_;
  if (live != c.live_) {
    c.live_ = live;
    if (live)
      c.onEnabled();
    else
      c.onDisabled();
  }
  if (c.classInfo().isBehaviour) {
    auto& b = static_cast<Behaviour&>(c);
    b.runnable_ = b.live_ && b.started_ && !b.dying_;
  }
}

namespace {
void collectTree(SceneObject* o, std::vector<SceneObject*>& out) {
  out.push_back(o);
  for (SceneObject* c : o->children()) collectTree(c, out);
}
}  // namespace

void SceneRuntime::place(SceneObject& root) {
  std::vector<SceneObject*> nodes;
  collectTree(&root, nodes);
  for (SceneObject* n : nodes) {
    n->placed_ = true;
    n->refreshHierarchyActive();
    for (auto& c : n->components_)
      if (c->classInfo().isBehaviour) registerBehaviour(static_cast<Behaviour&>(*c));
  }
  for (SceneObject* n : nodes) {
    if (!n->ref()) continue;  // destroyed by an earlier hook
    for (size_t i = 0; i < n->components_.size(); ++i) refreshComponent(*n->components_[i]);
  }
}

void SceneRuntime::hierarchyActivityChanged(SceneObject& root) {
  std::vector<SceneObject*> nodes;
  collectTree(&root, nodes);
  std::vector<SceneObject*> changed;
  for (SceneObject* n : nodes) {
    bool before = n->activeInHierarchy_;
    n->refreshHierarchyActive();
    if (before != n->activeInHierarchy_) changed.push_back(n);
  }
  bool anyDeactivated = false;
  for (SceneObject* n : changed) {
    if (!n->activeInHierarchy_) anyDeactivated = true;
    for (size_t i = 0; i < n->components_.size(); ++i) refreshComponent(*n->components_[i]);
  }
  if (anyDeactivated) stopSequencesOf(root);
}

void SceneRuntime::stopSequencesOf(const SceneObject& root) {
  for (auto& s : sequences_) {
    SceneObject* o = s.object.get();
    if (!o || ((o == &root || o->isDescendantOf(&root)) && !o->activeInHierarchy_)) s.stopped = true;
  }
}

SceneObject& SceneRuntime::cloneTree(const SceneObject& source, SceneObject* parent, bool staged, bool asTemplate,
                                     std::unordered_map<const SceneObject*, SceneObject*>& remap) {
  SceneObject& o = newObject(source.name_, parent, asTemplate, staged);
  o.tag_ = source.tag_;
  o.activeSelf_ = source.activeSelf_;
  o.localPosition_ = source.localPosition_;
  o.localRotation_ = source.localRotation_;
  o.localScale_ = source.localScale_;
  SceneObject::noteTransformWrite();
  remap[&source] = &o;
  for (const auto& c : source.components_) {
    const ClassInfo& info = c->classInfo();
    if (!info.create) continue;
    auto copy = info.create();
    copy->enabled_ = c->enabled_;
    o.attachComponent(std::move(copy), info);
  }
  for (SceneObject* ch : source.children_) cloneTree(*ch, &o, staged, asTemplate, remap);
  return o;
}

void SceneRuntime::copyFields(const std::unordered_map<const SceneObject*, SceneObject*>& remap) {
  CopyContext ctx{&remap};
  for (const auto& [src, dst] : remap) {
    size_t n = std::min(src->components_.size(), dst->components_.size());
    for (size_t i = 0; i < n; ++i)
      for (const FieldInfo& f : src->components_[i]->classInfo().fields) f.copy(*src->components_[i], *dst->components_[i], ctx);
  }
}

SceneObject* SceneRuntime::spawn(const SceneObject& source, const math::Vec3& position, const math::Quat& rotation,
                                 SceneObject* parent) {
  if (!source.ref()) return nullptr;
  std::unordered_map<const SceneObject*, SceneObject*> remap;
  SceneObject& root = cloneTree(source, parent, false, false, remap);
  copyFields(remap);
  root.setPosition(position);
  root.setRotation(rotation);
  if (tracing())
    log::Trace::instance().emit("object_spawned",
                                {{"object", root.name_}, {"from", source.name_}, {"position", vecJson(position)}});
  place(root);
  return &root;
}

void SceneRuntime::destroy(SceneObject* object, float delaySeconds) {
  if (!object || !object->ref() || object->isTemplate_) return;
  if (delaySeconds > 0.0f) {
    timedDestroys_.push_back({clock_.time + delaySeconds, object->ref()});
    return;
  }
  if (object->destroyPending_) return;
  object->destroyPending_ = true;
  destroyQueue_.push_back(object->ref());
}

bool SceneRuntime::destroyRequested(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parent_)
    if (o->destroyPending_) return true;
  return false;
}

void SceneRuntime::destroyNow(SceneObject* object) {
  if (object && object->ref()) destroyTree(*object);
}

void SceneRuntime::keepAcrossLoads(SceneObject* object) {
  if (!object) return;
  SceneObject* root = object;
  while (root->parent_) root = root->parent_;  // only whole trees move with the run
  root->keepAcrossLoads_ = true;
}

void SceneRuntime::destroyTree(SceneObject& object) {
  std::vector<SceneObject*> nodes;
  collectTree(&object, nodes);
  bool wasScene = !object.isTemplate_;
  for (SceneObject* n : nodes)
    for (auto& c : n->components_)
      if (c->live_ && !c->dying_) {
        c->live_ = false;
        c->onDisabled();
      }
  for (SceneObject* n : nodes)
    for (auto& c : n->components_) {
      if (c->dying_) continue;
      c->dying_ = true;
      if (c->classInfo().isBehaviour) static_cast<Behaviour&>(*c).runnable_ = false;
      if (c->created_) c->onDestroyed();
    }
  if (tracing() && wasScene && object.placed_)
    log::Trace::instance().emit("object_destroyed", {{"object", object.path()}});
  for (auto& s : sequences_) {
    SceneObject* o = s.object.get();
    if (!o || o == &object || o->isDescendantOf(&object)) s.stopped = true;
  }
  if (object.parent_) {
    auto& sib = object.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &object), sib.end());
    object.parent_ = nullptr;
    SceneObject::noteTransformWrite();
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
    templateRoots_.erase(std::remove(templateRoots_.begin(), templateRoots_.end(), &object), templateRoots_.end());
    for (auto it = resourceTemplates_.begin(); it != resourceTemplates_.end();)
      it = it->second == &object ? resourceTemplates_.erase(it) : std::next(it);
  }
  for (SceneObject* n : nodes) {
    ObjectSlots::instance().remove(n->id_);
    auto it = objects_.find(n);
    if (it != objects_.end()) {
      dead_.push_back(std::move(it->second));
      objects_.erase(it);
    }
  }
  listsDirty_ = true;
}

void SceneRuntime::discardUnplaced(SceneObject& root) {
  std::vector<SceneObject*> nodes;
  collectTree(&root, nodes);
  if (root.parent_) {
    auto& sib = root.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &root), sib.end());
  }
  templateRoots_.erase(std::remove(templateRoots_.begin(), templateRoots_.end(), &root), templateRoots_.end());
  roots_.erase(std::remove(roots_.begin(), roots_.end(), &root), roots_.end());
  for (SceneObject* n : nodes) {
    ObjectSlots::instance().remove(n->id_);
    objects_.erase(n);
  }
}

void SceneRuntime::freeDead() {
  if (!listsDirty_ && dead_.empty()) return;
  auto dying = [](Behaviour* b) { return b == nullptr || b->dying_; };
  for (auto* list : {&pendingStart_, &frameList_, &afterFrameList_, &physicsList_, &quitList_, &drawList_})
    list->erase(std::remove_if(list->begin(), list->end(), dying), list->end());
  listsDirty_ = false;
  dead_.clear();
}

SceneObject* SceneRuntime::findInTree(SceneObject* o, std::string_view name, std::string_view tag) const {
  if (!o->activeInHierarchy_) return nullptr;
  if ((!name.empty() && o->name_ == name) || (!tag.empty() && o->tag_ == tag)) return o;
  for (SceneObject* c : o->children_)
    if (SceneObject* f = findInTree(c, name, tag)) return f;
  return nullptr;
}

SceneObject* SceneRuntime::findByName(std::string_view nameOrPath) const {
  if (nameOrPath.empty()) return nullptr;
  size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (SceneObject* r : roots_)
      if (r->name_ == rootName && r->activeInHierarchy_) {
        SceneObject* o = r->findChild(nameOrPath.substr(slash + 1));
        if (o && o->activeInHierarchy_) return o;
      }
    return nullptr;
  }
  for (SceneObject* r : roots_)
    if (SceneObject* f = findInTree(r, nameOrPath, {})) return f;
  return nullptr;
}

SceneObject* SceneRuntime::findByTag(std::string_view tag) const {
  if (tag.empty()) return nullptr;
  for (SceneObject* r : roots_)
    if (SceneObject* f = findInTree(r, {}, tag)) return f;
  return nullptr;
}

std::vector<SceneObject*> SceneRuntime::findAllByTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy_) continue;
    if (o->tag_ == tag) out.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// ---- delayed calls and sequences ----

bool SceneRuntime::schedule(Behaviour& behaviour, std::string_view operation, float delaySeconds) {
  int index = behaviour.classInfo().operationIndex(operation);
  if (index < 0) {
    log::error("{} has no operation '{}' to call later", behaviour.typeName(), operation);
    return false;
  }
  delayed_.push({clock_.time + static_cast<double>(delaySeconds), delayedOrder_++, behaviour.object().ref(), &behaviour,
                 index});
  return true;
}

bool SceneRuntime::callOperation(Component& component, std::string_view operation) {
  int index = component.classInfo().operationIndex(operation);
  if (index < 0) return false;
  component.classInfo().operations[index].call(component);
  return true;
}

void SceneRuntime::runDelayedCalls() {
  const uint64_t limit = delayedOrder_;  // calls scheduled by these calls wait for the next pass
  std::vector<DelayedCall> later;
  while (!delayed_.empty() && isDue(delayed_.top().due)) {
    DelayedCall c = delayed_.top();
    delayed_.pop();
    if (c.order >= limit) {
      later.push_back(c);
      continue;
    }
    // Dropped with its behaviour, also when the destroy was asked for this frame.
    if (!c.object.get() || c.behaviour->dying_ || destroyRequested(c.behaviour->object())) continue;
    const OperationInfo& op = c.behaviour->classInfo().operations[c.operation];
    if (tracing())
      log::Trace::instance().emit("delayed_call", {{"object", c.behaviour->object().path()}, {"operation", op.name}});
    op.call(*c.behaviour);
  }
  for (const auto& c : later) delayed_.push(c);
}

void SceneRuntime::startSequence(Behaviour& owner, Sequence sequence) {
  Sequence::Handle h = sequence.release();
  if (!h) return;
  if (!owner.object().activeInHierarchy()) {
    log::warn("a timed sequence of {} on '{}' was not started: the object is inactive", owner.typeName(),
              owner.object().path());
    h.destroy();
    return;
  }
  h.promise().runtime = this;
  sequences_.push_back({h, owner.object().ref(), false});
  size_t index = sequences_.size() - 1;
  h.resume();  // runs to its first wait
  if (h.done() || sequences_[index].stopped) {
    h.destroy();
    sequences_[index].handle = {};
  }
}

void SceneRuntime::resumeSequences() {
  using Wait = Sequence::promise_type::Wait;
  const size_t n = sequences_.size();
  for (size_t i = 0; i < n; ++i) {
    Sequence::Handle h = sequences_[i].handle;
    if (!h) continue;
    SceneObject* o = sequences_[i].object.get();
    if (sequences_[i].stopped || !o || !o->activeInHierarchy_) {
      h.destroy();
      sequences_[i].handle = {};
      continue;
    }
    auto& p = h.promise();
    bool ready = false;
    switch (p.wait) {
      case Wait::None: ready = true; break;
      case Wait::Time: ready = isDue(p.due); break;
      case Wait::Frame: ready = clock_.frameCount >= p.frame; break;
      case Wait::Until: ready = p.until && p.until(); break;
    }
    if (!ready) continue;
    p.wait = Wait::None;
    p.until = nullptr;
    h.resume();
    if (h.done() || sequences_[i].stopped) {
      h.destroy();
      sequences_[i].handle = {};
    }
  }
  sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](const RunningSequence& s) { return !s.handle; }),
                   sequences_.end());
}

// ---- the frame ----

void SceneRuntime::runStarts() {
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i];
    if (!b) continue;
    if (b->dying_) {
      pendingStart_[i] = nullptr;
      continue;
    }
    if (!b->live_) continue;
    pendingStart_[i] = nullptr;
    b->started_ = true;
    b->runnable_ = b->live_;
    if (b->classInfo().hooks & kHookStart) b->start();
  }
  pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), nullptr), pendingStart_.end());
}

template <class F>
void SceneRuntime::forEachRunnable(std::vector<Behaviour*>& list, F&& f) {
  // By index: hooks may add behaviours (and grow the list) while it is walked.
  for (size_t i = 0; i < list.size(); ++i) {
    Behaviour* b = list[i];
    if (b->runnable_) f(b);
  }
}

void SceneRuntime::runPhysicsSteps() {
  const double step = clock_.fixedDeltaTime;
  const float frameDelta = clock_.deltaTime;
  while (isDue(static_cast<double>(physicsStepsDone_ + 1) * step)) {
    ++physicsStepsDone_;
    clock_.fixedTime = static_cast<double>(physicsStepsDone_) * step;
    clock_.deltaTime = clock_.fixedDeltaTime;
    forEachRunnable(physicsList_, [](Behaviour* b) { b->physicsStep(); });
    for (Service* s : services_) s->physicsStep(*this, clock_.fixedDeltaTime);
  }
  clock_.deltaTime = frameDelta;
}

void SceneRuntime::runImmediateDraw(ui::ImmediateDraw& canvas) {
  forEachRunnable(drawList_, [&](Behaviour* b) { b->immediateDraw(canvas); });
}

void SceneRuntime::runFrame(float unscaledDelta) {
  if (shutDown_) return;
  log::Trace::instance().setClock(clock_.frameCount, clock_.time);
  runStarts();
  input_.beginFrame(clock_.frameCount, unscaledDelta);

  float ud = std::clamp(unscaledDelta, 0.0f, clock_.maximumDeltaTime);
  clock_.unscaledDeltaTime = ud;
  clock_.unscaledTime += ud;
  clock_.deltaTime = ud * std::max(clock_.timeScale, 0.0f);
  clock_.time += clock_.deltaTime;
  log::Trace::instance().setClock(clock_.frameCount, clock_.time);

  for (Service* s : services_) s->beginFrame(*this);
  runPhysicsSteps();
  forEachRunnable(frameList_, [](Behaviour* b) { b->frameStep(); });
  forEachRunnable(afterFrameList_, [](Behaviour* b) { b->afterFrameStep(); });
  if (drawer_) {
    drawer_->draw(*this);
  } else {
    recordedDraw_.labels.clear();
    if (!drawList_.empty()) runImmediateDraw(recordedDraw_);
  }
  betweenFrames();
  ++clock_.frameCount;
}

void SceneRuntime::applyDestroys() {
  if (!timedDestroys_.empty()) {
    for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
      if (isDue(it->due)) {
        if (SceneObject* o = it->object.get()) destroy(o);
        it = timedDestroys_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // By index: destroyed hooks may destroy more, which takes effect in this same pass.
  for (size_t i = 0; i < destroyQueue_.size(); ++i)
    if (SceneObject* o = destroyQueue_[i].get()) destroyTree(*o);
  destroyQueue_.clear();
}

void SceneRuntime::betweenFrames() {
  resumeSequences();
  runDelayedCalls();
  applyDestroys();
  for (Service* s : services_) s->endFrame(*this);
  if (pendingLoad_) {
    std::string name = std::move(*pendingLoad_);
    pendingLoad_.reset();
    loadSceneNow(name);
  }
  store_->tick(wallSeconds());
  freeDead();
}

void SceneRuntime::shutdown() {
  if (shutDown_) return;
  if (tracing()) log::Trace::instance().emit("application_quit");
  for (size_t i = 0; i < quitList_.size(); ++i) {
    Behaviour* b = quitList_[i];
    if (!b->dying_ && b->created_ && b->object().activeInHierarchy()) b->applicationQuit();
  }
  std::vector<SceneObject*> trees = roots_;
  for (SceneObject* t : trees)
    if (t->ref()) destroyTree(*t);
  freeDead();
  store_->flush();
  shutDown_ = true;
}

// ---- scenes ----

void SceneRuntime::unloadScene() {
  for (Service* s : services_) s->sceneUnloading(*this);
  std::vector<SceneObject*> trees;
  for (SceneObject* r : roots_)
    if (!r->keepAcrossLoads_) trees.push_back(r);
  for (SceneObject* t : trees)
    if (t->ref()) destroyTree(*t);
  std::vector<SceneObject*> templates = templateRoots_;
  for (SceneObject* t : templates)
    if (t->ref()) destroyTree(*t);
  destroyQueue_.clear();
  timedDestroys_.erase(std::remove_if(timedDestroys_.begin(), timedDestroys_.end(),
                                      [](const TimedDestroy& d) { return !d.object.get(); }),
                       timedDestroys_.end());
  store_->flush();
}

void SceneRuntime::requestLoad(const std::string& name) { pendingLoad_ = name; }

void SceneRuntime::requestLoad(int buildIndex) {
  const auto& scenes = buildScenes();
  if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= scenes.size()) {
    log::error("no scene at build index {} (content/scenes/build.json lists {})", buildIndex, scenes.size());
    return;
  }
  pendingLoad_ = scenes[buildIndex];
}

const std::vector<std::string>& SceneRuntime::buildScenes() {
  if (buildScenesRead_) return buildScenes_;
  buildScenesRead_ = true;
  auto path = contentDir_ / "scenes" / "build.json";
  std::ifstream in(path);
  if (!in) {
    log::error("{}: cannot read the list of scenes by build index", path.string());
    return buildScenes_;
  }
  try {
    auto j = nlohmann::json::parse(in);
    for (const auto& s : j.at("scenes")) buildScenes_.push_back(s.get<std::string>());
  } catch (const std::exception& e) {
    log::error("{}: expects {{\"scenes\": [\"MainMenu\", ...]}}: {}", path.string(), e.what());
    buildScenes_.clear();
  }
  return buildScenes_;
}

bool SceneRuntime::loadSceneNow(const std::string& name) {
  auto path = contentDir_ / "scenes" / (name + ".json");
  // A scene name never leaves content/scenes.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
    lastLoadError_ = path.string() + ": no such scene file (scene '" + name + "')";
    log::error("{}", lastLoadError_);
    return false;
  }
  return loadSceneFile(path, name);
}

bool SceneRuntime::loadSceneFile(const std::filesystem::path& path, const std::string& sceneName) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    lastLoadError_ = path.string() + ": no such scene file (scene '" + sceneName + "')";
    log::error("{}", lastLoadError_);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadSceneFromText(ss.str(), path.string(), sceneName);
}

bool SceneRuntime::loadSceneFromText(const std::string& text, const std::string& fileLabel, const std::string& sceneName) {
  SceneLoader loader(*this, fileLabel);
  if (!loader.parseScene(text)) {
    lastLoadError_ = loader.error();
    log::error("{}", lastLoadError_);
    return false;
  }
  // The new scene's templates are already built: keep them out of the unload of the old scene.
  auto isNew = [&](SceneObject* t) {
    return std::find(loader.templates().begin(), loader.templates().end(), t) != loader.templates().end();
  };
  templateRoots_.erase(std::remove_if(templateRoots_.begin(), templateRoots_.end(), isNew), templateRoots_.end());
  unloadScene();
  templateRoots_.insert(templateRoots_.end(), loader.templates().begin(), loader.templates().end());
  sceneName_ = sceneName;
  lastLoadError_.clear();
  loader.commit();
  if (tracing()) log::Trace::instance().emit("scene_loaded", {{"scene", sceneName}});
  for (Service* s : services_) s->sceneLoaded(*this);
  return true;
}

SceneObject* SceneRuntime::resourceTemplate(std::string_view path) {
  std::string key(path);
  auto it = resourceTemplates_.find(key);
  if (it != resourceTemplates_.end() && it->second->ref()) return it->second;
  if (!resources::isSafeContentName(key)) {
    log::error("resource path '{}' must be relative, inside content/resources", key);
    return nullptr;
  }
  auto file = contentDir_ / "resources" / (key + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log::error("{}: no such resource (template '{}')", file.string(), key);
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  SceneLoader loader(*this, file.string());
  SceneObject* t = loader.parseResource(ss.str());
  if (!t) {
    log::error("{}", loader.error());
    return nullptr;
  }
  // Resource templates belong to the run, not to the scene that first asked for them.
  templateRoots_.erase(std::remove(templateRoots_.begin(), templateRoots_.end(), t), templateRoots_.end());
  resourceTemplates_[key] = t;
  return t;
}

}  // namespace hw::scene
