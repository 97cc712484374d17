/*
 * Turns the JSON of an animation controller into the parameter, layer, state, blend and transition
 * structs, checking as it goes and throwing FieldError at the first problem. Each loader rejects
 * unknown keys first, then fills a local object through the small typed readers, and moves it into
 * the caller's object as its last step, so a throw leaves that object as it was. Control runs from
 * the layer down to its states, transitions, conditions and events, and an error collects context
 * on its way back up. Names that refer to states are checked in the layer loader, once all of its
 * lists are read.
 */
#include "platform/animation/animation_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace hw::scene {

namespace {

using animation::ConditionKind;
using animation::ParameterType;

// Rejects keys the record does not have, so a misspelt key is an error, not a silent default.
void onlyKeys(const nlohmann::json& j, const char* what, std::initializer_list<const char*> keys) {
  // Has to run before the readers below: on a value that is not an object, find() gives end(), so
  // every key would look merely absent and defaults would be used.
  if (!j.is_object()) throw FieldError(std::string("expects ") + what + " as an object {...}");
  for (const auto& item : j.items()) {
    const std::string& key = item.key();
    // Comparing a std::string with a char pointer compares the characters, so the address of the
    // literal does not matter.
    if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) != keys.end()) continue;
    std::string list;
    for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
    throw FieldError(std::string(what) + ": unknown key '" + key + "' (expects " + list + ")");
  }
}

// An absent optional key gives an empty string, while a key that is present but empty is an error.
// Callers can therefore read an empty result as "not given".
std::string text(const nlohmann::json& j, const char* what, const char* key, bool required) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required) throw FieldError(std::string(what) + ": '" + key + "' is missing");
    return {};
  }
  if (!it->is_string() || it->get<std::string>().empty())
    throw FieldError(std::string(what) + ": '" + key + "' expects a non-empty text");
  return it->get<std::string>();
}

// The fallback stands in only for an absent key; one that is present with the wrong type, null
// included, throws. Whole numbers are accepted too.
float number(const nlohmann::json& j, const char* what, const char* key, float fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_number() || !std::isfinite(it->get<double>()))
    throw FieldError(std::string(what) + ": '" + key + "' expects a number");
  return it->get<float>();
}

// Only the JSON literals true and false pass; 0, 1 and "true" in quotes are errors.
bool flag(const nlohmann::json& j, const char* what, const char* key, bool fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_boolean()) throw FieldError(std::string(what) + ": '" + key + "' expects true or false");
  return it->get<bool>();
}

// Reads an optional array through the element type's own codec; an absent key gives an empty list.
template <class X>
std::vector<X> list(const nlohmann::json& j, const char* key, LoadContext& ctx) {
  std::vector<X> out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  try {
    FieldCodec<std::vector<X>>::load(out, *it, ctx);
  } catch (const FieldError& e) {
    // Each nesting level puts its key in front, so a bad condition is reported under "transitions:
    // " and, further in, "conditions: ".
    throw FieldError(std::string(key) + ": " + e.what());
  }
  return out;
}

}  // namespace

void FieldCodec<animation::BlendNode>::load(animation::BlendNode& v, const nlohmann::json& j, LoadContext& ctx) {
  onlyKeys(j, "blend", {"parameter", "children"});
  animation::BlendNode node;
  node.parameter = text(j, "blend", "parameter", true);
  auto children = j.find("children");
  if (children == j.end() || !children->is_array() || children->empty())
    throw FieldError("on '" + node.parameter + "': 'children' expects a list of {\"threshold\": n, \"clip\": name}");
  for (const auto& cj : *children) {
    onlyKeys(cj, "blend child", {"threshold", "clip", "blend", "speed"});
    animation::BlendChild c;
    // Tested apart from the read below, because number() would quietly turn a missing threshold
    // into 0.
    if (!cj.contains("threshold")) throw FieldError("on '" + node.parameter + "': every child needs a 'threshold'");
    c.threshold = number(cj, "blend child", "threshold", 0.0f);
    c.clip = text(cj, "blend child", "clip", false);
    c.speed = number(cj, "blend child", "speed", 1.0f);
    if (c.speed < 0.0f) throw FieldError("on '" + node.parameter + "': a child's 'speed' expects 0 or more");
    if (cj.contains("blend")) {
      // The vector serves as an optional: one element means a nested tree. It must exist before
      // the recursive call can fill it.
      c.blend.resize(1);
      load(c.blend[0], cj["blend"], ctx);
    }
    // The two sides are equal when both are given or neither is, so this one test refuses both
    // mistakes.
    if (c.clip.empty() == c.blend.empty())
      throw FieldError("on '" + node.parameter + "': each child gives either a 'clip' or a nested 'blend'");
    // Thresholds must rise strictly: 0, 0.5, 0.5 fails at the third child. Neighbours thus always
    // have a gap to blend across, and the children need no sorting later.
    if (!node.children.empty() && !(c.threshold > node.children.back().threshold))
      throw FieldError("on '" + node.parameter + "': thresholds must rise from child to child");
    node.children.push_back(std::move(c));
  }
  v = std::move(node);
}

void FieldCodec<animation::AnimationState>::load(animation::AnimationState& v, const nlohmann::json& j,
                                                 LoadContext& ctx) {
  onlyKeys(j, "state", {"name", "length", "loop", "speed", "clip", "blend"});
  animation::AnimationState s;
  s.name = text(j, "state", "name", true);
  s.length = number(j, "state", "length", 1.0f);
  if (s.length <= 0.0f) throw FieldError("state '" + s.name + "': 'length' expects seconds above 0");
  s.loop = flag(j, "state", "loop", false);
  s.speed = number(j, "state", "speed", 1.0f);
  s.clip = text(j, "state", "clip", false);
  if (j.contains("blend")) {
    // Having neither clip nor blend is allowed; such a state runs in the machine but poses
    // nothing.
    if (!s.clip.empty()) throw FieldError("state '" + s.name + "': has both a 'clip' and a 'blend'; give one");
    try {
      s.blend.resize(1);
      FieldCodec<animation::BlendNode>::load(s.blend[0], j["blend"], ctx);
    } catch (const FieldError& e) {
      // Gives messages such as "state 'Walk': blend: on 'Forward': thresholds must rise from child
      // to child".
      throw FieldError("state '" + s.name + "': blend: " + e.what());
    }
  }
  v = std::move(s);
}

void FieldCodec<animation::AnimationParameter>::load(animation::AnimationParameter& v, const nlohmann::json& j,
                                                     LoadContext&) {
  onlyKeys(j, "parameter", {"name", "type", "default"});
  animation::AnimationParameter p;
  p.name = text(j, "parameter", "name", true);
  std::string type = text(j, "parameter", "type", false);
  // Empty here means the key was left out, since text() refuses an empty value; the type is then
  // float.
  if (type.empty() || type == "float")
    p.type = ParameterType::Float;
  else if (type == "bool")
    p.type = ParameterType::Bool;
  else if (type == "trigger")
    p.type = ParameterType::Trigger;
  else
    throw FieldError("parameter '" + p.name + "': 'type' expects \"float\", \"bool\" or \"trigger\"");
  auto d = j.find("default");
  if (d != j.end()) {
    // The JSON type must match the parameter type, so a bool with default 1 is an error. Bools and
    // triggers are stored as 1 or 0 in the same float field.
    if (p.type == ParameterType::Float && d->is_number())
      p.defaultValue = d->get<float>();
    else if (p.type != ParameterType::Float && d->is_boolean())
      p.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
    else
      throw FieldError("parameter '" + p.name + "': 'default' expects " +
                       (p.type == ParameterType::Float ? "a number" : "true or false"));
  }
  v = std::move(p);
}

void FieldCodec<animation::TransitionCondition>::load(animation::TransitionCondition& v, const nlohmann::json& j,
                                                      LoadContext&) {
  onlyKeys(j, "condition", {"parameter", "greater", "less", "equals", "set"});
  animation::TransitionCondition c;
  c.parameter = text(j, "condition", "parameter", true);
  // Counting the keys first lets the chain below take the first match: with exactly one present,
  // the last branch can only be "set", and the fallbacks are never used.
  int tests = static_cast<int>(j.contains("greater")) + static_cast<int>(j.contains("less")) +
              static_cast<int>(j.contains("equals")) + static_cast<int>(j.contains("set"));
  if (tests != 1)
    throw FieldError("condition on '" + c.parameter + "' expects exactly one of greater, less, equals, set");
  if (j.contains("greater")) {
    c.kind = ConditionKind::Greater;
    c.threshold = number(j, "condition", "greater", 0.0f);
  } else if (j.contains("less")) {
    c.kind = ConditionKind::Less;
    c.threshold = number(j, "condition", "less", 0.0f);
  } else if (j.contains("equals")) {
    c.kind = ConditionKind::Equals;
    c.value = flag(j, "condition", "equals", true);
  } else {
    if (!flag(j, "condition", "set", true))
      throw FieldError("condition on '" + c.parameter + "': 'set' only takes true (a trigger that is set)");
    c.kind = ConditionKind::TriggerSet;
  }
  v = std::move(c);
}

void FieldCodec<animation::AnimationTransition>::load(animation::AnimationTransition& v, const nlohmann::json& j,
                                                      LoadContext& ctx) {
  onlyKeys(j, "transition", {"from", "to", "conditions", "exitTime", "fade"});
  animation::AnimationTransition t;
  t.from = text(j, "transition", "from", true);
  t.to = text(j, "transition", "to", true);
  t.conditions = list<animation::TransitionCondition>(j, "conditions", ctx);
  t.exitTime = number(j, "transition", "exitTime", -1.0f);
  // A negative exitTime means "none" inside the struct, so a written one is refused instead of
  // silently dropping the wait. The contains() test lets the default of -1 through.
  if (j.contains("exitTime") && t.exitTime < 0.0f)
    throw FieldError("transition " + t.from + " -> " + t.to + ": 'exitTime' expects a normalised time of 0 or more");
  t.fade = number(j, "transition", "fade", 0.0f);
  if (t.fade < 0.0f) throw FieldError("transition " + t.from + " -> " + t.to + ": 'fade' expects seconds of 0 or more");
  if (t.conditions.empty() && !t.hasExitTime())
    throw FieldError("transition " + t.from + " -> " + t.to +
                     ": needs conditions or an exitTime (otherwise it would fire every frame)");
  v = std::move(t);
}

void FieldCodec<animation::AnimationEvent>::load(animation::AnimationEvent& v, const nlohmann::json& j, LoadContext&) {
  onlyKeys(j, "event", {"state", "time", "operation"});
  animation::AnimationEvent e;
  e.state = text(j, "event", "state", true);
  e.time = number(j, "event", "time", 0.0f);
  if (e.time < 0.0f) throw FieldError("event in state '" + e.state + "': 'time' expects seconds of 0 or more");
  e.operation = text(j, "event", "operation", true);
  v = std::move(e);
}

void FieldCodec<animation::AnimationLayer>::load(animation::AnimationLayer& v, const nlohmann::json& j,
                                                 LoadContext& ctx) {
  onlyKeys(j, "layer", {"name", "defaultState", "states", "transitions", "events", "mask", "weight"});
  animation::AnimationLayer l;
  l.name = text(j, "layer", "name", false);
  l.defaultState = text(j, "layer", "defaultState", false);
  l.states = list<animation::AnimationState>(j, "states", ctx);
  l.transitions = list<animation::AnimationTransition>(j, "transitions", ctx);
  l.events = list<animation::AnimationEvent>(j, "events", ctx);
  l.mask = list<std::string>(j, "mask", ctx);
  l.weight = number(j, "layer", "weight", 1.0f);
  if (l.weight < 0.0f || l.weight > 1.0f) throw FieldError("layer '" + l.name + "': 'weight' expects 0 to 1");
  const std::string where = "layer '" + l.name + "': ";
  // With at least one state ensured, an empty defaultState can stand for the first one.
  if (l.states.empty()) throw FieldError(where + "needs at least one state");
  // Looks into l by reference, so it may only be used before l is moved out at the end.
  auto known = [&](const std::string& name) {
    return std::any_of(l.states.begin(), l.states.end(), [&](const auto& s) { return s.name == name; });
  };
  // Compares each pair once. Transitions, events and defaultState refer to states by name, so a
  // repeated name would be ambiguous.
  for (size_t i = 0; i < l.states.size(); ++i)
    for (size_t k = i + 1; k < l.states.size(); ++k)
      if (l.states[i].name == l.states[k].name)
        throw FieldError(where + "state '" + l.states[i].name + "' is declared twice");
  if (!l.defaultState.empty() && !known(l.defaultState))
    throw FieldError(where + "defaultState '" + l.defaultState + "' is not one of its states");
  for (const auto& t : l.transitions) {
    // "any" is accepted only as a source; a target always has to be a declared state.
    if (!t.fromAny() && !known(t.from))
      throw FieldError(where + "transition from '" + t.from + "': no such state (or write \"any\")");
    if (!known(t.to)) throw FieldError(where + "transition to '" + t.to + "': no such state");
  }
  for (const auto& e : l.events)
    if (!known(e.state)) throw FieldError(where + "event '" + e.operation + "': no state '" + e.state + "'");
  v = std::move(l);
}

}  // namespace hw::scene
