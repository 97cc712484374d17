/*
 * Turns collected scene geometry into Detour navigation mesh tiles with Recast. buildMesh() checks
 * the settings and the extent, derives the tile grid and id bits, and computes each triangle's
 * ground bounds; then worker threads take tile indices from one atomic counter. Each worker owns a
 * TileBuilder, which runs the Recast stages for a tile and writes the result into that tile's own
 * slot. Tiles without ground stay empty and are dropped at the end, and the first failure stops
 * the whole build. hashInput() digests the same geometry and settings, so a change of input can be
 * noticed.
 */
#include "platform/nav/nav_build.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace hw::nav {

namespace {

// Detour's own limit, DT_VERTS_PER_POLYGON; dtCreateNavMeshData() refuses more.
constexpr int kMaxVertsPerPoly = 6;
constexpr int kMaxTileBits = 14;              // Detour's tile and polygon ids share 22 bits
constexpr double kMaxHeightSpan = 100000.0;   // metres from the lowest to the highest collider

// 64-bit FNV-1a: xor first, then multiply. Only the byte sequence counts, not how it is split over
// calls.
class Fnv {
 public:
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 1099511628211ull;
    }
  }
  template <class T>
  void value(const T& v) {
    // Hashes the raw bytes, so a type with padding would give unstable digests; pass plain
    // numbers.
    bytes(&v, sizeof v);
  }
  uint64_t digest() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

// One deleter for the Recast types used here, so each early return in TileBuilder::build() frees
// what was allocated so far.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, HeightfieldDeleter>;

struct TriangleBounds {
  float minX, minZ, maxX, maxZ;
};

// Builds one tile at a time, reusing its scratch lists, so each thread needs its own. The
// geometry, settings and bounds are held by reference and must outlive it. cfg_ holds what the
// tiles share; build() copies it and sets the tile's bounds.
class TileBuilder {
 public:
  TileBuilder(const NavGeometry& g, const BuildSettings& s, const std::vector<TriangleBounds>& bounds)
      : g_(g), s_(s), bounds_(bounds) {
    cfg_.cs = s.cellSize;
    cfg_.ch = s.cellHeight;
    cfg_.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the agent in cells is never smaller or
    // more able than asked. With 0.2 m cell height, 1.7 m becomes 9 cells and a climb of 0.5 m
    // becomes 2, or 0.4 m.
    cfg_.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg_.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg_.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg_.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg_.maxSimplificationError = s.edgeMaxError;
    // Region sizes are given as the side of a square in cells, and Recast wants its area: 8
    // becomes 64 cells.
    cfg_.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg_.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg_.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg_.tileSize = s.tileSize;
    // Extra cells around the tile let erosion and region building see the neighbouring ground, so
    // that edges of adjoining tiles match. A radius of 2 cells gives a border of 5, and a 64-cell
    // tile is built 74 cells wide.
    cfg_.borderSize = cfg_.walkableRadius + 3;
    cfg_.width = cfg_.tileSize + cfg_.borderSize * 2;
    cfg_.height = cfg_.tileSize + cfg_.borderSize * 2;
    // The distance is given in cells: 6 at a cell size of 0.3 samples each 1.8 m. Zero turns
    // interior height sampling off.
    cfg_.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    cfg_.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  }

  // False with `error` set when Recast fails; true with an empty blob when the tile has no ground.
  bool build(int tx, int ty, TileBlob& out, std::string& error) {
    // False switches off Recast's logging and timers.
    rcContext ctx(false);
    rcConfig cfg = cfg_;
    const float tw = static_cast<float>(cfg.tileSize) * cfg.cs;
    // Tile positions count from the geometry's minimum corner: 64 cells of 0.3 m make 19.2 m, so
    // tile 2 starts 38.4 m along. The border is added afterwards on all four sides.
    cfg.bmin[0] = g_.min.x + static_cast<float>(tx) * tw;
    cfg.bmin[1] = g_.min.y;
    cfg.bmin[2] = g_.min.z + static_cast<float>(ty) * tw;
    cfg.bmax[0] = cfg.bmin[0] + tw;
    cfg.bmax[1] = g_.max.y;
    cfg.bmax[2] = cfg.bmin[2] + tw;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] -= border;
    cfg.bmin[2] -= border;
    cfg.bmax[0] += border;
    cfg.bmax[2] += border;

    tris_.clear();
    areas_.clear();
    for (size_t t = 0; t < bounds_.size(); ++t) {
      const TriangleBounds& b = bounds_[t];
      // Compared with the widened bounds, so a triangle that only reaches the border is kept, and
      // one on a tile seam goes into both tiles.
      if (b.maxX < cfg.bmin[0] || b.minX > cfg.bmax[0] || b.maxZ < cfg.bmin[2] || b.minZ > cfg.bmax[2]) continue;
      tris_.insert(tris_.end(), g_.triangles.begin() + static_cast<long>(t * 3),
                   g_.triangles.begin() + static_cast<long>(t * 3 + 3));
      areas_.push_back(g_.areas[t]);
    }
    if (tris_.empty()) return true;  // every box has triangles too

    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
      return fail(error, "heightfield");
    // Keep the given area only where the surface is flat enough to walk.
    const int nt = static_cast<int>(areas_.size());
    // Must be zeroed each time: rcMarkWalkableTriangles() writes only the triangles that are flat
    // enough. Its result serves as yes or no, so that the areas from the scene survive.
    walkable_.assign(areas_.size(), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g_.vertices.data(), static_cast<int>(g_.vertices.size() / 3),
                            tris_.data(), nt, walkable_.data());
    for (int i = 0; i < nt; ++i)
      if (!walkable_[i]) areas_[i] = RC_NULL_AREA;
    if (!rcRasterizeTriangles(&ctx, g_.vertices.data(), static_cast<int>(g_.vertices.size() / 3), tris_.data(),
                              areas_.data(), nt, *solid, cfg.walkableClimb))
      return fail(error, "rasterise");
    // Triangles alone leave a box as a hollow shell with possible walkable ground inside. Filling
    // it comes before the filters so that they measure clearance against the solid volume.
    fillBoxes(ctx, *solid, cfg);
    // Runs before the ledge filter, whose effect it would otherwise override.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    // Obstacle tops carry an area of their own until here because the low-hanging filter promotes
    // null spans within climb height of walkable ground, which would make a low prop's top
    // walkable. They must turn null before the compact heightfield is built.
    for (int i = 0; i < solid->width * solid->height; ++i)
      for (rcSpan* span = solid->spans[i]; span; span = span->next)
        if (span->area == kObstacleTop) span->area = RC_NULL_AREA;

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
      return fail(error, "compact heightfield");
    // The later stages read only the compact form, so the spans are freed early; several threads
    // may hold a tile each.
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail(error, "erode");
    // Recast skips cells that are already null, so a volume changes the kind of ground left after
    // erosion but cannot create any.
    for (const AreaVolume& v : g_.volumes)
      rcMarkConvexPolyArea(&ctx, v.footprint.data(), static_cast<int>(v.footprint.size() / 3), v.minY, v.maxY, v.area,
                           *chf);
    // rcBuildRegions() grows its regions from this field, so it must exist first.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail(error, "distance field");
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
      return fail(error, "regions");

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
      return fail(error, "contours");
    if (cset->nconts == 0) return true;
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail(error, "polygons");
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
      return fail(error, "detail mesh");
    if (pmesh->npolys == 0) return true;
    // Polygons index vertices with 16 bits, and 0xffff is Recast's mark for no index.
    if (pmesh->nverts >= 0xffff) return fail(error, "too many vertices in a tile; lower tileSize");

    for (int i = 0; i < pmesh->npolys; ++i) {
      const auto area = areaOfId(pmesh->areas[i]);
      // Flags use the same bits as an area mask, so a query filter can take such a mask as its
      // include flags: Crossing has index 1 and gets flag 2. A polygon with flag 0 fails Detour's
      // default filter whatever the mask.
      pmesh->flags[i] = area ? static_cast<unsigned short>(areaBit(*area)) : 0;
    }

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in metres, unlike their namesakes in cfg, which are in cells.
    p.walkableHeight = s_.agentHeight;
    p.walkableRadius = s_.agentRadius;
    p.walkableClimb = s_.agentMaxClimb;
    p.tileX = tx;
    p.tileY = ty;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return fail(error, "tile data");
    out.x = tx;
    out.y = ty;
    out.data.assign(data, data + size);
    // Detour allocated the buffer, so it goes back through Detour's own free.
    dtFree(data);
    return true;
  }

 private:
  // Each cell whose centre lies under a box gets a span from where a vertical line enters the
  // box to where it leaves; the span takes the box's area when its top is flat enough to walk.
  void fillBoxes(rcContext& ctx, rcHeightfield& hf, const rcConfig& cfg) {
    const float cosSlope = std::cos(cfg.walkableSlopeAngle / 180.0f * 3.14159265f);
    for (const SolidBox& box : g_.boxes) {
      const math::Mat4 toLocal = glm::inverse(box.toWorld);
      // The inverse transpose keeps the normal right under uneven scale, and the absolute value
      // treats an upside-down box alike. With a 45 degree limit the cosine is 0.71, so a box
      // tilted by 30 degrees (0.87) keeps its area.
      const math::Vec3 up = glm::normalize(glm::transpose(glm::inverse(glm::mat3(box.toWorld))) * math::kUp);
      const unsigned char area = std::abs(up.y) >= cosSlope ? box.area : RC_NULL_AREA;
      math::Vec3 lo(1e30f), hi(-1e30f);
      for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the signs: i = 5 is the corner (0.5, -0.5, 0.5).
        const math::Vec3 c(box.toWorld *
                           math::Vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1));
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
      }
      // Clamped as floats: a cast of a cell index beyond an int's range is undefined.
      auto cell = [](float at, float from, float size, int cells) {
        return static_cast<int>(std::clamp(std::floor((at - from) / size), -1.0f, static_cast<float>(cells)));
      };
      // A box wholly left of the grid gets x1 = -1, and one wholly right gets x0 = width, so the
      // loops below run zero times.
      const int x0 = std::max(0, cell(lo.x, hf.bmin[0], hf.cs, hf.width));
      const int x1 = std::min(hf.width - 1, cell(hi.x, hf.bmin[0], hf.cs, hf.width));
      const int z0 = std::max(0, cell(lo.z, hf.bmin[2], hf.cs, hf.height));
      const int z1 = std::min(hf.height - 1, cell(hi.z, hf.bmin[2], hf.cs, hf.height));
      // Left unnormalised on purpose of the maths: with the origin at world height 0, the
      // parameter t along this direction is the world height in metres.
      const math::Vec3 dir(toLocal * math::Vec4(0, 1, 0, 0));
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          const math::Vec3 origin(toLocal * math::Vec4(hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs, 0.0f,
                                                       hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs, 1));
          float t0 = -1e30f, t1 = 1e30f;
          bool hit = true;
          for (int k = 0; k < 3 && hit; ++k) {
            // The line runs parallel to this pair of faces, so it lies between them at every
            // height or at none, and dividing would blow up.
            if (std::abs(dir[k]) < 1e-9f) {
              hit = std::abs(origin[k]) <= 0.5f;
              continue;
            }
            float a = (-0.5f - origin[k]) / dir[k], b = (0.5f - origin[k]) / dir[k];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            // Strict, so a line that merely touches an edge adds no span.
            hit = t0 < t1;
          }
          if (!hit) continue;
          const float bottom = (t0 - hf.bmin[1]) / hf.ch, top = (t1 - hf.bmin[1]) / hf.ch;
          if (top < 0.0f || bottom > static_cast<float>(RC_SPAN_MAX_HEIGHT)) continue;
          // Clamped before the cast to stay in the span's range, with smax at least one cell above
          // smin so that a thin box still blocks. At 0.2 m cell height, a box from 0.05 to 0.13 m
          // above the floor covers cells 0 to 1.
          const auto smin =
              static_cast<unsigned short>(std::clamp(std::floor(bottom), 0.0f, float(RC_SPAN_MAX_HEIGHT - 1)));
          const auto smax = static_cast<unsigned short>(
              std::clamp(std::ceil(top), static_cast<float>(smin) + 1.0f, float(RC_SPAN_MAX_HEIGHT)));
          rcAddSpan(&ctx, hf, x, z, smin, smax, area, cfg.walkableClimb);
        }
    }
  }

  static bool fail(std::string& error, const char* step) {
    error = std::string("Recast failed at: ") + step;
    return false;
  }
  const NavGeometry& g_;
  const BuildSettings& s_;
  const std::vector<TriangleBounds>& bounds_;
  rcConfig cfg_{};
  std::vector<int> tris_;
  std::vector<unsigned char> areas_, walkable_;
};

int nextPow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Rounds down, and needs v of at least 1; for the powers of two from nextPow2() it is exact.
int ilog2(int v) {
  int r = 0;
  while ((1 << (r + 1)) <= v) ++r;
  return r;
}

}  // namespace

uint64_t hashInput(const NavGeometry& g, const BuildSettings& s) {
  Fnv h;
  constexpr uint32_t kFormat = 1;  // bump when the build changes what it makes from the same input
  h.value(kFormat);
  h.bytes(g.vertices.data(), g.vertices.size() * sizeof(float));
  h.bytes(g.triangles.data(), g.triangles.size() * sizeof(int));
  h.bytes(g.areas.data(), g.areas.size());
  for (const SolidBox& b : g.boxes) {
    h.bytes(&b.toWorld, sizeof b.toWorld);
    h.value(b.area);
  }
  for (const AreaVolume& v : g.volumes) {
    h.bytes(v.footprint.data(), v.footprint.size() * sizeof(float));
    h.value(v.minY);
    h.value(v.maxY);
    h.value(v.area);
  }
  // A new setting that affects the mesh must be added here, or changing it leaves the hash the
  // same. threads is left out because it only decides how the tiles are shared out.
  for (float f :
       {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope, s.regionMinSize,
        s.regionMergeSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance, s.detailSampleMaxError})
    h.value(f);
  h.value(s.tileSize);
  return h.digest();
}

std::optional<BuiltMesh> buildMesh(const NavGeometry& g, const BuildSettings& s, std::string* error) {
  auto failWith = [&](std::string why) -> std::optional<BuiltMesh> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // The float checks are written as negated ranges so that NaN fails them too.
  if (!(s.cellSize >= 0.05f && s.cellSize <= 5.0f) || !(s.cellHeight >= 0.02f && s.cellHeight <= 5.0f) ||
      s.tileSize < 16 || s.tileSize > 1024 || !(s.agentHeight > 0.0f) || !(s.agentRadius >= 0.0f) ||
      !(s.agentMaxClimb >= 0.0f) || !(s.agentMaxSlope > 0.0f && s.agentMaxSlope < 90.0f))
    return failWith(
        "navigation build settings out of range (cellSize 0.05 - 5, cellHeight 0.02 - 5, tileSize 16 - "
        "1024, agent height > 0, slope 0 - 90)");
  if (!g.walkable()) return failWith("no walkable ground: mark the ground's colliders with a NavArea");

  if (!std::all_of(g.vertices.begin(), g.vertices.end(), [](float v) { return std::isfinite(v); }))
    return failWith("the scene is too large for the navigation tile size: a collider has a corner that is not finite");

  BuiltMesh mesh;
  const float tw = static_cast<float>(s.tileSize) * s.cellSize;
  // Counted in doubles before any int sees them: far geometry would overflow the tile count.
  const double spanX = static_cast<double>(g.max.x) - g.min.x;
  const double spanY = static_cast<double>(g.max.y) - g.min.y;
  const double spanZ = static_cast<double>(g.max.z) - g.min.z;
  // At least one tile even for a zero span; 100 m over 19.2 m tiles gives 6.
  const double tilesAlongX = std::max(1.0, std::ceil(spanX / tw));
  const double tilesAlongZ = std::max(1.0, std::ceil(spanZ / tw));
  // The spans are tested on their own because std::max(1.0, NaN) gives 1 and would hide a bad one.
  // Passing also bounds both counts, which makes the int casts below well defined.
  if (!std::isfinite(spanX) || !std::isfinite(spanZ) || !(spanY >= 0.0 && spanY <= kMaxHeightSpan) ||
      tilesAlongX * tilesAlongZ > static_cast<double>(1 << kMaxTileBits)) {
    char why[256];
    std::snprintf(why, sizeof why,
                  "the scene is too large for the navigation tile size: its static colliders span %g x %g x %g m; "
                  "%d tiles of %g m and %g m of height fit",
                  spanX, spanY, spanZ, 1 << kMaxTileBits, static_cast<double>(tw), kMaxHeightSpan);
    return failWith(why);
  }
  const int tilesX = static_cast<int>(tilesAlongX);
  const int tilesY = static_cast<int>(tilesAlongZ);
  // A grid of 6 by 5 is 30 tiles, rounded up to 32: 5 bits for the tile and 17 left for its
  // polygons.
  const int tileBits = std::min(ilog2(nextPow2(tilesX * tilesY)), kMaxTileBits);
  const int polyBits = 22 - tileBits;
  // Must be the corner from which TileBuilder::build() counts its tiles.
  mesh.origin[0] = g.min.x;
  mesh.origin[1] = g.min.y;
  mesh.origin[2] = g.min.z;
  mesh.tileWidth = tw;
  mesh.maxTiles = 1 << tileBits;
  mesh.maxPolys = 1 << polyBits;

  std::vector<TriangleBounds> bounds(g.triangleCount());
  for (size_t t = 0; t < bounds.size(); ++t) {
    TriangleBounds b{1e30f, 1e30f, -1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* v = &g.vertices[static_cast<size_t>(g.triangles[t * 3 + k]) * 3];
      b.minX = std::min(b.minX, v[0]);
      b.maxX = std::max(b.maxX, v[0]);
      b.minZ = std::min(b.minZ, v[2]);
      b.maxZ = std::max(b.maxZ, v[2]);
    }
    bounds[t] = b;
  }

  const int total = tilesX * tilesY;
  // Sized before the threads start and not resized while they run; each index is handed out once,
  // so the slots need no lock.
  std::vector<TileBlob> blobs(static_cast<size_t>(total));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  std::string firstError;
  auto work = [&] {
    TileBuilder builder(g, s, bounds);
    std::string why;
    for (int i = next++; i < total && !failed; i = next++) {
      // Row by row: with 6 tiles along X, index 8 is tile (2, 1).
      if (!builder.build(i % tilesX, i / tilesX, blobs[static_cast<size_t>(i)], why)) {
        std::lock_guard lock(errorLock);
        // Only the first failure keeps its text. Other workers finish their current tile and take
        // no more.
        if (!failed.exchange(true)) firstError = why;
      }
    }
  };
  const int threads = std::clamp(s.threads, 1, 16);
  std::vector<std::thread> pool;
  // The calling thread works too, so the pool holds one fewer, and never more workers than tiles.
  for (int t = 1; t < std::min(threads, total); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (failed) return failWith(firstError);

  // Collected by index, so the tile order does not depend on thread timing.
  for (TileBlob& b : blobs)
    if (!b.data.empty()) mesh.tiles.push_back(std::move(b));
  if (mesh.tiles.empty()) return failWith("the walkable ground gave no polygons (too small or too steep)");
  return mesh;
}

}  // namespace hw::nav
