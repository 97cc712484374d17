#pragma once
// The data of an animation controller, as scene files declare it:
//
//   "parameters": [{"name": "Forward", "type": "float"}, {"name": "Jump", "type": "trigger"}],
//   "layers": [{
//     "name": "Base", "defaultState": "Grounded",
//     "states": [{"name": "Grounded", "length": 1, "loop": true}, {"name": "attack", "length": 0.8}],
//     "transitions": [
//       {"from": "any", "to": "attack", "conditions": [{"parameter": "Jump", "set": true}]},
//       {"from": "Grounded", "to": "Walk", "conditions": [{"parameter": "Forward", "greater": 0.1}]},
//       {"from": "attack", "to": "Grounded", "exitTime": 1}],
//     "events": [{"state": "attack", "time": 0.4, "operation": "Hit"}]}]
//
// A state may pose bones: "clip" names content/animations/clips/NAME.json, or "blend" holds a
// blend tree that mixes clips by float parameters. A transition's "fade" cross-fades the poses;
// a layer's "mask" limits it to some bones, and its "weight" says how much it overrides the
// layers before it. docs/animation-format.md has the whole format.

#include "platform/scene/field_codec.h"

#include <string>
#include <vector>

namespace hw::animation {

struct BlendChild;

/// Mixes its children by one float parameter: each child sits at a threshold; a value between
/// two neighbours blends those two linearly, a value outside holds the nearest end child.
struct BlendNode {
  std::string parameter;
  std::vector<BlendChild> children;  // ascending thresholds
};

struct BlendChild {
  float threshold = 0.0f;
  std::string clip{};              // a clip, or
  std::vector<BlendNode> blend{};  // a nested tree (at most one)
  float speed = 1.0f;              // how fast the state's time runs while this child is in the mix
};

struct AnimationState {
  std::string name;
  float length = 1.0f;             // seconds of one pass, above 0; a clip is stretched to fit one pass
  bool loop = false;               // a looping state starts a new pass at its end; others hold the last pose
  float speed = 1.0f;              // multiplies the controller's speed while in this state
  std::string clip{};              // content/animations/clips/NAME.json; empty: no clip (see blend)
  std::vector<BlendNode> blend{};  // at most one tree; neither clip nor tree: the state poses nothing
  bool posesBones() const { return !clip.empty() || !blend.empty(); }
};

enum class ParameterType { Float, Bool, Trigger };

struct AnimationParameter {
  std::string name;
  ParameterType type = ParameterType::Float;
  float defaultValue = 0.0f;  // a bool or trigger: 0 false, otherwise true
};

enum class ConditionKind { Greater, Less, Equals, TriggerSet };

struct TransitionCondition {
  std::string parameter;
  ConditionKind kind = ConditionKind::Greater;
  float threshold = 0.0f;  // Greater / Less
  bool value = true;       // Equals
};

struct AnimationTransition {
  std::string from;  // a state name, or "any" for every state but the target itself
  std::string to;
  std::vector<TransitionCondition> conditions;  // all must hold
  float exitTime = -1.0f;  // normalised time (1 = end of the first pass) it waits for; below 0: none
  float fade = 0.0f;       // seconds over which the pose moves from the old state to the new; 0 cuts
  bool hasExitTime() const { return exitTime >= 0.0f; }
  bool fromAny() const { return from == "any"; }
};

struct AnimationEvent {
  std::string state;
  float time = 0.0f;      // seconds into a pass of the state
  std::string operation;  // called on the behaviours of the controller's object
};

struct AnimationLayer {
  std::string name;
  std::string defaultState;  // empty: the first state
  std::vector<AnimationState> states;
  std::vector<AnimationTransition> transitions;
  std::vector<AnimationEvent> events;
  std::vector<std::string> mask{};  // bones it poses, each with the bones under it; empty: all
  float weight = 1.0f;              // 0 ... 1 over the layers before it
};

}  // namespace hw::animation

namespace hw::scene {

template <>
struct FieldCodec<animation::AnimationState> {
  static void load(animation::AnimationState& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::AnimationState& s, animation::AnimationState& d, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<animation::BlendNode> {
  static void load(animation::BlendNode& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::BlendNode& s, animation::BlendNode& d, const CopyContext&) { d = s; }
};

template <>
struct FieldCodec<animation::AnimationParameter> {
  static void load(animation::AnimationParameter& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::AnimationParameter& s, animation::AnimationParameter& d, const CopyContext&) {
    d = s;
  }
};

template <>
struct FieldCodec<animation::TransitionCondition> {
  static void load(animation::TransitionCondition& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::TransitionCondition& s, animation::TransitionCondition& d, const CopyContext&) {
    d = s;
  }
};

template <>
struct FieldCodec<animation::AnimationTransition> {
  static void load(animation::AnimationTransition& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::AnimationTransition& s, animation::AnimationTransition& d, const CopyContext&) {
    d = s;
  }
};

template <>
struct FieldCodec<animation::AnimationEvent> {
  static void load(animation::AnimationEvent& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::AnimationEvent& s, animation::AnimationEvent& d, const CopyContext&) { d = s; }
};

/// Checks that every transition and event names a state of the layer and the default state exists.
template <>
struct FieldCodec<animation::AnimationLayer> {
  static void load(animation::AnimationLayer& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::AnimationLayer& s, animation::AnimationLayer& d, const CopyContext&) { d = s; }
};

}  // namespace hw::scene
