#pragma once
// The scene runtime: owns the scene objects of the running scene, the templates, the services
// and everything else a run holds (the handle table, the component classes, the trace, the
// scheduler). Two runtimes in one process share nothing. It runs the frame loop in this order:
//
//   start hooks of behaviours not started yet
//   input: held / pressed / released edges for this frame
//   clocks advance (scaled by the time scale; physics steps fixed at 0.02 s)
//   for each due physics step: physics step hooks -> services' physics step (physics engine, contacts)
//   frame step hooks, then after-frame step hooks
//   draw (window) or immediate-mode draw (headless, recorded)
//   between frames: due timed sequences resume, due delayed calls run in due order,
//                   destroys take effect, a requested scene load happens
//
// Hooks run grouped by class, classes in registration order (see ComponentRegistry), then in
// creation order: a frame walks one class at a time, and a replay runs every hook in the same
// order.

#include "platform/input/input.h"
#include "platform/log/trace.h"
#include "platform/math/random.h"
#include "platform/resources/scene_files.h"
#include "platform/resources/template_cache.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/clock.h"
#include "platform/scene/immediate_draw.h"
#include "platform/scene/object_ref.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scheduler.h"
#include "platform/scene/sequence.h"
#include "platform/scene/service.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace hw::store {
class SettingsStore;
}

namespace hw::scene {

/// Draws a frame in window mode; headless runs leave it unset.
class FrameDrawer {
 public:
  virtual ~FrameDrawer() = default;
  virtual void draw(SceneRuntime& runtime) = 0;
};

class SceneRuntime {
 public:
  struct Options {
    std::filesystem::path contentDir;            // holds scenes/ and resources/
    store::SettingsStore* store = nullptr;        // not owned; an in-memory store when none
    uint32_t seed = 1;
  };

  SceneRuntime() : SceneRuntime(Options{}) {}
  explicit SceneRuntime(Options options);
  ~SceneRuntime();
  SceneRuntime(const SceneRuntime&) = delete;
  SceneRuntime& operator=(const SceneRuntime&) = delete;

  /// Adds what the frame and after-frame hooks of the class `typeName` take, in milliseconds, to
  /// `*ms` each frame, so a frame overlay can show that class apart; null stops it. False when
  /// no such class is registered.
  bool timeClassHooks(std::string_view typeName, double* ms);

  // Objects.
  /// A new active object at the root (or under `parent`); its components' hooks run as they are added.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  /// A new template root: never runs, never found by name or tag, copied by spawn().
  SceneObject& createTemplate(std::string name);
  /// A child of a template tree.
  SceneObject& createTemplateChild(SceneObject& parent, std::string name);
  /// A copy of a template (or of any object tree) at a world position and rotation.
  /// References inside the tree point to the copy's own objects.
  SceneObject* spawn(const SceneObject& source, const math::Vec3& position, const math::Quat& rotation,
                     SceneObject* parent = nullptr);
  /// Takes effect between frames (or `delaySeconds` of scaled time later).
  void destroy(SceneObject* object, float delaySeconds = 0.0f);
  /// Destroys at once: hooks run and handles read none now.
  void destroyNow(SceneObject* object);
  void keepAcrossLoads(SceneObject* object);

  /// First active object by name, or by path "Root/child".
  SceneObject* findByName(std::string_view nameOrPath) const;
  /// First active object with the tag.
  SceneObject* findByTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllByTag(std::string_view tag) const;
  template <class T>
  T* findComponent() const;
  template <class T>
  std::vector<T*> findComponents(bool includeInactive = false) const;
  const std::vector<SceneObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }

  /// The handle table behind every ObjectRef of this runtime's objects.
  ObjectSlots& slots() { return slots_; }
  const ObjectSlots& slots() const { return slots_; }
  /// Counts every write of a transform or parent of this runtime's objects. A service that
  /// mirrors transforms (physics) skips its per-query check while the count stands still.
  uint64_t transformWrites() const { return transformWrites_; }
  /// The watched objects (SceneObject::watchMoves) written since the last call, each once, in
  /// the order of their first write; destroyed ones left out. Appends to `out`.
  void takeWatchedMoves(std::vector<SceneObject*>& out);

  /// The component classes scene files may name, in hook order.
  ComponentRegistry& classes() { return classes_; }
  const ComponentRegistry& classes() const { return classes_; }
  /// This run's trace (closed unless someone opens it).
  log::Trace& trace() { return trace_; }

  // Scenes.
  /// Loads content/scenes/NAME.json now; on failure logs the file and problem, keeps the
  /// current scene and returns false.
  bool loadSceneNow(const std::string& name);
  /// Loads a scene file given by path (a test or a tool names one on the command line).
  bool loadSceneFile(const std::filesystem::path& path, const std::string& sceneName);
  /// Loads a scene from JSON text (for tests); `fileLabel` names it in messages.
  bool loadSceneFromText(const std::string& text, const std::string& fileLabel, const std::string& sceneName);
  void requestLoad(const std::string& name);
  void requestLoad(int buildIndex);
  const std::string& sceneName() const { return sceneName_; }
  /// Scene names by build index, from content/scenes/build.json.
  const std::vector<std::string>& buildScenes() { return buildList_.scenes(); }
  /// A template from content/resources/PATH.json, cached for the run; nullptr when bad, with
  /// the reason in `error` (or logged when no `error` is given).
  SceneObject* resourceTemplate(std::string_view path, std::string* error = nullptr);
  /// Last load error text, empty after a good load.
  const std::string& lastLoadError() const { return lastLoadError_; }

  // Frames.
  void runFrame(float unscaledDelta);
  /// The application quit path: quit hooks, then everything is destroyed and the store written.
  void shutdown();
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  bool shutDown() const { return shutDown_; }

  // Delayed calls and sequences.
  /// Schedules `operation` of `behaviour`'s class; false (logged) when the class has no such operation.
  bool schedule(Behaviour& behaviour, std::string_view operation, float delaySeconds);
  size_t pendingDelayedCalls() const { return scheduler_.pendingCalls(); }
  void startSequence(Behaviour& owner, Sequence sequence);
  size_t runningSequences() const { return scheduler_.runningSequences(); }
  /// Runs an operation by name now; false when the class has none.
  static bool callOperation(Component& component, std::string_view operation);

  // Services.
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  input::Input& input() { return input_; }
  store::SettingsStore& store() { return *store_; }
  /// Replaces the store (not owned) before the first scene loads; the game opens its file
  /// store once the runtime's trace can record what opening it reports.
  void setStore(store::SettingsStore& store) { store_ = &store; }
  math::Random& random() { return random_; }
  const std::filesystem::path& contentDir() const { return contentDir_; }
  /// The one way to reach a service: nullptr when none of that type was installed.
  template <class S>
  S* service() const;
  /// Installs a service someone else owns (it must outlive the runtime's objects).
  template <class S>
  S& registerService(S& service);
  /// Installs a service the runtime owns; destroyed after every object is gone. A second
  /// install of the same type returns the first.
  template <class S, class... Args>
  S& emplaceService(Args&&... args);
  /// The scene's camera object (named by the scene file), or nullptr.
  SceneObject* camera() const { return camera_.get(); }
  void setCamera(SceneObject* camera) { camera_ = camera; }
  void setDrawer(FrameDrawer* drawer) { drawer_ = drawer; }
  /// Labels of the last headless immediate-mode draw.
  const RecordingDraw& recordedDraw() const { return recordedDraw_; }
  /// Runs every active behaviour's immediate-mode draw hook on `canvas`.
  void runImmediateDraw(ImmediateDraw& canvas);

  // Called by SceneObject and Component.
  void componentAttached(Component& c);
  void hierarchyActivityChanged(SceneObject& root);
  void refreshComponent(Component& c);

 private:
  friend class SceneLoader;
  friend class SceneObject;

  /// Per hook kind, the behaviours by class order, each class in creation order.
  struct HookList {
    std::vector<std::vector<Behaviour*>> byClass;
    void add(size_t classOrder, Behaviour* b);
    template <class F>
    void forEachRunnable(F&& f);
    void compact();
    bool empty() const;
  };

  static bool destroyRequested(const SceneObject& object);
  SceneObject& newObject(std::string name, SceneObject* parent, Placement placement);
  SceneObject& cloneTree(const SceneObject& source, SceneObject* parent, Placement placement, CloneMap& map);
  void copyFields(const CloneMap& map);
  void registerBehaviour(Behaviour& b);
  void discardUnplaced(SceneObject& root);  // frees a tree that never ran (a failed load)
  void place(SceneObject& object);           // activity and hooks of a new tree
  void runStarts();
  void runPhysicsSteps();
  void betweenFrames();
  void runDelayedCalls();
  void applyDestroys();
  void destroyTree(SceneObject& object);
  void freeDead();
  void unloadScene();
  void stopSequencesOf(const SceneObject& root);
  SceneObject* findInTree(SceneObject* o, std::string_view name, std::string_view tag) const;
  void syncTraceClock();
  void syncScheduler();

  // Declared first so it is destroyed last: handles are resolved until the last object is gone.
  ObjectSlots slots_;
  uint64_t transformWrites_ = 0;
  std::vector<ObjectId> watchedMoves_;  // see takeWatchedMoves
  ComponentRegistry classes_;
  log::Trace trace_;
  std::filesystem::path contentDir_;
  std::unique_ptr<store::SettingsStore> ownStore_;
  store::SettingsStore* store_ = nullptr;
  input::Input input_;
  math::Random random_;
  Clock clock_;
  Scheduler scheduler_;
  resources::BuildList buildList_;
  resources::TemplateCache resourceTemplates_;  // by path, kept for the run
  std::string sceneName_;
  std::string lastLoadError_;
  std::optional<std::string> pendingLoad_;
  bool quitRequested_ = false;
  bool shutDown_ = false;

  std::vector<std::unique_ptr<Service>> ownedServices_;  // outlive the objects: the destructor frees those first
  std::vector<Service*> services_;
  std::unordered_map<std::type_index, Service*> serviceByType_;

  std::unordered_map<const SceneObject*, std::unique_ptr<SceneObject>> objects_;  // owner of every object
  std::vector<SceneObject*> roots_;           // scene roots in scene order
  std::vector<SceneObject*> templateRoots_;   // scene-declared templates
  std::vector<std::unique_ptr<SceneObject>> dead_;  // destroyed, freed after the hook lists are compacted

  std::vector<Behaviour*> pendingStart_;
  bool startsUnsorted_ = false;
  HookList frameHooks_, afterFrameHooks_, physicsHooks_, quitHooks_, drawHooks_;
  size_t timedClass_ = 0;
  double* timedClassMs_ = nullptr;
  void runFrameHooks(HookList& hooks, void (*hook)(Behaviour*));
  bool listsDirty_ = false;
  std::vector<ObjectRef> destroyQueue_;

  FrameDrawer* drawer_ = nullptr;
  ObjectRef camera_;
  long long physicsStepsDone_ = 0;
  RecordingDraw recordedDraw_;
};

template <class S>
S* SceneRuntime::service() const {
  auto it = serviceByType_.find(std::type_index(typeid(S)));
  return it == serviceByType_.end() ? nullptr : static_cast<S*>(it->second);
}

template <class S>
S& SceneRuntime::registerService(S& service) {
  if (S* existing = this->service<S>()) return *existing;
  services_.push_back(&service);
  serviceByType_[std::type_index(typeid(S))] = &service;
  service.installed(*this);
  return service;
}

template <class S, class... Args>
S& SceneRuntime::emplaceService(Args&&... args) {
  if (S* existing = service<S>()) return *existing;
  auto owned = std::make_unique<S>(std::forward<Args>(args)...);
  S& ref = *owned;
  ownedServices_.push_back(std::move(owned));
  return registerService<S>(ref);
}

template <class F>
void SceneRuntime::HookList::forEachRunnable(F&& f) {
  // By index: hooks may add behaviours (and grow the lists) while they are walked.
  for (size_t c = 0; c < byClass.size(); ++c)
    for (size_t i = 0; i < byClass[c].size(); ++i) {
      Behaviour* b = byClass[c][i];
      if (b->runnable_) f(b);
    }
}

template <class T>
T* SceneRuntime::findComponent() const {
  for (SceneObject* r : roots_)
    if (T* t = r->componentInChildren<T>(false)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneRuntime::findComponents(bool includeInactive) const {
  std::vector<T*> out;
  for (SceneObject* r : roots_) {
    auto v = r->componentsInChildren<T>(includeInactive);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

}  // namespace hw::scene
