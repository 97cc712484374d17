#pragma once
// Runs an animation state machine on a scene object and poses the bones under it.
//
// Each frame, per layer: time advances by deltaTime × speed × the state's speed (× the speeds
// of the blend children in the mix); events whose time was crossed fire (once per pass of a
// looping state); then the first transition whose conditions hold (and whose exit time has
// come) moves the layer to its target, consuming the triggers it tested. At most one
// transition per layer per frame. Speed 0 holds everything.
//
// Then the pose: each layer samples its state's clip or blend tree (a transition with a fade
// mixes the old state's pose into the new one's over the fade), and the layers are laid over
// each other by weight, each only on the bones of its mask. Bones are the objects under the
// root (the controller's object unless `root` names a child) whose names the clips use; they
// are found on first use and kept as handles. A missing bone or clip is logged once and left
// out; the state machine runs on.
//
// Data comes from content/animations/NAME.json when `controller` names a file, otherwise from
// the inline `parameters` and `layers` fields. It is read on first use; rebuild() reads again.
// Switched off, the controller stands still and writes no bone; switched on again it starts
// over from the default states and parameter values.
//
// With levelOfDetail on (set from code, for the city's crowd) the state machine still runs every
// frame, so its events, transitions and parameters stay exact, but the bones are posed at a rate
// falling with the distance from the camera, not at all off-screen or beyond kPoseRange; a figure
// coming back into view is posed on its first frame there. Tuning, in metres from the camera:
//   up to kFullRateRange every frame, up to kHalfRateRange every second frame, up to kPoseRange
//   every fourth; within kAlwaysPosedRange every frame whatever the view.

#include "platform/animation/animation_clip.h"
#include "platform/animation/animation_graph.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object_ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace hw::animation {

class AnimationController : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "AnimationController";
  static void describe(scene::ClassBuilder<AnimationController>& c);

  std::string controller;                      // content/animations/NAME.json; empty: the inline data
  std::vector<AnimationParameter> parameters;  // inline data
  std::vector<AnimationLayer> layers;          // inline data
  float speed = 1.0f;                          // playback speed, 0 holds; below 0 counts as 0
  std::string root;                            // path of the skeleton's root under the object; empty: the object
  bool levelOfDetail = false;                  // set from code: poses less often far off, none off-screen

  static constexpr float kAlwaysPosedRange = 6.0f;  // metres
  static constexpr float kFullRateRange = 16.0f;    // metres
  static constexpr float kHalfRateRange = 32.0f;    // metres
  static constexpr float kPoseRange = 50.0f;        // metres; beyond it a figure keeps its last pose
  /// Cosine of the half-angle of the cone about the camera's forward that counts as on screen:
  /// 75 degrees, wider than the view of any screen shape the game runs on.
  static constexpr float kOnScreenCosine = 0.2588f;

  // Parameters. Setting an unknown name, or one of another type, is logged once and ignored;
  // reading one gives 0 / false.
  void setFloat(std::string_view name, float value);
  void setBool(std::string_view name, bool value);
  /// A trigger stays set until a transition that tests it is taken, or it is reset.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  float getFloat(std::string_view name) const;
  bool getBool(std::string_view name) const;
  bool getTrigger(std::string_view name) const;
  bool hasParameter(std::string_view name) const { return parameterIndex(name) >= 0; }
  /// For a caller that sets the same parameters every frame: the slot of a parameter of that
  /// type (-1 when there is none, and then the named setter says why), good while graphBuilds()
  /// stays the same, and a setter by slot that does what the named one does.
  int parameterSlot(std::string_view name, ParameterType type);
  unsigned graphBuilds() const { return graphBuilds_; }
  void setAt(int slot, float value);

  /// Jumps to a state of a layer at a normalised time (0 = its start). Without a time, a layer
  /// already in that state continues it (so playing it every frame plays it through), and any
  /// other starts it from 0. Unknown names are logged.
  void play(std::string_view state, int layer = 0, float normalizedTime = kContinue);
  static constexpr float kContinue = -1.0f;  // any time below 0 means this
  /// Moves to a state from its start, fading the pose over `seconds` as a transition would.
  void crossFade(std::string_view state, float seconds, int layer = 0);
  /// How far a layer's fade has come: 0 at its start, 1 when done or when there is none.
  float fadeWeight(int layer = 0) const;
  /// The state a layer is in; empty when the layer does not exist or there is no data.
  const std::string& currentState(int layer = 0) const;
  bool isInState(std::string_view state, int layer = 0) const { return currentState(layer) == state; }
  /// Time in the current state over its length; the whole part counts finished passes.
  float normalizedTime(int layer = 0) const;
  int layerCount() const;
  /// Index of a layer by name, or -1.
  int layerIndex(std::string_view name) const;

  /// The data in use (null before it is read, or when it is bad).
  const AnimationGraph* graph() const { return graph_.get(); }
  /// What was wrong with the data, empty when it is good.
  const std::string& dataError() const { return dataError_; }
  /// Reads the data again (after code changed the fields) and starts over.
  void rebuild();
  /// Advances the machine by `seconds` of animation time before speed; frameStep() does this.
  void advance(float seconds);
  /// Samples the states and writes the bones; frameStep() does this after advance().
  void applyPose();

  /// Bones the clips name that were not found under the root (after the first pose).
  const std::vector<std::string>& missingBones() const { return missingBones_; }
  /// Why a clip the states name could not be read; empty when all were.
  const std::string& clipError() const { return clipError_; }
  /// Number of bones the clips move, found or not (missingBones() lists those not found).
  int boneCount() const { return static_cast<int>(bones_.size()); }

  void onCreated() override { ensureBuilt(); }
  void onEnabled() override;
  void frameStep() override;

 private:
  struct LayerRun {
    int state = -1;
    double time = 0.0;     // seconds since the state was entered (a looping state counts on)
    bool fresh = true;     // just entered: an event at the very entry time still fires
    unsigned entries = 0;  // changes on every entry, so events can tell play() ran under them
    int fromState = -1;    // the state faded out of; -1 with a fade: the pose in `frozen_`
    double fromTime = 0.0;
    double fade = 0.0;   // seconds of the fade; 0: none
    double faded = 0.0;  // seconds of it done
  };

  // A clip or a blend tree, with clips and parameters as indices.
  struct Motion {
    int clip = -1;
    int parameter = -1;
    std::vector<float> thresholds;
    std::vector<float> speeds;
    std::vector<Motion> children;
    bool posesBones() const { return clip >= 0 || !children.empty(); }
  };

  struct BoundClip {
    std::shared_ptr<const AnimationClip> clip;
    std::vector<int> trackBone;  // per track: index into bones_
  };

  struct Bone {
    std::string name;
    scene::ObjectRef object;
    math::Vec3 restPosition{0.0f};
    math::Quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool rotates = false;  // some clip keys its rotation
    bool moves = false;    // some clip keys its position
  };

  // Relative to the rest pose, per bone.
  struct Pose {
    std::vector<math::Quat> rotations;
    std::vector<math::Vec3> positions;
    std::vector<float> rotationWeights;
    void resize(size_t n);
  };

  void ensureBuilt();
  void reset();
  bool poseDue();
  int parameterIndex(std::string_view name) const;
  int stateIndex(const AnimationLayer& layer, std::string_view name) const;
  void enter(size_t layer, int state, double time, double fade = 0.0);
  void buildMotions();
  Motion compile(const AnimationState& state);
  Motion compile(const BlendNode& node);
  int clipIndex(const std::string& name);
  void bindBones();
  void unbindBones();
  float motionRate(const Motion& m) const;
  float parameterValue(const Motion& m) const;
  void accumulate(const Motion& m, double normalized, bool loop, float weight, Pose& pose) const;
  bool sampleState(size_t layer, int state, double time, Pose& pose) const;
  void advanceLayer(size_t layer, double seconds);
  bool fireEvents(size_t layer, double from, double to, bool inclusive);
  bool conditionsHold(const AnimationTransition& t) const;
  void callEvent(const AnimationLayer& layer, const AnimationEvent& e);
  int checkedParameter(std::string_view name, ParameterType type, const char* action);
  void warnOnce(const std::string& key, const std::string& text);

  std::shared_ptr<const AnimationGraph> graph_;
  std::string dataError_;
  bool built_ = false;
  unsigned graphBuilds_ = 0;
  bool enabledBefore_ = false;
  std::vector<float> values_;  // per parameter; bools and triggers 0 or 1
  std::vector<LayerRun> runs_;
  std::unordered_set<std::string> warned_;

  std::vector<std::vector<Motion>> motions_;  // per layer, per state
  std::vector<BoundClip> clips_;
  std::vector<Bone> bones_;
  std::vector<std::vector<char>> masks_;  // per layer, per bone: posed by it
  bool bound_ = false;
  std::vector<std::string> missingBones_;
  std::string clipError_;
  Pose source_, out_;
  std::vector<Pose> held_;  // per layer: the pose it shows
  std::vector<float> heldAlpha_;
  std::vector<Pose> frozen_;  // per layer: the pose a fade begun mid-fade starts from
  bool poseStale_ = true;     // levelOfDetail: the bones show an older pose than the machine's
};

}  // namespace hw::animation
