/*
 * Plays an animation graph on an object: it keeps parameter values and one running state per
 * layer, and writes the blended result to the bones. ensureBuilt gets the graph, compiles its
 * states into motions that refer to clips by index, and enters the default states. A frame step
 * then advances the layers, firing events before testing transitions, and applies the pose if it
 * is due. Bones are bound on the first applyPose, which records their rest pose; later poses are
 * computed from that rest. The per-layer vectors share the graph's layer order, and pose entries
 * share the order of bones_.
 */
#include "platform/animation/animation_controller.h"

#include "platform/scene/class_builder.h"

#include "platform/animation/animation_library.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <cmath>

namespace hw::animation {

namespace {

// currentState returns a reference, so its "no state" answer needs a string that outlives the
// call.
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
  // Set before the outcome is known, so a missing or damaged graph is not loaded and logged again
  // on later calls; rebuild() clears it to try again.
  built_ = true;
  ++graphBuilds_;
  dataError_.clear();
  graph_.reset();
  if (!controller.empty()) {
    if (!layers.empty() || !parameters.empty())
      log::warn(
          "AnimationController on '{}': reads content/animations/{}.json; its inline layers and parameters "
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
  // Needs graph_ settled first. When the graph is null, both calls still clear what an earlier
  // build left behind.
  buildMotions();
  reset();
}

void AnimationController::rebuild() {
  // Must come before the new build, which empties bones_. Putting the bones back at rest also lets
  // the next bindBones record the true rest pose instead of an animated one.
  unbindBones();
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
    // An empty default name means the layer's first state.
    int s = l.defaultState.empty() ? 0 : stateIndex(l, l.defaultState);
    enter(i, s, 0.0);
  }
}

void AnimationController::onEnabled() {
  ensureBuilt();
  // The first enabling skips the reset, so parameters set or states played beforehand survive it.
  // Later enablings start the graph over.
  if (enabledBefore_) reset();
  enabledBefore_ = true;
}

void AnimationController::frameStep() {
  // Time moves on even when the pose is skipped, so events and transitions do not depend on the
  // distance to the camera.
  advance(deltaTime());
  if (!levelOfDetail || poseDue()) applyPose();
}

// Decides whether this frame's pose is worth its cost. Near figures are posed at once, those off
// screen or beyond kPoseRange are skipped, and the rest are posed every 1, 2 or 4 frames by
// distance. poseStale_ records that a figure was skipped for being out of sight or range, so it is
// posed on the first frame it qualifies again, without waiting for its turn.
bool AnimationController::poseDue() {
  const scene::SceneObject* camera = runtime().camera();
  if (!camera) return true;
  const math::Vec3 eye = camera->position();
  const math::Vec3 to = object().position() - eye;
  const float d = glm::length(to);
  bool due = true;
  if (d > kAlwaysPosedRange) {
    const bool onScreen = glm::dot(to / d, camera->forward()) >= kOnScreenCosine;
    if (!onScreen || d > kPoseRange) {
      due = false;
    } else if (!poseStale_) {
      const unsigned every = d <= kFullRateRange ? 1u : d <= kHalfRateRange ? 2u : 4u;
      // The object's index shifts its turn, spreading the work over frames. At a rate of 4,
      // indices 0 to 3 each fall on a different frame.
      const auto phase = static_cast<unsigned>(object().id().index);
      due = (static_cast<unsigned>(runtime().clock().frameCount) + phase) % every == 0;
      // Returns without touching poseStale_: marking it here would make the next frame due at once
      // and defeat the reduced rate.
      if (!due) return false;  // a frame or three behind, as its rate allows
    }
  }
  poseStale_ = !due;
  return due;
}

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
  // insert reports whether the key is new, which limits the log to one line per key. Callers
  // prefix keys by kind of problem, so a parameter and a state of the same name do not silence
  // each other.
  if (warned_.insert(key).second) log::warn("AnimationController on '{}': {}", object().path(), text);
}

// Common front of the named setters: builds the graph if needed, then returns the parameter's
// slot, or -1 after a warning when the name is unknown or the type differs.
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
                                                        parameterTypeName(actual) + " parameter, not a " +
                                                        parameterTypeName(type) + "; ignored");
    return -1;
  }
  return i;
}

void AnimationController::setFloat(std::string_view name, float value) {
  if (!std::isfinite(value)) {
    warnOnce(std::string("nan:") + std::string(name),
             "setFloat '" + std::string(name) + "': not a finite number; ignored");
    return;
  }
  int i = checkedParameter(name, ParameterType::Float, "setFloat");
  if (i >= 0) values_[i] = value;
}

// Lets a caller look a name up once and then use setAt. Unlike checkedParameter it stays silent
// and just returns -1 on a wrong name or type.
int AnimationController::parameterSlot(std::string_view name, ParameterType type) {
  ensureBuilt();
  const int i = parameterIndex(name);
  return i >= 0 && graph_->parameters[static_cast<size_t>(i)].type == type ? i : -1;
}

void AnimationController::setAt(int slot, float value) {
  // The slot is not range-checked, so a -1 from parameterSlot must not be passed on. A slot is a
  // position in the current graph's parameters and has to be looked up again if a rebuild changes
  // them.
  const AnimationParameter& p = graph_->parameters[static_cast<size_t>(slot)];
  switch (p.type) {
    case ParameterType::Float:
      if (!std::isfinite(value)) {
        setFloat(p.name, value);  // says so, once
        return;
      }
      values_[static_cast<size_t>(slot)] = value;
      return;
    case ParameterType::Bool: values_[static_cast<size_t>(slot)] = value != 0.0f ? 1.0f : 0.0f; return;
    case ParameterType::Trigger: values_[static_cast<size_t>(slot)] = 1.0f; return;
  }
}

void AnimationController::setBool(std::string_view name, bool value) {
  int i = checkedParameter(name, ParameterType::Bool, "setBool");
  if (i >= 0) values_[i] = value ? 1.0f : 0.0f;
}

void AnimationController::setTrigger(std::string_view name) {
  int i = checkedParameter(name, ParameterType::Trigger, "setTrigger");
  // Stays set until a transition that tests it is taken, or until resetTrigger or reset() clears
  // it.
  if (i >= 0) values_[i] = 1.0f;
}

void AnimationController::resetTrigger(std::string_view name) {
  int i = checkedParameter(name, ParameterType::Trigger, "resetTrigger");
  if (i >= 0) values_[i] = 0.0f;
}

float AnimationController::getFloat(std::string_view name) const {
  // The getters do not build the graph. Before it exists the index is -1 and the answer is the
  // neutral value.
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

// Counts runs_, which is empty without a graph, so a layer index checked against this count also
// guards the uses of graph_ that follow.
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
  // Counts passes and is not wrapped: 5 s into a looping state of 2 s gives 2.5. A state that does
  // not loop also runs on past 1.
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
  // A negative time or NaN means "carry on if this state is already current"; 0 or more restarts
  // it. The negated comparison is what catches NaN.
  if (!(normalizedTime >= 0.0f) && runs_[layer].state == s) return;
  // The argument is a share of the state's length: 0.5 in a 4 s state starts it at 2 s.
  double t = std::isfinite(normalizedTime) && normalizedTime > 0.0f ? normalizedTime * l.states[s].length : 0.0;
  enter(static_cast<size_t>(layer), s, t);
}

// The single way into a state, used by reset, play, crossFade and transitions. A positive fade
// keeps a source to blend from: either the old state, which goes on playing, or a frozen copy of
// the last pose. Without a fade, or without a previous state, the change is a hard cut.
void AnimationController::enter(size_t layer, int state, double time, double fade) {
  LayerRun& r = runs_[layer];
  if (fade > 0.0 && r.state >= 0) {
    const bool midFade = r.fade > 0.0 && r.faded < r.fade;
    // A fade begun during another starts from the pose last shown, so nothing jumps.
    if (midFade && layer < held_.size() && !held_[layer].rotations.empty() && heldAlpha_[layer] > 0.0f) {
      // No source state while a fade is running tells applyPose to blend from frozen_. The copy is
      // needed because held_ is overwritten at the next pose.
      r.fromState = -1;
      frozen_.resize(held_.size());
      frozen_[layer] = held_[layer];
    } else {
      r.fromState = r.state;
      r.fromTime = r.time;
    }
    r.fade = fade;
    r.faded = 0.0;
  } else {
    r.fade = 0.0;
    r.faded = 0.0;
    r.fromState = -1;
  }
  r.state = state;
  r.time = time;
  // Makes the next advance include events placed exactly at the start time, which the normal
  // interval leaves out.
  r.fresh = true;
  // Changes even when the same state is entered again, which lets fireEvents notice that a handler
  // restarted the layer.
  ++r.entries;
}

void AnimationController::crossFade(std::string_view state, float seconds, int layer) {
  ensureBuilt();
  if (layer < 0 || layer >= layerCount()) {
    warnOnce("l:" + std::to_string(layer), "crossFade '" + std::string(state) + "': no layer " + std::to_string(layer));
    return;
  }
  const AnimationLayer& l = graph_->layers[layer];
  int s = stateIndex(l, state);
  if (s < 0) {
    warnOnce("s:" + std::string(state), "crossFade: layer '" + l.name + "' has no state '" + std::string(state) + "'");
    return;
  }
  // A negative or non-finite duration becomes 0, a hard cut. There is no test for the current
  // state, so fading to it restarts it.
  enter(static_cast<size_t>(layer), s, 0.0, std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f);
}

float AnimationController::fadeWeight(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 1.0f;
  const LayerRun& r = runs_[layer];
  // Also answers 1 when no fade is running, meaning the current state has the layer to itself.
  if (!(r.fade > 0.0) || r.faded >= r.fade) return 1.0f;
  return static_cast<float>(r.faded / r.fade);
}

void AnimationController::advance(float seconds) {
  ensureBuilt();
  if (!graph_ || !std::isfinite(seconds) || !std::isfinite(speed)) return;
  // A negative speed counts as 0, so playback can stop but not run backwards.
  const double scaled = static_cast<double>(seconds) * std::max(0.0f, speed);
  for (size_t i = 0; i < runs_.size(); ++i) advanceLayer(i, scaled);
}

// Moves one layer on in a fixed order: fade, state time, events, then at most one transition. A
// state entered by that transition gets its first time on the next call.
void AnimationController::advanceLayer(size_t index, double seconds) {
  LayerRun& r = runs_[index];
  if (r.state < 0) return;
  const AnimationLayer& layer = graph_->layers[index];
  const AnimationState& state = layer.states[r.state];
  if (r.fade > 0.0 && r.faded < r.fade && seconds > 0.0) {
    // The fade runs on the controller's scaled time, not the state's speed, so it completes even
    // when the new state is held at speed 0.
    r.faded = std::min(r.fade, r.faded + seconds);
    if (r.fromState >= 0)
      r.fromTime +=
          seconds * std::max(0.0f, layer.states[r.fromState].speed) * motionRate(motions_[index][r.fromState]);
  }
  const double dt = seconds * std::max(0.0f, state.speed) * motionRate(motions_[index][r.state]);
  if (!(dt > 0.0)) return;  // held: no time, no events, no transitions

  const double from = r.time;
  // Saved before the flag is cleared, since fireEvents still needs to know whether this is the
  // first step in the state.
  const bool inclusive = r.fresh;
  r.time += dt;
  r.fresh = false;
  if (!fireEvents(index, from, r.time, inclusive)) return;  // an event moved the layer itself

  const double normalized = r.time / state.length;
  const std::string& current = state.name;
  for (const AnimationTransition& t : layer.transitions) {
    // A transition from any state skips its own target; otherwise it could restart that state
    // again and again while its conditions hold.
    if (t.fromAny() ? t.to == current : t.from != current) continue;
    // Normalised time keeps growing over loops, so an exit time of 0.9 stays satisfied at 1.2 and
    // the transition can wait there for its conditions.
    if (t.hasExitTime() && normalized < t.exitTime) continue;
    if (!conditionsHold(t)) continue;
    // The first transition in list order that passes is taken, and its triggers alone are used up.
    // Triggers tested by a rejected transition stay set.
    for (const TransitionCondition& c : t.conditions)
      if (c.kind == ConditionKind::TriggerSet) values_[parameterIndex(c.parameter)] = 0.0f;
    enter(index, stateIndex(layer, t.to), 0.0, t.fade);
    return;
  }
}

// A transition without conditions passes. Greater and Less are strict, so a value equal to the
// threshold satisfies neither.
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

// Calls the current state's events that lie after `from` and up to `to`, and returns false once a
// handler has moved the layer. Leaving out the start keeps an event at 1.0 from firing in both the
// step 0.9 to 1.0 and the step 1.0 to 1.1.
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
    // First pass to look at. For an event at 0.25 in a 1 s loop, stepping from 1.9 to 3.3 gives
    // pass 1: 1.25 is too early, 2.25 and 3.25 fire, and 4.25 ends the search.
    double first = std::max(0.0, std::floor((from - e.time) / len));
    for (int k = 0; k <= kMaxPassesPerFrame; ++k) {
      const double at = e.time + (first + k) * len;
      if (at > to) break;
      if (crossed(at)) due.push_back({at, &e});
    }
  }
  if (due.empty()) return true;
  // Events were gathered one definition at a time, so they need sorting to fire in time order. The
  // stable sort keeps the data's order for events at the same moment.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  const unsigned entries = runs_[index].entries;
  for (const Due& d : due) {
    callEvent(layer, *d.event);
    // Checked after each call, because the remaining events belong to a state the layer may just
    // have left.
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
  // The |= does not short-circuit, so the operation is offered to each target even after one has
  // accepted it.
  for (scene::Component* c : targets) anyone |= scene::SceneRuntime::callOperation(*c, e.operation);
  if (!anyone)
    warnOnce("e:" + e.operation, "event '" + e.operation + "' in state '" + e.state + "' of layer '" + layer.name +
                                     "': no behaviour on the object has that operation");
}

void AnimationController::Pose::resize(size_t n) {
  // assign clears old entries even when the size stays the same. The zero quaternion is a starting
  // point for a weighted sum, not a rotation.
  rotations.assign(n, math::Quat(0.0f, 0.0f, 0.0f, 0.0f));
  positions.assign(n, math::Vec3(0.0f));
  rotationWeights.assign(n, 0.0f);
}

// Returns the clip's place in clips_, loading and binding it on first use so states can share it.
// A failure gives -1, and clipError_ keeps the first message. Binding maps each track to an entry
// of bones_, adding bones not seen before.
int AnimationController::clipIndex(const std::string& name) {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].clip->name == name) return static_cast<int>(i);
  AnimationLibrary* library = runtime().service<AnimationLibrary>();
  std::shared_ptr<const AnimationClip> clip = library ? library->clip(name) : nullptr;
  if (!clip) {
    if (clipError_.empty())
      clipError_ = library ? library->clipError(name) : "clip '" + name + "': no animation library in this runtime";
    return -1;
  }
  BoundClip bound;
  bound.clip = std::move(clip);
  for (const BoneTrack& track : bound.clip->tracks) {
    auto it = std::find_if(bones_.begin(), bones_.end(), [&](const Bone& b) { return b.name == track.bone; });
    if (it == bones_.end()) {
      bones_.push_back(Bone{track.bone, {}, math::Vec3(0.0f), math::kIdentity, false, false});
      // push_back may move the storage, so the iterator is taken afresh.
      it = bones_.end() - 1;
    }
    // Gathered over the clips that use the bone. applyPose writes just these channels, leaving a
    // bone's position alone if no clip moves it.
    it->rotates |= !track.rotations.empty();
    it->moves |= !track.positions.empty();
    bound.trackBone.push_back(static_cast<int>(it - bones_.begin()));
  }
  clips_.push_back(std::move(bound));
  return static_cast<int>(clips_.size()) - 1;
}

// Turns a blend tree into nested motions, with thresholds, speeds and children in matching order.
// Names are resolved to indices here so that sampling does no lookups for them.
AnimationController::Motion AnimationController::compile(const BlendNode& node) {
  Motion m;
  m.parameter = parameterIndex(node.parameter);  // checked to be a float when the data was read
  for (const BlendChild& c : node.children) {
    Motion child = c.blend.empty() ? Motion{} : compile(c.blend.front());
    if (c.blend.empty()) child.clip = clipIndex(c.clip);
    m.thresholds.push_back(c.threshold);
    m.speeds.push_back(c.speed);
    m.children.push_back(std::move(child));
  }
  return m;
}

AnimationController::Motion AnimationController::compile(const AnimationState& state) {
  if (!state.blend.empty()) return compile(state.blend.front());
  Motion m;
  if (!state.clip.empty()) m.clip = clipIndex(state.clip);
  return m;
}

void AnimationController::buildMotions() {
  // Poses and masks are indexed by bone and motions refer to clips by index, so they are dropped
  // together with the lists they point into.
  motions_.clear();
  clips_.clear();
  bones_.clear();
  masks_.clear();
  held_.clear();
  heldAlpha_.clear();
  frozen_.clear();
  missingBones_.clear();
  clipError_.clear();
  bound_ = false;
  if (!graph_) return;
  for (const AnimationLayer& layer : graph_->layers) {
    std::vector<Motion> states;
    for (const AnimationState& state : layer.states) states.push_back(compile(state));
    motions_.push_back(std::move(states));
  }
  // A bad clip was logged once by the library, naming its file; clipError() keeps it for this object.
}

void AnimationController::bindBones() {
  // Set even if the root turns out to be missing, so the error is logged once rather than at each
  // pose.
  bound_ = true;
  missingBones_.clear();
  // Starts with the whole figure enabled; a layer without a mask keeps it that way.
  masks_.assign(graph_ ? graph_->layers.size() : 0, std::vector<char>(bones_.size(), 1));
  if (bones_.empty()) return;
  scene::SceneObject* top = root.empty() ? &object() : object().findChild(root);
  if (!top) {
    log::error("AnimationController on '{}': its root '{}' is not a child of it; no bone is posed", object().path(),
               root);
    for (const Bone& b : bones_) missingBones_.push_back(b.name);
    return;
  }
  // Depth first, in child order: the first object of a name is its bone.
  auto find = [&](std::string_view name) -> scene::SceneObject* {
    // Children are pushed in reverse so that the first one is popped first. The search starts
    // below the top object, which therefore cannot itself be found as a bone.
    std::vector<scene::SceneObject*> stack(top->children().rbegin(), top->children().rend());
    while (!stack.empty()) {
      scene::SceneObject* o = stack.back();
      stack.pop_back();
      if (o->name() == name) return o;
      stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
    return nullptr;
  };
  for (Bone& b : bones_) {
    scene::SceneObject* o = find(b.name);
    b.object = o;
    if (!o) {
      missingBones_.push_back(b.name);
      continue;
    }
    // The rest pose is whatever the object holds now, so this has to run before the first pose is
    // written.
    b.restPosition = o->localPosition();
    b.restRotation = o->localRotation();
  }
  if (!missingBones_.empty()) {
    std::string list;
    for (const std::string& n : missingBones_) list += (list.empty() ? "'" : ", '") + n + "'";
    log::error("AnimationController on '{}': the clips move bones {} that are not under '{}'; those are left alone",
               object().path(), list, top->path());
  }
  for (size_t l = 0; l < graph_->layers.size(); ++l) {
    const std::vector<std::string>& mask = graph_->layers[l].mask;
    if (mask.empty()) continue;
    std::vector<scene::SceneObject*> parts;
    for (const std::string& name : mask) {
      scene::SceneObject* o = find(name);
      if (o)
        parts.push_back(o);
      else
        warnOnce("m:" + name,
                 "layer '" + graph_->layers[l].name + "': mask bone '" + name + "' is not under '" + top->path() + "'");
    }
    for (size_t i = 0; i < bones_.size(); ++i) {
      scene::SceneObject* o = bones_[i].object.get();
      // A mask entry covers the named bone and everything below it. If none of a mask's names is
      // found, the layer affects no bone.
      masks_[l][i] = o && std::any_of(parts.begin(), parts.end(),
                                      [&](scene::SceneObject* p) { return o == p || o->isDescendantOf(p); });
    }
  }
}

void AnimationController::unbindBones() {
  if (!bound_) return;
  for (const Bone& b : bones_) {
    scene::SceneObject* o = b.object.get();
    if (!o) continue;
    // Restores just the channels that applyPose may have written.
    if (b.rotates) o->setLocalRotation(b.restRotation);
    if (b.moves) o->setLocalPosition(b.restPosition);
  }
  bound_ = false;
}

float AnimationController::parameterValue(const Motion& m) const {
  return m.parameter >= 0 && static_cast<size_t>(m.parameter) < values_.size() ? values_[m.parameter] : 0.0f;
}

namespace {

// The two children a 1D blend mixes at `v`, and the share of the second.
void segment(const std::vector<float>& thresholds, float v, size_t& a, size_t& b, float& f) {
  // Expects at least one threshold, in ascending order. For 0, 2 and 6 at v = 3 it picks the
  // second and third children with f = 0.25. Values outside the range, and NaN, give a single
  // child with a == b and f = 0.
  const size_t n = thresholds.size();
  a = b = 0;
  f = 0.0f;
  if (n == 1 || !(v > thresholds.front())) return;
  if (v >= thresholds.back()) {
    a = b = n - 1;
    return;
  }
  size_t i = 0;
  while (i + 2 < n && v >= thresholds[i + 1]) ++i;
  a = i;
  b = i + 1;
  f = (v - thresholds[i]) / (thresholds[i + 1] - thresholds[i]);
}

}  // namespace

// Playback rate of a motion: the children's speeds averaged by blend share and multiplied down the
// tree. Two clips with speeds 1 and 2 at f = 0.25 give 0.75 + 0.5 = 1.25.
float AnimationController::motionRate(const Motion& m) const {
  if (m.children.empty()) return 1.0f;
  size_t a = 0, b = 0;
  float f = 0.0f;
  segment(m.thresholds, parameterValue(m), a, b, f);
  return (1.0f - f) * m.speeds[a] * motionRate(m.children[a]) + f * m.speeds[b] * motionRate(m.children[b]);
}

// Adds a motion's clips to the pose, multiplying weights down the tree. Children are sampled at
// the same normalised time, so clips of different lengths stay in step. The rotation sums are not
// unit length until sampleState finishes them.
void AnimationController::accumulate(const Motion& m, double normalized, bool loop, float weight, Pose& pose) const {
  if (!(weight > 0.0f)) return;
  if (m.clip >= 0) {
    const BoundClip& bc = clips_[m.clip];
    const float t = clipTime(normalized, loop, bc.clip->length);
    for (size_t k = 0; k < bc.clip->tracks.size(); ++k) {
      const BoneTrack& track = bc.clip->tracks[k];
      const int bone = bc.trackBone[k];
      if (!track.rotations.empty()) {
        math::Quat q = sampleRotation(track.rotations, t);
        // One hemisphere for the whole sum, or opposite signs would cancel out.
        if (pose.rotationWeights[bone] > 0.0f && glm::dot(pose.rotations[bone], q) < 0.0f) q = -q;
        pose.rotations[bone] += q * weight;
        pose.rotationWeights[bone] += weight;
      }
      // Needs no weight total: a clip without position keys amounts to an offset of zero, which is
      // the rest position.
      if (!track.positions.empty()) pose.positions[bone] += samplePosition(track.positions, t) * weight;
    }
    return;
  }
  if (m.children.empty()) return;
  size_t a = 0, b = 0;
  float f = 0.0f;
  segment(m.thresholds, parameterValue(m), a, b, f);
  accumulate(m.children[a], normalized, loop, weight * (1.0f - f), pose);
  if (b != a) accumulate(m.children[b], normalized, loop, weight * f, pose);
}

bool AnimationController::sampleState(size_t layer, int state, double time, Pose& pose) const {
  if (state < 0) return false;
  const Motion& m = motions_[layer][state];
  if (!m.posesBones()) return false;
  const AnimationState& s = graph_->layers[layer].states[state];
  pose.resize(bones_.size());
  // Dividing by the state's length makes one pass of the state play each clip through once,
  // whatever the clip's own length.
  accumulate(m, time / s.length, s.loop, 1.0f, pose);
  for (size_t i = 0; i < bones_.size(); ++i) {
    math::Quat& q = pose.rotations[i];
    const float rest = 1.0f - pose.rotationWeights[i];  // bones a mixed-in clip leaves at rest
    // If clips turning this bone add up to a weight of 0.6, the other 0.4 is filled with the rest
    // rotation, using the sign of identity that lies on the sum's side.
    if (rest > 0.0f) q += (q.w < 0.0f ? -math::kIdentity : math::kIdentity) * rest;
    const float len = glm::length(q);
    // A sum that nearly cancelled out has no usable direction, so the bone falls back to rest.
    q = len > 1e-6f ? q / len : math::kIdentity;
  }
  return true;
}

// Samples the layers in graph order, laying each over the result of those before it, and writes
// the outcome to the bones once at the end. Poses are offsets from rest throughout.
void AnimationController::applyPose() {
  ensureBuilt();
  if (!graph_ || bones_.empty()) return;
  if (!bound_) bindBones();
  const size_t n = bones_.size();
  out_.resize(n);
  // resize leaves zero quaternions; identity makes rest the base that the first layer blends over.
  for (size_t i = 0; i < n; ++i) out_.rotations[i] = math::kIdentity;
  held_.resize(runs_.size());
  heldAlpha_.resize(runs_.size(), 0.0f);
  for (size_t l = 0; l < runs_.size(); ++l) {
    const LayerRun& r = runs_[l];
    Pose& pose = held_[l];  // sampled in place: it is also what a fade begun mid-fade starts from
    const bool hasTarget = sampleState(l, r.state, r.time, pose);
    float alpha = hasTarget ? 1.0f : 0.0f;
    if (r.fade > 0.0 && r.faded < r.fade) {
      const float w = static_cast<float>(r.faded / r.fade);
      const Pose* from = nullptr;
      if (r.fromState >= 0) {
        if (sampleState(l, r.fromState, r.fromTime, source_)) from = &source_;
      } else if (l < frozen_.size() && frozen_[l].rotations.size() == n) {
        // The size test skips a layer that has no frozen pose for the current set of bones.
        from = &frozen_[l];
      }
      if (from && hasTarget) {
        // The normalised blend: the poses are close, and it is the cost that lets many figures fade at once.
        for (size_t i = 0; i < n; ++i) {
          pose.rotations[i] = math::lerp(from->rotations[i], pose.rotations[i], w);
          pose.positions[i] = math::lerp(from->positions[i], pose.positions[i], w);
        }
      } else if (from) {
        pose = *from;
        // The new state has no motion, so the old pose fades out and uncovers the layers beneath.
        alpha = 1.0f - w;
      } else {
        // With no source pose, the new state fades in over the layers beneath.
        alpha = hasTarget ? w : 0.0f;
      }
    }
    // Stored before the layer's weight is applied. enter reads it to tell whether held_ contains a
    // pose that a new fade can start from.
    heldAlpha_[l] = alpha;
    const float a = alpha * graph_->layers[l].weight;
    if (!(a > 0.0f)) continue;
    const std::vector<char>& mask = masks_[l];
    for (size_t i = 0; i < n; ++i) {
      if (!mask[i]) continue;
      out_.rotations[i] = a >= 1.0f ? pose.rotations[i] : math::lerp(out_.rotations[i], pose.rotations[i], a);
      out_.positions[i] = a >= 1.0f ? pose.positions[i] : math::lerp(out_.positions[i], pose.positions[i], a);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const Bone& b = bones_[i];
    scene::SceneObject* o = b.object.get();
    if (!o) continue;
    // Built from the stored rest rather than the bone's present transform, so poses do not add up
    // from frame to frame. The key's rotation goes on the right, which turns the bone within its
    // own rest orientation.
    if (b.rotates) o->setLocalRotation(b.restRotation * out_.rotations[i]);
    if (b.moves) o->setLocalPosition(b.restPosition + out_.positions[i]);
  }
}

void AnimationController::describe(scene::ClassBuilder<AnimationController>& c) {
  c.field("controller", &AnimationController::controller)
      .field("parameters", &AnimationController::parameters)
      .field("layers", &AnimationController::layers)
      .field("speed", &AnimationController::speed)
      .field("root", &AnimationController::root);
}

}  // namespace hw::animation
