#include "render/look/street_dressing.h"

#include "render/look/materials.h"

#include <cmath>
#include <numbers>

namespace hw::render::look {

namespace {

constexpr float kKerbWidth = 0.3f;      // metres
constexpr float kKerbRise = 0.03f;      // metres above the slab
constexpr float kFromKerb = 0.8f;       // metres from the slab's edge to the furniture line
constexpr float kCrossingClear = 3.2f;  // metres either side of a side's middle kept free
constexpr float kCornerClear = 2.5f;    // metres from a corner kept free (the signal posts)

const math::Vec4 kKerb{0.72f, 0.71f, 0.68f, 1.0f};
const math::Vec4 kPoleColour{0.16f, 0.19f, 0.18f, 1.0f};
const math::Vec4 kLampGlass{1.0f, 0.86f, 0.55f, 1.0f};
const math::Vec4 kBark{0.33f, 0.24f, 0.16f, 1.0f};
const math::Vec4 kLeaves[] = {{0.26f, 0.45f, 0.20f, 1.0f}, {0.33f, 0.50f, 0.22f, 1.0f}, {0.22f, 0.40f, 0.24f, 1.0f}};
const math::Vec4 kWood{0.50f, 0.33f, 0.19f, 1.0f};
const math::Vec4 kIron{0.12f, 0.13f, 0.14f, 1.0f};
const math::Vec4 kBin{0.16f, 0.32f, 0.22f, 1.0f};
const math::Vec4 kSignBlue{0.14f, 0.32f, 0.66f, 1.0f};

math::Mat4 placed(const math::Vec3& at, const math::Vec3& size, float yawRadians = 0.0f) {
  math::Mat4 m = glm::translate(math::Mat4(1.0f), at);
  if (yawRadians != 0.0f) m = glm::rotate(m, yawRadians, math::kUp);
  return glm::scale(m, size);
}

/// Where the pieces go. Street furniture is small: it is marked (look.w = 1) so the renderer
/// can leave it out far away, where it would be a pixel or two.
struct Sink {
  InstanceLists& lists;
  bool small;
};

void put(Sink& out, MeshKind kind, const math::Mat4& m, const math::Vec4& colour, Material material = Material::Plain,
         float a = 0.0f) {
  out.lists[static_cast<size_t>(kind)].push_back({m, colour, {static_cast<float>(material), a, 0.0f, out.small ? 1.0f : 0.0f}});
}

/// A small stable hash of a place, 0 ... 1, so the same block gets the same trees each frame.
float hashOf(float x, float z) {
  const float h = std::sin(x * 12.9898f + z * 78.233f) * 43758.5453f;
  return h - std::floor(h);
}

void lamp(Sink& out, const math::Vec3& foot, const math::Vec3& towardRoad) {
  put(out, MeshKind::Cylinder, placed(foot + math::Vec3(0, 2.3f, 0), {0.14f, 4.6f, 0.14f}), kPoleColour);
  const math::Vec3 armEnd = foot + towardRoad * 0.9f + math::Vec3(0, 4.55f, 0);
  put(out, MeshKind::Box, ShapeBatches::segmentMatrix(foot + math::Vec3(0, 4.55f, 0), armEnd, 0.08f), kPoleColour);
  put(out, MeshKind::Box, placed(armEnd + math::Vec3(0, -0.08f, 0), {0.42f, 0.16f, 0.42f}), kPoleColour);
  put(out, MeshKind::Box, placed(armEnd + math::Vec3(0, -0.19f, 0), {0.34f, 0.06f, 0.34f}), kLampGlass, Material::Glow, 1.0f);
}

void tree(Sink& out, const math::Vec3& foot, float seed) {
  const float height = 2.0f + seed * 1.2f;
  put(out, MeshKind::Cylinder, placed(foot + math::Vec3(0, height * 0.5f, 0), {0.26f, height, 0.26f}), kBark);
  const math::Vec4& leaves = kLeaves[static_cast<int>(seed * 2.99f)];
  const float crown = 2.2f + seed * 0.8f;
  put(out, MeshKind::Blob, placed(foot + math::Vec3(0, height + crown * 0.4f, 0), {crown, crown * 1.1f, crown}), leaves,
      Material::Foliage);
}

void bench(Sink& out, const math::Vec3& foot, float yaw) {
  const math::Mat4 base = glm::rotate(glm::translate(math::Mat4(1.0f), foot), yaw, math::kUp);
  const auto part = [&](const math::Vec3& at, const math::Vec3& size, const math::Vec4& c) {
    put(out, MeshKind::Box, glm::scale(glm::translate(base, at), size), c);
  };
  part({0, 0.45f, 0}, {1.7f, 0.07f, 0.45f}, kWood);
  part({0, 0.78f, 0.22f}, {1.7f, 0.32f, 0.05f}, kWood);
  part({0, 0.22f, 0.05f}, {1.5f, 0.44f, 0.04f}, kIron);  // the legs' frame, one piece seen from the street
}

void bin(Sink& out, const math::Vec3& foot) {
  put(out, MeshKind::Cylinder, placed(foot + math::Vec3(0, 0.45f, 0), {0.5f, 0.9f, 0.5f}), kBin);
}

void sign(Sink& out, const math::Vec3& foot, float yaw) {
  put(out, MeshKind::Cylinder, placed(foot + math::Vec3(0, 1.3f, 0), {0.07f, 2.6f, 0.07f}), kIron);
  put(out, MeshKind::Box, placed(foot + math::Vec3(0, 2.35f, 0), {0.62f, 0.62f, 0.04f}, yaw), kSignBlue, Material::Sign);
}

}  // namespace

void dressSidewalk(const math::Mat4& model, InstanceLists& lists) {
  Sink out{lists, true};
  const math::Vec3 centre(model[3]);
  const float halfX = glm::length(math::Vec3(model[0])) * 0.5f;
  const float halfZ = glm::length(math::Vec3(model[2])) * 0.5f;
  const float top = centre.y + glm::length(math::Vec3(model[1])) * 0.5f;
  if (halfX < 6.0f || halfZ < 6.0f) return;  // a strip, not a block: no room for furniture

  // Kerbs: a lighter, slightly raised stone along each edge; long, so kept at any distance.
  out.small = false;
  for (float s : {-1.0f, 1.0f}) {
    put(out, MeshKind::Box, placed({centre.x, top + kKerbRise * 0.5f - 0.01f, centre.z + s * (halfZ - kKerbWidth * 0.5f)},
                                   {halfX * 2.0f, kKerbRise + 0.02f, kKerbWidth}),
        kKerb);
    put(out, MeshKind::Box, placed({centre.x + s * (halfX - kKerbWidth * 0.5f), top + kKerbRise * 0.5f - 0.01f, centre.z},
                                   {kKerbWidth, kKerbRise + 0.02f, halfZ * 2.0f - 2.0f * kKerbWidth}),
        kKerb);
  }

  out.small = true;
  // Each side: from its middle outwards, a sign and bin beside the crossing, trees, a bench
  // and a lamp towards each corner.
  struct Side {
    math::Vec3 along, out;
    float half;
  };
  const Side sides[] = {{{1, 0, 0}, {0, 0, -1}, halfX}, {{1, 0, 0}, {0, 0, 1}, halfX},
                        {{0, 0, 1}, {-1, 0, 0}, halfZ}, {{0, 0, 1}, {1, 0, 0}, halfZ}};
  for (const Side& side : sides) {
    const float reach = side.half - kCornerClear;
    const math::Vec3 line = math::Vec3(centre.x, top, centre.z) + side.out * ((side.out.x != 0.0f ? halfX : halfZ) - kFromKerb);
    const float yaw = std::atan2(side.out.x, side.out.z);
    for (float dir : {-1.0f, 1.0f}) {
      const auto at = [&](float t) { return line + side.along * (dir * t); };
      if (reach <= kCrossingClear + 1.0f) continue;
      const float span = reach - kCrossingClear;
      const math::Vec3 p = at(kCrossingClear + 0.4f);
      if (dir > 0) sign(out, p, yaw);
      else bin(out, p);
      const float h = hashOf(p.x, p.z);
      tree(out, at(kCrossingClear + span * 0.3f), h);
      bench(out, at(kCrossingClear + span * 0.55f) - side.out * 0.6f, yaw + std::numbers::pi_v<float>);
      tree(out, at(kCrossingClear + span * 0.78f), hashOf(p.z, p.x));
      lamp(out, at(reach - 0.2f), side.out);
    }
  }
}

void dressWorldEdge(const math::Mat4& model, InstanceLists& lists) {
  Sink out{lists, false};
  const math::Vec3 centre(model[3]);
  const float half = 0.5f * std::max(glm::length(math::Vec3(model[0])), glm::length(math::Vec3(model[2])));
  const float bottom = centre.y - glm::length(math::Vec3(model[1])) * 0.5f;
  put(out, MeshKind::Plane, placed({centre.x, bottom - 0.3f, centre.z}, {half * 16.0f, 1.0f, half * 16.0f}),
      {0.20f, 0.33f, 0.40f, 1.0f}, Material::Water);
  // A quay face so the ground's edge reads as a shore, not a sheet over the water.
  for (float s : {-1.0f, 1.0f}) {
    put(out, MeshKind::Box, placed({centre.x, bottom - 0.6f, centre.z + s * half}, {half * 2.0f + 0.6f, 1.6f, 0.6f}),
        {0.52f, 0.50f, 0.46f, 1.0f});
    put(out, MeshKind::Box, placed({centre.x + s * half, bottom - 0.6f, centre.z}, {0.6f, 1.6f, half * 2.0f}),
        {0.52f, 0.50f, 0.46f, 1.0f});
  }
  // Hills on the far shore, and towers of another town between them.
  constexpr int kHills = 28;
  for (int i = 0; i < kHills; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.5f * hashOf(float(i), 3.0f)) / kHills;
    const float r = half * 2.3f + half * 0.6f * hashOf(float(i), 7.0f);
    const float w = half * (0.7f + 0.5f * hashOf(float(i), 11.0f));
    const float h = 40.0f + 70.0f * hashOf(float(i), 13.0f);
    put(out, MeshKind::Blob, placed(centre + math::Vec3(std::sin(a) * r, -h * 0.25f, std::cos(a) * r), {w, h * 1.5f, w}),
        {0.30f, 0.40f, 0.30f, 1.0f}, Material::Far);
  }
  constexpr int kTowers = 40;
  for (int i = 0; i < kTowers; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * (static_cast<float>(i) + hashOf(float(i), 17.0f)) / kTowers;
    const float r = half * 1.8f + half * 0.25f * hashOf(float(i), 19.0f);
    const float h = 20.0f + 60.0f * hashOf(float(i), 23.0f);
    const float w = 12.0f + 14.0f * hashOf(float(i), 29.0f);
    put(out, MeshKind::Box, placed(centre + math::Vec3(std::sin(a) * r, h * 0.5f - 1.0f, std::cos(a) * r), {w, h, w * 0.8f}, a),
        {0.55f, 0.57f, 0.62f, 1.0f}, Material::Far);
  }
}

}  // namespace hw::render::look
