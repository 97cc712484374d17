#pragma once
// Street furniture and the world's edge, made from the scene's own pieces: every sidewalk
// block gets kerbs, lamps, trees, benches, bins and a sign along its edges (clear of the
// crossings at the middle of each side and the traffic-light posts at the corners), and the
// ground gets water and a ring of hills and far towers past its edge. Visual only: nothing
// here collides or is seen by the game's rules.

#include "platform/math/math.h"
#include "render/shape_batches.h"

#include <array>
#include <vector>

namespace hw::render::look {

using InstanceLists = std::array<std::vector<ShapeInstance>, kMeshKindCount>;

/// Furniture for a sidewalk slab drawn by the unit box `model` (axis-aligned, unrotated).
void dressSidewalk(const math::Mat4& model, InstanceLists& out);

/// Water, hills and a far skyline round the ground slab drawn by the unit box `model`.
void dressWorldEdge(const math::Mat4& model, InstanceLists& out);

}  // namespace hw::render::look
