#pragma once
// A whole controller's data: its parameters and layers. Read from content/animations/NAME.json
// ({"parameters": [...], "layers": [...]}) or written inline on the component in a scene file.

#include "platform/animation/animation_data.h"

#include <memory>
#include <string>
#include <vector>

namespace hw::animation {

struct AnimationGraph {
  std::vector<AnimationParameter> parameters;
  std::vector<AnimationLayer> layers;
};

/// Checks what the per-record readers cannot: every condition names a declared parameter and
/// tests it in a way its type allows. Returns the problem, or an empty text when it is sound.
std::string checkGraph(const AnimationGraph& graph);

/// Parses {"parameters": [...], "layers": [...]} (nothing else) and checks it. On failure
/// `error` says what is wrong and where, and the result is null.
std::shared_ptr<const AnimationGraph> parseGraph(const nlohmann::json& j, std::string& error);

}  // namespace hw::animation
