/*
 * Creates, copies and destroys scene objects, drives their behaviours frame by frame and swaps
 * scenes. newObject lists an object, place registers its behaviours and runs their created and
 * enabled hooks, and start follows in the next runStarts. runFrame then moves the clock, runs
 * physics, frame and drawing hooks, and ends in betweenFrames, where sequences, delayed calls,
 * queued destroys and a requested load take their turn. destroyTree unlinks a tree at once but
 * parks its memory in dead_ until freeDead, so pointers held by loops further up the stack stay
 * valid.
 */
#include "platform/scene/scene_runtime.h"

#include "platform/log/log.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/settings_store.h"

#include <algorithm>
#include <chrono>

namespace hw::scene {

namespace {
double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
nlohmann::json vecJson(const math::Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }
/// A load error that lists several faults is logged one line per fault.
void logLoadError(const std::string& text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    log::error("{}", std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
}
}  // namespace

// buildList_ reads contentDir_, since the option has been moved from by then; contentDir_
// therefore has to be declared first.
SceneRuntime::SceneRuntime(Options options)
    : contentDir_(std::move(options.contentDir)), random_(options.seed), buildList_(contentDir_) {
  // A store passed in is only pointed at and has to outlive the runtime; without one, settings
  // live in memory and go with it.
  if (options.store) {
    store_ = options.store;
  } else {
    ownStore_ = store::SettingsStore::inMemory();
    ownStore_->setTrace(&trace_);
    store_ = ownStore_.get();
  }
}

SceneRuntime::~SceneRuntime() {
  log::TraceScope scope(trace_);
  // Objects go first, while the services and the store they may touch still exist.
  std::vector<SceneObject*> trees = roots_;
  // The lists are copied because destroyTree erases from them, and a hook may destroy a tree that
  // is still to come, hence the ref() test below.
  trees.insert(trees.end(), templateRoots_.begin(), templateRoots_.end());
  for (SceneObject* t : resourceTemplates_.roots()) trees.push_back(t);
  for (SceneObject* t : trees)
    if (t->ref()) destroyTree(*t);
  scheduler_.clearSequences();
  freeDead();
}

void SceneRuntime::syncTraceClock() { trace_.setClock(clock_.frameCount, clock_.time); }

SceneObject& SceneRuntime::newObject(std::string name, SceneObject* parent, Placement placement) {
  auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, slots_, transformWrites_, std::move(name)));
  SceneObject& o = *owned;
  o.isTemplate_ = placement == Placement::Template;
  // objects_ owns the object while it lives; parents and root lists hold plain pointers. A staged
  // object without a parent is in neither root list.
  objects_.emplace(&o, std::move(owned));
  if (parent) {
    o.parent_ = parent;
    ++transformWrites_;
    parent->children_.push_back(&o);
  } else if (placement == Placement::Template) {
    templateRoots_.push_back(&o);
  } else if (placement == Placement::Scene) {
    roots_.push_back(&o);
  }
  return o;
}

SceneObject& SceneRuntime::createObject(std::string name, SceneObject* parent) {
  SceneObject& o = newObject(std::move(name), parent, parent && parent->isTemplate_ ? Placement::Template : Placement::Scene);
  place(o);
  return o;
}

SceneObject& SceneRuntime::createTemplate(std::string name) {
  return newObject(std::move(name), nullptr, Placement::Template);
}

SceneObject& SceneRuntime::createTemplateChild(SceneObject& parent, std::string name) {
  return newObject(std::move(name), &parent, Placement::Template);
}

void SceneRuntime::HookList::add(size_t classOrder, Behaviour* b) {
  if (byClass.size() <= classOrder) byClass.resize(classOrder + 1);
  byClass[classOrder].push_back(b);
}

void SceneRuntime::HookList::compact() {
  // Must not run while a list is being walked, since erasing shifts the entries.
  for (auto& list : byClass) std::erase_if(list, [](Behaviour* b) { return b->dying_; });
}

bool SceneRuntime::HookList::empty() const {
  return std::all_of(byClass.begin(), byClass.end(), [](const auto& list) { return list.empty(); });
}

// Inactive and disabled behaviours are registered as well; runnable_ decides at each walk whether
// the hook is called. For the quit hooks, shutdown makes its own test.
void SceneRuntime::registerBehaviour(Behaviour& b) {
  const uint32_t hooks = b.classInfo().hooks;
  const size_t order = classes_.orderOf(b.classInfo());
  pendingStart_.push_back(&b);
  startsUnsorted_ = true;
  if (hooks & kHookFrame) frameHooks_.add(order, &b);
  if (hooks & kHookAfterFrame) afterFrameHooks_.add(order, &b);
  if (hooks & kHookPhysics) physicsHooks_.add(order, &b);
  if (hooks & kHookQuit) quitHooks_.add(order, &b);
  if (hooks & kHookDraw) drawHooks_.add(order, &b);
}

void SceneRuntime::componentAttached(Component& c) {
  SceneObject& o = c.object();
  if (o.isTemplate_ || !o.placed_) return;  // templates never run; trees being built start in place()
  if (c.classInfo().isBehaviour) registerBehaviour(static_cast<Behaviour&>(c));
  refreshComponent(c);
}

// Brings one component in line with its object: onCreated once, at the first time the object is
// active, then onEnabled or onDisabled when the live state flips. Calling it again with nothing
// changed runs no hook.
void SceneRuntime::refreshComponent(Component& c) {
  SceneObject& o = c.object();
  if (o.isTemplate_ || !o.placed_ || c.dying_) return;
  if (o.activeInHierarchy_ && !c.created_) {
    // Set before the hook, so a refresh caused from inside onCreated does not run it twice.
    c.created_ = true;
    c.onCreated();
  }
  // Worked out after onCreated, which may have disabled the component, deactivated the object or
  // destroyed it.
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

// Two passes: the whole tree is marked placed, given its activity and registered before the first
// hook runs, so a hook on the root already sees the right activity on its descendants.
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
    // By index with the size read anew, because a hook may add components; those were refreshed on
    // attaching, and a second refresh changes nothing.
    for (size_t i = 0; i < n->components_.size(); ++i) refreshComponent(*n->components_[i]);
  }
}

void SceneRuntime::hierarchyActivityChanged(SceneObject& root) {
  std::vector<SceneObject*> nodes;
  collectTree(&root, nodes);
  // Only objects whose result flips get a refresh: switching off a parent leaves out a child that
  // was already inactive by its own flag.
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
  // Activity is tested per object, so sequences on parts of the tree that are still active go on.
  scheduler_.stopSequences(
      [&](const SceneObject& o) { return (&o == &root || o.isDescendantOf(&root)) && !o.activeInHierarchy_; });
}

// Builds the copy's structure only and records source and copy pairs in map; field values wait for
// copyFields, when each object of the tree has its copy.
SceneObject& SceneRuntime::cloneTree(const SceneObject& source, SceneObject* parent, Placement placement, CloneMap& map) {
  SceneObject& o = newObject(source.name_, parent, placement);
  o.tag_ = source.tag_;
  o.activeSelf_ = source.activeSelf_;
  o.localPosition_ = source.localPosition_;
  o.localRotation_ = source.localRotation_;
  o.localScale_ = source.localScale_;
  ++transformWrites_;
  map.objects[&source] = &o;
  for (const auto& c : source.components_) {
    const ClassInfo& info = c->classInfo();
    if (!info.create) continue;
    auto copy = info.create();
    copy->enabled_ = c->enabled_;
    map.components[c.get()] = copy.get();
    // The copy is not placed yet, so attaching runs no hook and registers nothing; place does both
    // later.
    o.attachComponent(std::move(copy), info);
  }
  for (SceneObject* ch : source.children_) cloneTree(*ch, &o, placement, map);
  return o;
}

void SceneRuntime::copyFields(const CloneMap& map) {
  CopyContext ctx{&map};
  for (const auto& [src, dst] : map.components)
    for (const FieldInfo& f : src->classInfo().fields) f.copy(*src, *dst, ctx);
}

SceneObject* SceneRuntime::spawn(const SceneObject& source, const math::Vec3& position, const math::Quat& rotation,
                                 SceneObject* parent) {
  if (!source.ref()) return nullptr;
  // The copy would join a child list that cloneTree is yet to walk, and the walk would go on to
  // copy the copy without end.
  if (parent && (parent == &source || parent->isDescendantOf(&source))) {
    log::error("cannot spawn a copy of '{}' inside itself (under '{}')", source.path(), parent->path());
    return nullptr;
  }
  CloneMap map;
  SceneObject& root = cloneTree(source, parent, Placement::Scene, map);
  copyFields(map);
  // World values, also under a parent; the scale stays the source's local scale. Set before place,
  // so the created hooks already see the final position and the copied fields.
  root.setPosition(position);
  root.setRotation(rotation);
  if (trace_.isOpen())
    trace_.emit("object_spawned", {{"object", root.name_}, {"from", source.name_}, {"position", vecJson(position)}});
  place(root);
  return &root;
}

void SceneRuntime::destroy(SceneObject* object, float delaySeconds) {
  // Null, an object already destroyed and a template are ignored; templates end through
  // destroyNow, unloadScene or the destructor.
  if (!object || !object->ref() || object->isTemplate_) return;
  if (delaySeconds > 0.0f) {
    syncScheduler();
    scheduler_.destroyLater(object->ref(), delaySeconds);
    return;
  }
  if (object->destroyPending_) return;
  // Marks and queues once; the object stays in the tree and keeps running until applyDestroys.
  object->destroyPending_ = true;
  destroyQueue_.push_back(object->ref());
}

bool SceneRuntime::destroyRequested(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parent_)
    if (o->destroyPending_) return true;
  return false;
}

void SceneRuntime::takeWatchedMoves(std::vector<SceneObject*>& out) {
  for (const ObjectId id : watchedMoves_)
    if (SceneObject* o = slots_.resolve(id)) {
      // Cleared on reading, so the next write lists the object again; ids of destroyed objects
      // resolve to nothing and are dropped.
      o->moveListed_ = false;
      out.push_back(o);
    }
  watchedMoves_.clear();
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
  // Disabled hooks run for the whole tree before the first destroyed hook, while the objects are
  // still linked and can be reached.
  for (SceneObject* n : nodes)
    for (auto& c : n->components_)
      if (c->live_ && !c->dying_) {
        c->live_ = false;
        c->onDisabled();
      }
  for (SceneObject* n : nodes)
    for (auto& c : n->components_) {
      if (c->dying_) continue;
      // Set before onDestroyed, so a hook that destroys this tree again finds the component done.
      // Setting runnable_ to false stops the hook walks, whose lists still hold the behaviour
      // until freeDead.
      c->dying_ = true;
      if (c->classInfo().isBehaviour) static_cast<Behaviour&>(*c).runnable_ = false;
      if (c->created_) c->onDestroyed();
    }
  if (trace_.isOpen() && wasScene && object.placed_) trace_.emit("object_destroyed", {{"object", object.path()}});
  scheduler_.stopSequences([&](const SceneObject& o) { return &o == &object || o.isDescendantOf(&object); });
  if (object.parent_) {
    auto& sib = object.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &object), sib.end());
    object.parent_ = nullptr;
    ++transformWrites_;
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
    templateRoots_.erase(std::remove(templateRoots_.begin(), templateRoots_.end(), &object), templateRoots_.end());
    resourceTemplates_.forget(&object);
  }
  for (SceneObject* n : nodes) {
    // Removing the id makes ref() come out empty at once, while the memory moves to dead_. A node
    // that a hook destroyed on its own is no longer in objects_ and is passed over.
    slots_.remove(n->id_);
    auto it = objects_.find(n);
    if (it != objects_.end()) {
      dead_.push_back(std::move(it->second));
      objects_.erase(it);
    }
  }
  listsDirty_ = true;
}

// For trees that never ran: no hooks are called and the memory is freed at once, so no pending
// start or hook list may hold their behaviours.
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
    slots_.remove(n->id_);
    objects_.erase(n);
  }
}

void SceneRuntime::freeDead() {
  if (!listsDirty_ && dead_.empty()) return;
  // The lists are cleared of dying behaviours before dead_ is emptied, as the test reads dying_
  // from memory that dead_ still owns.
  std::erase_if(pendingStart_, [](Behaviour* b) { return b == nullptr || b->dying_; });
  for (HookList* list : {&frameHooks_, &afterFrameHooks_, &physicsHooks_, &quitHooks_, &drawHooks_}) list->compact();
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
  // With a slash, the first part has to name a root: "Level/Door" tries each active root called
  // "Level" until one has an active "Door" at that path.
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

bool SceneRuntime::schedule(Behaviour& behaviour, std::string_view operation, float delaySeconds) {
  int index = behaviour.classInfo().operationIndex(operation);
  if (index < 0) {
    log::error("{} has no operation '{}' to call later", behaviour.typeName(), operation);
    return false;
  }
  syncScheduler();
  scheduler_.callLater(behaviour.object().ref(), &behaviour, index, delaySeconds);
  return true;
}

bool SceneRuntime::callOperation(Component& component, std::string_view operation) {
  int index = component.classInfo().operationIndex(operation);
  if (index < 0) return false;
  component.classInfo().operations[index].call(component);
  return true;
}

void SceneRuntime::runDelayedCalls() {
  // c.object is tested first, because once it is gone the behaviour pointer may lead to freed
  // memory. Activity is not tested here.
  scheduler_.runDueCalls([&](const Scheduler::DelayedCall& c) {
    // Dropped with its behaviour, also when the destroy was asked for this frame.
    if (!c.object || c.behaviour->dying_ || destroyRequested(c.behaviour->object())) return;
    const OperationInfo& op = c.behaviour->classInfo().operations[c.operation];
    if (trace_.isOpen()) trace_.emit("delayed_call", {{"object", c.behaviour->object().path()}, {"operation", op.name}});
    op.call(*c.behaviour);
  });
}

void SceneRuntime::startSequence(Behaviour& owner, Sequence sequence) {
  // release() hands over the coroutine, so from here on each way out has to pass it on or destroy
  // it.
  Sequence::Handle h = sequence.release();
  if (!h) return;
  if (!owner.object().activeInHierarchy()) {
    log::warn("a timed sequence of {} on '{}' was not started: the object is inactive", owner.typeName(),
              owner.object().path());
    h.destroy();
    return;
  }
  syncScheduler();
  scheduler_.startSequence(h, owner.object().ref());
}

// ---- the frame ----

void SceneRuntime::runStarts() {
  if (startsUnsorted_) {
    // Class by class like every other hook; stable, so each class keeps its creation order.
    std::stable_sort(pendingStart_.begin(), pendingStart_.end(), [&](Behaviour* a, Behaviour* b) {
      if (!a || !b) return false;
      return classes_.orderOf(a->classInfo()) < classes_.orderOf(b->classInfo());
    });
    startsUnsorted_ = false;
  }
  // By index, because start() may add behaviours; these join the end and start in the same pass,
  // if live.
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

void SceneRuntime::runPhysicsSteps() {
  const double step = clock_.fixedDeltaTime;
  const float frameDelta = clock_.deltaTime;
  // Due times come from the step count, not from a running sum, so rounding does not pile up. With
  // a step of 0.02 and the clock at 0.05, steps 1 and 2 run and step 3, due at 0.06, waits.
  while (scheduler_.isDue(static_cast<double>(physicsStepsDone_ + 1) * step)) {
    ++physicsStepsDone_;
    clock_.fixedTime = static_cast<double>(physicsStepsDone_) * step;
    // Physics hooks read deltaTime as the fixed step; the frame's own value is put back after the
    // loop.
    clock_.deltaTime = clock_.fixedDeltaTime;
    physicsHooks_.forEachRunnable([](Behaviour* b) { b->physicsStep(); });
    for (Service* s : services_) s->physicsStep(*this, clock_.fixedDeltaTime);
  }
  clock_.deltaTime = frameDelta;
}

void SceneRuntime::runImmediateDraw(ImmediateDraw& canvas) {
  drawHooks_.forEachRunnable([&](Behaviour* b) { b->immediateDraw(canvas); });
}

void SceneRuntime::syncScheduler() { scheduler_.setTime(clock_.time, clock_.frameCount); }

void SceneRuntime::runFrame(float unscaledDelta) {
  if (shutDown_) return;
  log::TraceScope scope(trace_);
  syncTraceClock();
  // Starts come before the clock moves, so start() still reads the time as the last frame left it.
  runStarts();
  input_.beginFrame(clock_.frameCount, unscaledDelta);

  // Caps a long pause: with a maximum of 0.1, a delta of 2 seconds moves the clocks by 0.1. Input
  // gets the raw delta above.
  float ud = std::clamp(unscaledDelta, 0.0f, clock_.maximumDeltaTime);
  clock_.unscaledDeltaTime = ud;
  clock_.unscaledTime += ud;
  // A negative time scale counts as 0, so time can stand still but not run back, while
  // unscaledTime goes on.
  clock_.deltaTime = ud * std::max(clock_.timeScale, 0.0f);
  clock_.time += clock_.deltaTime;
  syncScheduler();
  syncTraceClock();

  for (Service* s : services_) s->beginFrame(*this);
  runPhysicsSteps();
  runFrameHooks(frameHooks_, [](Behaviour* b) { b->frameStep(); });
  runFrameHooks(afterFrameHooks_, [](Behaviour* b) { b->afterFrameStep(); });
  if (drawer_) {
    drawer_->draw(*this);
  } else {
    recordedDraw_.labels.clear();
    if (!drawHooks_.empty()) runImmediateDraw(recordedDraw_);
  }
  betweenFrames();
  ++clock_.frameCount;
  syncScheduler();
}

// ms is kept and added to on later frames, so it has to stay valid; null turns the timing off. An
// unknown class leaves the earlier setting.
bool SceneRuntime::timeClassHooks(std::string_view typeName, double* ms) {
  const ClassInfo* info = classes_.find(typeName);
  if (!info) return false;
  timedClass_ = classes_.orderOf(*info);
  timedClassMs_ = ms;
  return true;
}

void SceneRuntime::runFrameHooks(HookList& hooks, void (*hook)(Behaviour*)) {
  if (!timedClassMs_ || timedClass_ >= hooks.byClass.size()) {
    hooks.forEachRunnable(hook);
    return;
  }
  // The same walk, class by class, with the clock read around the timed class only.
  for (size_t c = 0; c < hooks.byClass.size(); ++c) {
    const bool timed = c == timedClass_;
    const auto from = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    // Size and lists are read anew each round, because a hook may add behaviours; these are not
    // runnable until started, so they are passed over.
    for (size_t i = 0; i < hooks.byClass[c].size(); ++i) {
      Behaviour* b = hooks.byClass[c][i];
      if (b->runnable_) hook(b);
    }
    if (timed) *timedClassMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
  }
}

void SceneRuntime::applyDestroys() {
  scheduler_.takeDueDestroys([&](SceneObject& o) { destroy(&o); });
  // By index: destroyed hooks may destroy more, which takes effect in this same pass.
  for (size_t i = 0; i < destroyQueue_.size(); ++i)
    if (SceneObject* o = destroyQueue_[i].get()) destroyTree(*o);
  destroyQueue_.clear();
}

// The order matters: sequences and delayed calls come first, so destroys they ask for take effect
// in this frame, and a load sees the tree without the destroyed objects. freeDead is last, when
// the steps before it no longer need the pointers.
void SceneRuntime::betweenFrames() {
  scheduler_.resumeSequences([](const SceneObject& o) { return o.activeInHierarchy_; });
  runDelayedCalls();
  applyDestroys();
  for (Service* s : services_) s->endFrame(*this);
  if (pendingLoad_) {
    std::string name = std::move(*pendingLoad_);
    // Cleared before loading, so a load requested by a hook during this one is kept for the next
    // frame.
    pendingLoad_.reset();
    loadSceneNow(name);
  }
  store_->tick(wallSeconds());
  freeDead();
}

void SceneRuntime::shutdown() {
  if (shutDown_) return;
  log::TraceScope scope(trace_);
  if (trace_.isOpen()) trace_.emit("application_quit");
  for (size_t c = 0; c < quitHooks_.byClass.size(); ++c)
    for (size_t i = 0; i < quitHooks_.byClass[c].size(); ++i) {
      // The test below uses created_ and activity, not runnable_, so disabled and not yet started
      // behaviours are told of the quit too.
      Behaviour* b = quitHooks_.byClass[c][i];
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
  // Resource templates are not in templateRoots_, so they outlive the scene.
  std::vector<SceneObject*> templates = templateRoots_;
  for (SceneObject* t : templates)
    if (t->ref()) destroyTree(*t);
  destroyQueue_.clear();
  scheduler_.dropDeadDestroys();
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

bool SceneRuntime::loadSceneNow(const std::string& name) {
  if (!resources::isValidSceneName(name)) {
    lastLoadError_ = resources::scenePath(contentDir_, name).string() + ": no such scene file (scene '" + name + "')";
    log::TraceScope scope(trace_);
    log::error("{}", lastLoadError_);
    return false;
  }
  return loadSceneFile(resources::scenePath(contentDir_, name), name);
}

bool SceneRuntime::loadSceneFile(const std::filesystem::path& path, const std::string& sceneName) {
  resources::FileText file = resources::readFile(path, "scene '" + sceneName + "'");
  if (!file.ok()) {
    lastLoadError_ = path.string() + ": no such scene file (scene '" + sceneName + "')";
    log::TraceScope scope(trace_);
    log::error("{}", lastLoadError_);
    return false;
  }
  return loadSceneFromText(file.text, path.string(), sceneName);
}

bool SceneRuntime::loadSceneFromText(const std::string& text, const std::string& fileLabel, const std::string& sceneName) {
  log::TraceScope scope(trace_);
  SceneLoader loader(*this, fileLabel);
  // The whole text is parsed before anything is unloaded, so a faulty file leaves the running
  // scene as it was.
  if (!loader.parseScene(text)) {
    lastLoadError_ = loader.error();
    logLoadError(lastLoadError_);
    return false;
  }
  // The new scene's templates are already built: keep them out of the unload of the old scene.
  auto isNew = [&](SceneObject* t) {
    return std::find(loader.templates().begin(), loader.templates().end(), t) != loader.templates().end();
  };
  // unloadScene destroys the trees in templateRoots_, so the new templates leave the list and
  // return after it.
  std::erase_if(templateRoots_, isNew);
  unloadScene();
  templateRoots_.insert(templateRoots_.end(), loader.templates().begin(), loader.templates().end());
  sceneName_ = sceneName;
  lastLoadError_.clear();
  // The scene name is set by now, so hooks run by the commit read the new one; services hear of
  // the scene only after it.
  loader.commit();
  if (trace_.isOpen()) trace_.emit("scene_loaded", {{"scene", sceneName}});
  for (Service* s : services_) s->sceneLoaded(*this);
  return true;
}

SceneObject* SceneRuntime::resourceTemplate(std::string_view path, std::string* error) {
  std::string problem;
  SceneObject* t = resourceTemplates_.get(
      path,
      [&](const std::string& key, std::string& err) -> SceneObject* {
        auto file = resources::resourcePath(contentDir_, key);
        if (file.empty()) {
          err = "resource path '" + key + "' must be relative, inside content/resources";
          return nullptr;
        }
        resources::FileText text = resources::readFile(file, "template '" + key + "'");
        if (!text.ok()) {
          err = text.error;
          return nullptr;
        }
        SceneLoader loader(*this, file.string());
        SceneObject* root = loader.parseResource(text.text);
        if (!root) {
          err = loader.error();
          return nullptr;
        }
        // Resource templates belong to the run, not to the scene that first asked for them.
        std::erase(templateRoots_, root);
        return root;
      },
      problem);
  if (!t) {
    if (error) {
      *error = problem;
    } else {
      logLoadError(problem);
    }
  }
  return t;
}

}  // namespace hw::scene
