#include "platform/animation/animation_controller.h"

#include "platform/scene/class_builder.h"

#include "platform/animation/animation_library.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <cmath>

namespace hw::animation {

namespace {

const std::string kNoState;
constexpr int kMaxPassesPerFrame = 8;  // a tiny looping state under a long frame must not flood the events

const char* parameterTypeName(ParameterType t) {
  switch (t) {
    case ParameterType::Float: return "float";
    case ParameterType::Bool: return "bool";
    case ParameterType::Trigger: return "trigger";
  }
  return "?";
}

}  // namespace

void AnimationController::ensureBuilt() {
  if (built_) return;
  built_ = true;
  dataError_.clear();
  graph_.reset();
  if (!controller.empty()) {
    if (!layers.empty() || !parameters.empty())
      log::warn("AnimationController on '{}': reads content/animations/{}.json; its inline layers and parameters "
                "are ignored",
                object().path(), controller);
    if (AnimationLibrary* library = runtime().service<AnimationLibrary>()) graph_ = library->graph(controller);
    if (!graph_) dataError_ = "controller file '" + controller + "' is missing or damaged (see the log)";
  } else {
    auto inline_ = std::make_shared<AnimationGraph>();
    inline_->parameters = parameters;
    inline_->layers = layers;
    dataError_ = checkGraph(*inline_);
    if (dataError_.empty())
      graph_ = std::move(inline_);
    else
      log::error("AnimationController on '{}': {}; the controller stays still", object().path(), dataError_);
  }
  reset();
}

void AnimationController::rebuild() {
  built_ = false;
  ensureBuilt();
}

void AnimationController::reset() {
  values_.clear();
  runs_.clear();
  if (!graph_) return;
  for (const AnimationParameter& p : graph_->parameters)
    values_.push_back(p.type == ParameterType::Trigger ? 0.0f : p.defaultValue);
  runs_.resize(graph_->layers.size());
  for (size_t i = 0; i < graph_->layers.size(); ++i) {
    const AnimationLayer& l = graph_->layers[i];
    int s = l.defaultState.empty() ? 0 : stateIndex(l, l.defaultState);
    enter(i, s, 0.0);
  }
}

void AnimationController::onEnabled() {
  ensureBuilt();
  if (enabledBefore_) reset();
  enabledBefore_ = true;
}

void AnimationController::frameStep() { advance(deltaTime()); }

int AnimationController::parameterIndex(std::string_view name) const {
  if (!graph_) return -1;
  const auto& ps = graph_->parameters;
  for (size_t i = 0; i < ps.size(); ++i)
    if (ps[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimationController::stateIndex(const AnimationLayer& layer, std::string_view name) const {
  for (size_t i = 0; i < layer.states.size(); ++i)
    if (layer.states[i].name == name) return static_cast<int>(i);
  return -1;
}

void AnimationController::warnOnce(const std::string& key, const std::string& text) {
  if (warned_.insert(key).second) log::warn("AnimationController on '{}': {}", object().path(), text);
}

int AnimationController::checkedParameter(std::string_view name, ParameterType type, const char* action) {
  ensureBuilt();
  int i = parameterIndex(name);
  if (i < 0) {
    warnOnce(std::string("p:") + std::string(name),
             std::string(action) + " '" + std::string(name) + "': no such parameter; ignored");
    return -1;
  }
  ParameterType actual = graph_->parameters[i].type;
  if (actual != type) {
    warnOnce(std::string("t:") + std::string(name), std::string(action) + " '" + std::string(name) + "': it is a " +
                                                        parameterTypeName(actual) + " parameter, not a " + parameterTypeName(type) +
                                                        "; ignored");
    return -1;
  }
  return i;
}

void AnimationController::setFloat(std::string_view name, float value) {
  if (!std::isfinite(value)) {
    warnOnce(std::string("nan:") + std::string(name), "setFloat '" + std::string(name) + "': not a finite number; ignored");
    return;
  }
  int i = checkedParameter(name, ParameterType::Float, "setFloat");
  if (i >= 0) values_[i] = value;
}

void AnimationController::setBool(std::string_view name, bool value) {
  int i = checkedParameter(name, ParameterType::Bool, "setBool");
  if (i >= 0) values_[i] = value ? 1.0f : 0.0f;
}

void AnimationController::setTrigger(std::string_view name) {
  int i = checkedParameter(name, ParameterType::Trigger, "setTrigger");
  if (i >= 0) values_[i] = 1.0f;
}

void AnimationController::resetTrigger(std::string_view name) {
  int i = checkedParameter(name, ParameterType::Trigger, "resetTrigger");
  if (i >= 0) values_[i] = 0.0f;
}

float AnimationController::getFloat(std::string_view name) const {
  int i = parameterIndex(name);
  return i >= 0 && graph_->parameters[i].type == ParameterType::Float ? values_[i] : 0.0f;
}

bool AnimationController::getBool(std::string_view name) const {
  int i = parameterIndex(name);
  return i >= 0 && graph_->parameters[i].type == ParameterType::Bool && values_[i] != 0.0f;
}

bool AnimationController::getTrigger(std::string_view name) const {
  int i = parameterIndex(name);
  return i >= 0 && graph_->parameters[i].type == ParameterType::Trigger && values_[i] != 0.0f;
}

int AnimationController::layerCount() const { return static_cast<int>(runs_.size()); }

int AnimationController::layerIndex(std::string_view name) const {
  if (!graph_) return -1;
  for (size_t i = 0; i < graph_->layers.size(); ++i)
    if (graph_->layers[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& AnimationController::currentState(int layer) const {
  if (layer < 0 || layer >= layerCount() || runs_[layer].state < 0) return kNoState;
  return graph_->layers[layer].states[runs_[layer].state].name;
}

float AnimationController::normalizedTime(int layer) const {
  if (layer < 0 || layer >= layerCount() || runs_[layer].state < 0) return 0.0f;
  const AnimationState& s = graph_->layers[layer].states[runs_[layer].state];
  return static_cast<float>(runs_[layer].time / s.length);
}

void AnimationController::play(std::string_view state, int layer, float normalizedTime) {
  ensureBuilt();
  if (layer < 0 || layer >= layerCount()) {
    warnOnce("l:" + std::to_string(layer), "play '" + std::string(state) + "': no layer " + std::to_string(layer));
    return;
  }
  const AnimationLayer& l = graph_->layers[layer];
  int s = stateIndex(l, state);
  if (s < 0) {
    warnOnce("s:" + std::string(state), "play: layer '" + l.name + "' has no state '" + std::string(state) + "'");
    return;
  }
  double t = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) * l.states[s].length : 0.0;
  enter(static_cast<size_t>(layer), s, t);
}

void AnimationController::enter(size_t layer, int state, double time) {
  LayerRun& r = runs_[layer];
  r.state = state;
  r.time = time;
  r.fresh = true;
  ++r.entries;
}

void AnimationController::advance(float seconds) {
  ensureBuilt();
  if (!graph_ || !std::isfinite(seconds) || !std::isfinite(speed)) return;
  const double scaled = static_cast<double>(seconds) * std::max(0.0f, speed);
  for (size_t i = 0; i < runs_.size(); ++i) advanceLayer(i, scaled);
}

void AnimationController::advanceLayer(size_t index, double seconds) {
  LayerRun& r = runs_[index];
  if (r.state < 0) return;
  const AnimationLayer& layer = graph_->layers[index];
  const AnimationState& state = layer.states[r.state];
  const double dt = seconds * std::max(0.0f, state.speed);
  if (!(dt > 0.0)) return;  // held: no time, no events, no transitions

  const double from = r.time;
  const bool inclusive = r.fresh;
  r.time += dt;
  r.fresh = false;
  if (!fireEvents(index, from, r.time, inclusive)) return;  // an event moved the layer itself

  const double normalized = r.time / state.length;
  const std::string& current = state.name;
  for (const AnimationTransition& t : layer.transitions) {
    if (t.fromAny() ? t.to == current : t.from != current) continue;
    if (t.hasExitTime() && normalized < t.exitTime) continue;
    if (!conditionsHold(t)) continue;
    for (const TransitionCondition& c : t.conditions)
      if (c.kind == ConditionKind::TriggerSet) values_[parameterIndex(c.parameter)] = 0.0f;
    enter(index, stateIndex(layer, t.to), 0.0);
    return;
  }
}

bool AnimationController::conditionsHold(const AnimationTransition& t) const {
  for (const TransitionCondition& c : t.conditions) {
    const float v = values_[parameterIndex(c.parameter)];  // checked when the data was read
    switch (c.kind) {
      case ConditionKind::Greater:
        if (!(v > c.threshold)) return false;
        break;
      case ConditionKind::Less:
        if (!(v < c.threshold)) return false;
        break;
      case ConditionKind::Equals:
        if ((v != 0.0f) != c.value) return false;
        break;
      case ConditionKind::TriggerSet:
        if (v == 0.0f) return false;
        break;
    }
  }
  return true;
}

bool AnimationController::fireEvents(size_t index, double from, double to, bool inclusive) {
  const AnimationLayer& layer = graph_->layers[index];
  const AnimationState& state = layer.states[runs_[index].state];
  struct Due {
    double at;
    const AnimationEvent* event;
  };
  std::vector<Due> due;
  for (const AnimationEvent& e : layer.events) {
    if (e.state != state.name) continue;
    auto crossed = [&](double at) { return (inclusive ? at >= from : at > from) && at <= to; };
    if (!state.loop) {
      if (crossed(e.time)) due.push_back({e.time, &e});
      continue;
    }
    const double len = state.length;
    double first = std::max(0.0, std::floor((from - e.time) / len));
    for (int k = 0; k <= kMaxPassesPerFrame; ++k) {
      const double at = e.time + (first + k) * len;
      if (at > to) break;
      if (crossed(at)) due.push_back({at, &e});
    }
  }
  if (due.empty()) return true;
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  const unsigned entries = runs_[index].entries;
  for (const Due& d : due) {
    callEvent(layer, *d.event);
    if (!built_ || index >= runs_.size() || runs_[index].entries != entries) return false;
  }
  return true;
}

void AnimationController::callEvent(const AnimationLayer& layer, const AnimationEvent& e) {
  // Copied first: an operation may add components to the object.
  std::vector<scene::Component*> targets;
  for (const auto& c : object().components())
    if (c->classInfo().isBehaviour && c.get() != this) targets.push_back(c.get());
  bool anyone = false;
  for (scene::Component* c : targets) anyone |= scene::SceneRuntime::callOperation(*c, e.operation);
  if (!anyone)
    warnOnce("e:" + e.operation, "event '" + e.operation + "' in state '" + e.state + "' of layer '" + layer.name +
                                     "': no behaviour on the object has that operation");
}

void AnimationController::describe(scene::ClassBuilder<AnimationController>& c) {
  c.field("controller", &AnimationController::controller)
      .field("parameters", &AnimationController::parameters)
      .field("layers", &AnimationController::layers)
      .field("speed", &AnimationController::speed);
}

}  // namespace hw::animation
