#pragma once
// Runs an animation state machine on a scene object. No poses are computed (there are no
// skeletal meshes); what the game sees is the current state per layer, its normalised time,
// the parameters, and the events, which call named operations on the object's behaviours.
//
// Each frame, per layer: time advances by deltaTime × speed × the state's speed; events whose
// time was crossed fire (once per pass of a looping state); then the first transition whose
// conditions hold (and whose exit time has come) moves the layer to its target, consuming the
// triggers it tested. At most one transition per layer per frame. Speed 0 holds everything.
//
// Data comes from content/animations/NAME.json when `controller` names a file, otherwise from
// the inline `parameters` and `layers` fields. It is read on first use; rebuild() reads again.
// Switched off, the controller stands still; switched on again it starts over from the
// default states and parameter values.

#include "platform/animation/animation_graph.h"
#include "platform/scene/behaviour.h"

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

  std::string controller;                     // content/animations/NAME.json; empty: the inline data
  std::vector<AnimationParameter> parameters;  // inline data
  std::vector<AnimationLayer> layers;          // inline data
  float speed = 1.0f;                          // playback speed, 0 holds; below 0 counts as 0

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

  /// Jumps to a state of a layer at a normalised time (0 = its start). Unknown names are logged.
  void play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);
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

  void onCreated() override { ensureBuilt(); }
  void onEnabled() override;
  void frameStep() override;

 private:
  struct LayerRun {
    int state = -1;
    double time = 0.0;   // seconds since the state was entered (a looping state counts on)
    bool fresh = true;   // just entered: an event at the very entry time still fires
    unsigned entries = 0;  // changes on every entry, so events can tell play() ran under them
  };

  void ensureBuilt();
  void reset();
  int parameterIndex(std::string_view name) const;
  int stateIndex(const AnimationLayer& layer, std::string_view name) const;
  void enter(size_t layer, int state, double time);
  void advanceLayer(size_t layer, double seconds);
  bool fireEvents(size_t layer, double from, double to, bool inclusive);
  bool conditionsHold(const AnimationTransition& t) const;
  void callEvent(const AnimationLayer& layer, const AnimationEvent& e);
  int checkedParameter(std::string_view name, ParameterType type, const char* action);
  void warnOnce(const std::string& key, const std::string& text);

  std::shared_ptr<const AnimationGraph> graph_;
  std::string dataError_;
  bool built_ = false;
  bool enabledBefore_ = false;
  std::vector<float> values_;  // per parameter; bools and triggers 0 or 1
  std::vector<LayerRun> runs_;
  std::unordered_set<std::string> warned_;
};

}  // namespace hw::animation
