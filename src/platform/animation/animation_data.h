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

#include "platform/scene/field_codec.h"

#include <string>
#include <vector>

namespace hw::animation {

struct AnimationState {
  std::string name;
  float length = 1.0f;  // seconds of one pass, above 0
  bool loop = false;    // a looping state starts a new pass at its end; others hold the last pose
  float speed = 1.0f;   // multiplies the controller's speed while in this state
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
  bool hasExitTime() const { return exitTime >= 0.0f; }
  bool fromAny() const { return from == "any"; }
};

struct AnimationEvent {
  std::string state;
  float time = 0.0f;  // seconds into a pass of the state
  std::string operation;  // called on the behaviours of the controller's object
};

struct AnimationLayer {
  std::string name;
  std::string defaultState;  // empty: the first state
  std::vector<AnimationState> states;
  std::vector<AnimationTransition> transitions;
  std::vector<AnimationEvent> events;
};

}  // namespace hw::animation

namespace hw::scene {

template <>
struct FieldCodec<animation::AnimationState> {
  static void load(animation::AnimationState& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const animation::AnimationState& s, animation::AnimationState& d, const CopyContext&) { d = s; }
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
