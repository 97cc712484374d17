#pragma once
// The scene runtime: owns the scene objects of the running scene, the templates and the
// services, and runs the frame loop in this order:
//
//   start hooks of behaviours not started yet
//   input: held / pressed / released edges for this frame
//   clocks advance (scaled by the time scale; physics steps fixed at 0.02 s)
//   for each due physics step: physics step hooks -> services' physics step (physics engine, contacts)
//   frame step hooks, then after-frame step hooks
//   draw (window) or immediate-mode draw (headless, recorded)
//   between frames: due timed sequences resume, due delayed calls run in due order,
//                   destroys take effect, a requested scene load happens

#include "platform/input/input.h"
#include "platform/math/random.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/sequence.h"
#include "platform/scene/service.h"
#include "platform/ui/immediate_draw.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <queue>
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

  // Scenes.
  /// Loads content/scenes/NAME.json now; on failure logs the file and problem, keeps the
  /// current scene and returns false.
  /// Loads a scene file given by path (a test or a tool names one on the command line).
  bool loadSceneFile(const std::filesystem::path& path, const std::string& sceneName);
  bool loadSceneNow(const std::string& name);
  /// Loads a scene from JSON text (for tests); `fileLabel` names it in messages.
  bool loadSceneFromText(const std::string& text, const std::string& fileLabel, const std::string& sceneName);
  void requestLoad(const std::string& name);
  void requestLoad(int buildIndex);
  const std::string& sceneName() const { return sceneName_; }
  /// Scene names by build index, from content/scenes/build.json.
  const std::vector<std::string>& buildScenes();
  /// A template from content/resources/PATH.json, cached for the run; nullptr (logged) when bad.
  SceneObject* resourceTemplate(std::string_view path);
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
  size_t pendingDelayedCalls() const { return delayed_.size(); }
  void startSequence(Behaviour& owner, Sequence sequence);
  size_t runningSequences() const { return sequences_.size(); }
  /// Runs an operation by name now; false when the class has none.
  static bool callOperation(Component& component, std::string_view operation);

  // Services.
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  input::Input& input() { return input_; }
  store::SettingsStore& store() { return *store_; }
  math::Random& random() { return random_; }
  const std::filesystem::path& contentDir() const { return contentDir_; }
  void addService(Service& service);
  template <class S>
  S* service() const;
  template <class S>
  void registerService(S& service) {
    services_.push_back(&service);
    serviceByType_[std::type_index(typeid(S))] = &service;
  }
  /// A service the runtime owns; destroyed after every object is gone.
  template <class S, class... Args>
  S& emplaceService(Args&&... args) {
    auto owned = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *owned;
    ownedServices_.push_back(std::move(owned));
    registerService<S>(ref);
    return ref;
  }
  /// The scene's camera object (named by the scene file), or nullptr.
  SceneObject* camera() const { return camera_.get(); }
  void setCamera(SceneObject* camera) { camera_ = camera; }
  void setDrawer(FrameDrawer* drawer) { drawer_ = drawer; }
  /// Labels of the last headless immediate-mode draw.
  const ui::RecordingDraw& recordedDraw() const { return recordedDraw_; }
  /// Runs every active behaviour's immediate-mode draw hook on `canvas`.
  void runImmediateDraw(ui::ImmediateDraw& canvas);

  // Called by SceneObject.
  void componentAttached(Component& c);
  void hierarchyActivityChanged(SceneObject& root);
  void refreshComponent(Component& c);

 private:
  // Delays are floats added to a double clock: 5 frames of 0.02f fall a few ulps short of 0.1f.
  // Anything due within a microsecond of now counts as due.
  static bool destroyRequested(const SceneObject& object);
  bool isDue(double due) const { return due <= clock_.time + 1e-6; }

  struct DelayedCall {
    double due;
    uint64_t order;
    ObjectRef object;
    Behaviour* behaviour;
    int operation;
    bool operator>(const DelayedCall& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  struct RunningSequence {
    Sequence::Handle handle;
    ObjectRef object;
    bool stopped = false;  // its frame is freed only when it is not running
  };
  struct TimedDestroy {
    double due;
    ObjectRef object;
  };
  friend class SceneLoader;
  friend class SceneObject;

  SceneObject& newObject(std::string name, SceneObject* parent, bool isTemplate, bool staged = false);
  SceneObject& cloneTree(const SceneObject& source, SceneObject* parent, bool staged, bool asTemplate,
                         std::unordered_map<const SceneObject*, SceneObject*>& remap);
  void copyFields(const std::unordered_map<const SceneObject*, SceneObject*>& remap);
  void registerBehaviour(Behaviour& b);
  void discardUnplaced(SceneObject& root);  // frees a tree that never ran (a failed load)
  void place(SceneObject& object);  // activity and hooks of a new tree
  void runStarts();
  void runPhysicsSteps();
  template <class F>
  void forEachRunnable(std::vector<Behaviour*>& list, F&& f);
  void betweenFrames();
  void resumeSequences();
  void runDelayedCalls();
  void applyDestroys();
  void destroyTree(SceneObject& object);
  void freeDead();
  void unloadScene();
  void stopSequencesOf(const SceneObject& root);
  SceneObject* findInTree(SceneObject* o, std::string_view name, std::string_view tag) const;

  std::filesystem::path contentDir_;
  std::unique_ptr<store::SettingsStore> ownStore_;
  store::SettingsStore* store_ = nullptr;
  input::Input input_;
  math::Random random_;
  Clock clock_;
  std::string sceneName_;
  std::string lastLoadError_;
  std::optional<std::string> pendingLoad_;
  std::vector<std::string> buildScenes_;
  bool buildScenesRead_ = false;
  bool quitRequested_ = false;
  bool shutDown_ = false;

  std::unordered_map<const SceneObject*, std::unique_ptr<SceneObject>> objects_;  // owner of every object
  std::vector<SceneObject*> roots_;           // scene roots in scene order
  std::vector<SceneObject*> templateRoots_;   // scene-declared templates
  std::unordered_map<std::string, SceneObject*> resourceTemplates_;  // by path, kept for the run
  std::vector<std::unique_ptr<SceneObject>> dead_;  // destroyed, freed after the hook lists are compacted

  std::vector<Behaviour*> pendingStart_;
  std::vector<Behaviour*> frameList_, afterFrameList_, physicsList_, quitList_, drawList_;
  bool listsDirty_ = false;

  std::priority_queue<DelayedCall, std::vector<DelayedCall>, std::greater<DelayedCall>> delayed_;
  uint64_t delayedOrder_ = 0;
  std::vector<RunningSequence> sequences_;
  std::vector<ObjectRef> destroyQueue_;
  std::vector<TimedDestroy> timedDestroys_;

  std::vector<std::unique_ptr<Service>> ownedServices_;  // outlive the objects: the destructor frees those first
  std::vector<Service*> services_;
  std::unordered_map<std::type_index, Service*> serviceByType_;
  FrameDrawer* drawer_ = nullptr;
  ObjectRef camera_;
  long long physicsStepsDone_ = 0;
  ui::RecordingDraw recordedDraw_;
};

template <class S>
S* SceneRuntime::service() const {
  auto it = serviceByType_.find(std::type_index(typeid(S)));
  return it == serviceByType_.end() ? nullptr : static_cast<S*>(it->second);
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
