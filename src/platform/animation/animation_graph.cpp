/*
 * Turns a controller's JSON into a shared, read-only graph, or into a text saying what is wrong
 * with it. parseGraph tests the outer shape, lets the field codecs fill both lists, then hands the
 * result to checkGraph for the rules that span records. Parameters are the common ground:
 * transition conditions and blend nodes refer to them by name. The checks stop at the first
 * problem found.
 */
#include "platform/animation/animation_graph.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace hw::animation {

namespace {

// Graph files hold no object references.
class NoReferences : public scene::LoadContext {
 public:
  scene::SceneObject* resolveObject(std::string_view) override { return nullptr; }
  scene::SceneObject* resolveTemplate(std::string_view) override { return nullptr; }
};

// Recurses through the blends nested in each child; a child with an empty blend list ends the
// descent. `where` is passed down unchanged, so a problem deep in the tree is reported under the
// state that holds it.
std::string checkBlend(const BlendNode& node, const std::vector<AnimationParameter>& params, const std::string& where) {
  auto p = std::find_if(params.begin(), params.end(), [&](const auto& x) { return x.name == node.parameter; });
  if (p == params.end()) return where + "blends by '" + node.parameter + "', which is not a declared parameter";
  if (p->type != ParameterType::Float)
    return where + "blends by '" + node.parameter + "', which is not a float parameter";
  for (const BlendChild& c : node.children)
    for (const BlendNode& nested : c.blend) {
      std::string problem = checkBlend(nested, params, where);
      if (!problem.empty()) return problem;
    }
  return {};
}

}  // namespace

std::string checkGraph(const AnimationGraph& graph) {
  const auto& params = graph.parameters;
  // Names must be unique because the lookups below take the first match, so a second 'speed' of
  // another type would never be consulted.
  for (size_t i = 0; i < params.size(); ++i)
    for (size_t k = i + 1; k < params.size(); ++k)
      if (params[i].name == params[k].name) return "parameter '" + params[i].name + "' is declared twice";
  for (const AnimationLayer& layer : graph.layers) {
    for (const AnimationTransition& t : layer.transitions) {
      for (const TransitionCondition& c : t.conditions) {
        auto p = std::find_if(params.begin(), params.end(), [&](const auto& x) { return x.name == c.parameter; });
        const std::string where = "layer '" + layer.name + "': transition " + t.from + " -> " + t.to + ": ";
        if (p == params.end()) return where + "condition on '" + c.parameter + "', which is not a declared parameter";
        // Each kind accepts one parameter type: 'greater' on a bool parameter is refused here, and
        // 'equals' on a float one just below.
        const bool numeric = c.kind == ConditionKind::Greater || c.kind == ConditionKind::Less;
        if (numeric && p->type != ParameterType::Float)
          return where + "'greater'/'less' need a float parameter; '" + c.parameter + "' is not one";
        if (c.kind == ConditionKind::Equals && p->type != ParameterType::Bool)
          return where + "'equals' needs a bool parameter; '" + c.parameter + "' is not one";
        if (c.kind == ConditionKind::TriggerSet && p->type != ParameterType::Trigger)
          return where + "'set' needs a trigger parameter; '" + c.parameter + "' is not one";
      }
    }
    for (const AnimationState& state : layer.states)
      for (const BlendNode& node : state.blend) {
        std::string problem = checkBlend(node, params, "layer '" + layer.name + "': state '" + state.name + "' ");
        if (!problem.empty()) return problem;
      }
    for (const AnimationEvent& e : layer.events) {
      auto s = std::find_if(layer.states.begin(), layer.states.end(), [&](const auto& x) { return x.name == e.state; });
      // An event exactly at the end still passes; against a length of 1.2 s, a time of 1.3 is
      // refused.
      if (s != layer.states.end() && e.time > s->length)
        return "layer '" + layer.name + "': event '" + e.operation + "' at " + std::to_string(e.time) +
               " s is past the end of state '" + e.state + "' (" + std::to_string(s->length) + " s)";
    }
  }
  return {};
}

std::shared_ptr<const AnimationGraph> parseGraph(const nlohmann::json& j, std::string& error) {
  error.clear();
  if (!j.is_object()) {
    error = "expects an object {\"parameters\": [...], \"layers\": [...]}";
    return nullptr;
  }
  for (const auto& [key, value] : j.items())
    if (key != "parameters" && key != "layers" && key != "$comment") {
      error = "unknown key '" + key + "' (expects parameters, layers)";
      return nullptr;
    }
  auto graph = std::make_shared<AnimationGraph>();
  NoReferences ctx;
  try {
    // The key is tested first because operator[] on a const json object must not be given a
    // missing key. An absent list simply stays empty.
    if (j.contains("parameters"))
      scene::FieldCodec<std::vector<AnimationParameter>>::load(graph->parameters, j["parameters"], ctx);
  } catch (const scene::FieldError& e) {
    error = std::string("parameters: ") + e.what();
    return nullptr;
  }
  try {
    if (j.contains("layers")) scene::FieldCodec<std::vector<AnimationLayer>>::load(graph->layers, j["layers"], ctx);
  } catch (const scene::FieldError& e) {
    error = std::string("layers: ") + e.what();
    return nullptr;
  }
  // Runs only once both lists are filled, since the layers are checked against the parameters.
  error = checkGraph(*graph);
  if (!error.empty()) return nullptr;
  return graph;
}

}  // namespace hw::animation
