/*
 * Turns a scene's colliders into the flat world-space arrays, solid boxes and repaint volumes from
 * which the mesh is built. collectGeometry walks the object tree, finds each collider's area and
 * hands it to addBox or addMesh; boxes also pass through addMesh, so the triangles and bounds grow
 * in one place. Each triangle gets one entry in areas, and the two lists must stay in step.
 * Objects are visited in scene order, so an unchanged scene gives the same arrays again.
 */
#include "platform/nav/nav_geometry.h"

#include "platform/log/log.h"
#include "platform/nav/nav_area.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/mesh_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace hw::nav {

namespace {

// The point gets w = 1 so that translation applies; the result's w is dropped, which suits
// transforms without perspective.
math::Vec3 toWorld(const math::Mat4& m, const math::Vec3& p) { return math::Vec3(m * math::Vec4(p, 1.0f)); }

// Area named by the nearest collider-marking NavArea at or above the object.
AreaId areaOf(const scene::SceneObject& object) {
  for (const scene::SceneObject* o = &object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      auto* mark = dynamic_cast<const NavArea*>(c.get());
      // The first mark that passes this test decides, the object's own before its parents'. An
      // unknown name decides too, so a child with a misspelt area does not inherit its parent's
      // sidewalk.
      if (!mark || mark->isVolume() || !mark->enabled()) continue;
      if (mark->area == "obstacle") return kObstacleTop;
      if (auto a = areaFromName(mark->area)) return areaId(*a);
      log::warn(
          "navigation: object '{}': NavArea area '{}' is not sidewalk, crossing, road or obstacle; "
          "treated as an obstacle",
          o->path(), mark->area);
      return kObstacleTop;
    }
  }
  // A collider without a mark still takes part, as something in the way and not as ground.
  return kObstacleTop;
}

bool finitePoint(const math::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

AreaId areaId(Area area) {
  switch (area) {
    case Area::Road: return 1;
    case Area::Crossing: return 2;
    case Area::Sidewalk: return 3;
  }
  return kObstacle;
}

// Searches areaId backwards, so the numbers are written in one place only. kObstacle and
// kObstacleTop match no area.
std::optional<Area> areaOfId(AreaId id) {
  for (Area a : {Area::Sidewalk, Area::Crossing, Area::Road})
    if (areaId(a) == id) return a;
  return std::nullopt;
}

// Volumes do not count: they only repaint ground that some triangle must provide.
bool NavGeometry::walkable() const {
  return std::any_of(areas.begin(), areas.end(), [](AreaId a) { return areaOfId(a).has_value(); });
}

void NavGeometry::addBox(const math::Mat4& world, const math::Vec3& center, const math::Vec3& size, AreaId area) {
  // A negative size describes the same box as a positive one.
  const math::Vec3 h = glm::abs(size) * 0.5f;
  std::array<math::Vec3, 8> corners;
  // Bit 0 of the index picks the side in x, bit 1 in y and bit 2 in z: corner 5 (binary 101) is
  // +x, -y, +z. The face table below relies on this numbering.
  for (int i = 0; i < 8; ++i)
    corners[i] = toWorld(world, center + math::Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  // Quads by corner index; each is split in two and wound so that its normal points outward,
  // whatever the handedness of the object's transform.
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  const math::Vec3 mid = toWorld(world, center);
  std::vector<math::Vec3> tris;
  for (const auto& f : kFaces) {
    for (const auto& t : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
      math::Vec3 a = corners[t[0]], b = corners[t[1]], c = corners[t[2]];
      const math::Vec3 n = glm::cross(b - a, c - a);
      // The box is convex, so an outward normal points the same way as the line from its middle to
      // the triangle. A mirrored transform makes the product negative, and swapping two corners
      // turns the winding round.
      if (glm::dot(n, (a + b + c) / 3.0f - mid) < 0.0f) std::swap(b, c);
      tris.insert(tris.end(), {a, b, c});
    }
  }
  // The 12 triangles share no vertices, so the indices simply count from 0 to 35. The points are
  // already in world space, hence the identity matrix.
  std::vector<int> idx(tris.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
  addMesh(math::Mat4(1.0f), tris, idx, area);
  // Scales first and moves second: with centre 1 and size 4 the unit box's 0.5 lands at 0.5 * 4 +
  // 1 = 3 before the world transform.
  boxes.push_back({glm::scale(glm::translate(world, center), size), area});
}

void NavGeometry::addMesh(const math::Mat4& world, const std::vector<math::Vec3>& verts, const std::vector<int>& tris,
                          AreaId area) {
  // Three floats make a vertex, so 30 floats already stored give base 10, and the mesh's local
  // index 2 becomes 12.
  const int base = static_cast<int>(vertices.size() / 3);
  for (const math::Vec3& v : verts) {
    const math::Vec3 w = toWorld(world, v);
    // The first vertex sets the bounds; otherwise their default of zero would pull the world
    // origin into them. It has to be tested before the insert below.
    if (vertices.empty()) min = max = w;
    min = glm::min(min, w);
    max = glm::max(max, w);
    vertices.insert(vertices.end(), {w.x, w.y, w.z});
  }
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    triangles.insert(triangles.end(), {base + tris[t], base + tris[t + 1], base + tris[t + 2]});
    areas.push_back(area);
  }
}

NavGeometry collectGeometry(const scene::SceneRuntime& runtime) {
  NavGeometry g;
  // Pushed in reverse, here and for the children, so that objects are popped in scene order.
  std::vector<const scene::SceneObject*> stack(runtime.roots().rbegin(), runtime.roots().rend());
  while (!stack.empty()) {
    const scene::SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    // Children are pushed before this object's matrix is tested: a bad matrix leaves out this
    // object, and each child is judged by its own.
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);

    const bool isStatic = o->componentInParent<physics::PhysicsBody>() == nullptr;
    const math::Mat4 world = o->worldMatrix();
    // Recast casts coordinates to cell indices; a non-finite one is undefined there.
    bool worldFinite = true;
    for (int col = 0; col < 4; ++col) worldFinite = worldFinite && finitePoint(math::Vec3(world[col])) && std::isfinite(world[col].w);
    if (!worldFinite) {
      if (!o->components().empty())
        log::warn("navigation: object '{}': its place in the world is not finite; left out", o->path());
      continue;
    }
    for (const auto& c : o->components()) {
      if (!c->enabled()) continue;
      if (auto* mark = dynamic_cast<const NavArea*>(c.get()); mark && mark->isVolume()) {
        const auto area = areaFromName(mark->area);
        if (!area) {
          log::warn("navigation: object '{}': NavArea volume area '{}' is not sidewalk, crossing or road; ignored",
                    o->path(), mark->area);
          continue;
        }
        AreaVolume v;
        v.area = areaId(*area);
        // The range starts inside out, so the first height replaces both ends.
        v.minY = std::numeric_limits<float>::max();
        v.maxY = std::numeric_limits<float>::lowest();
        const math::Vec3 h = mark->size * 0.5f;
        // The corners go round the outline in turn, as a convex footprint needs; a crosswise order
        // would describe a bow tie.
        for (const math::Vec3 corner :
             {math::Vec3(-h.x, 0, -h.z), math::Vec3(-h.x, 0, h.z), math::Vec3(h.x, 0, h.z), math::Vec3(h.x, 0, -h.z)}) {
          const math::Vec3 w = toWorld(world, mark->center + corner);
          v.footprint.insert(v.footprint.end(), {w.x, w.y, w.z});
        }
        // Both heights go through min and max because a transform that turns the volume upside
        // down swaps them.
        for (const float dy : {-h.y, h.y}) {
          const float y = toWorld(world, mark->center + math::Vec3(0, dy, 0)).y;
          v.minY = std::min(v.minY, y);
          v.maxY = std::max(v.maxY, y);
        }
        g.volumes.push_back(std::move(v));
        continue;
      }
      // Volumes were dealt with above, so a PhysicsBody keeps only colliders out of the mesh.
      if (!isStatic) continue;
      auto* shape = dynamic_cast<const physics::CollisionShape*>(c.get());
      if (!shape || shape->isTrigger) continue;
      if (auto* box = dynamic_cast<const physics::BoxShape*>(shape)) {
        if (!finitePoint(box->size) || !finitePoint(box->center)) continue;
        g.addBox(world, box->center, box->size, areaOf(*o));
      } else if (auto* mesh = dynamic_cast<const physics::MeshShape*>(shape)) {
        const int n = static_cast<int>(mesh->vertices.size());
        // addMesh adds its base to each index unchecked, so an index past this mesh would pick up
        // the vertices of another.
        const bool inRange =
            std::all_of(mesh->triangles.begin(), mesh->triangles.end(), [n](int i) { return i >= 0 && i < n; });
        if (!inRange || mesh->triangles.size() % 3 != 0) {
          log::warn("navigation: object '{}': MeshShape has a triangle index out of range; left out", o->path());
          continue;
        }
        if (!finitePoint(mesh->center) ||
            !std::all_of(mesh->vertices.begin(), mesh->vertices.end(), [](const math::Vec3& v) { return finitePoint(v); })) {
          log::warn("navigation: object '{}': MeshShape has a vertex that is not finite; left out", o->path());
          continue;
        }
        // The shape's centre is applied in the object's own space, before the object's transform.
        g.addMesh(glm::translate(world, mesh->center), mesh->vertices, mesh->triangles, areaOf(*o));
      }
    }
  }
  return g;
}

}  // namespace hw::nav
