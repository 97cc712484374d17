/*
 * Loads or builds the mesh of a scene and moves the registered agents over it each frame at three
 * levels of cost. Level 0 is a crowd updated each frame, level 1 a crowd updated every few frames
 * with the time saved up, and level 2 has no crowd: each agent follows its own list of corners.
 * beginFrame picks the level by distance to the camera, takes in objects moved from outside, runs
 * the levels and writes positions back through afterUpdate and walkAlone. placedAt_ holds the
 * position last accounted for, which is how an outside move is told from the service's own. Query
 * and crowds point into the mesh and must go before it.
 */
#include "platform/nav/nav_mesh_service.h"

#include "platform/log/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_body.h"
#include "platform/scene/scene_runtime.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace hw::nav {

namespace {

constexpr int kQueryNodes = 4096;
// Caps both the polygons of a route and the corners drawn from it.
constexpr int kMaxPath = 1024;
// The crowd is also initialised with this radius, so joinCrowd must clamp to the same value.
constexpr float kMaxAgentRadius = 1.0f;                  // metres; wider agents are clamped to it
constexpr float kTargetExtents[3] = {2.0f, 4.0f, 2.0f};  // metres searched around a destination
constexpr float kRejoinDistance = 2.0f;  // metres an object may jump before its agent re-enters the crowd
constexpr int kFirstCapacity = 64;
constexpr int kWalkerPlanIterations = 256;  // search steps of one far walker's plan

// Objects from Detour's allocators have to go back through its own free functions, so these serve
// as the deleters of the unique_ptrs.
void freeMesh(dtNavMesh* m) { dtFreeNavMesh(m); }
void freeQuery(dtNavMeshQuery* q) { dtFreeNavMeshQuery(q); }
void freeCrowd(dtCrowd* c) { dtFreeCrowd(c); }

// Detour takes points as three floats in a row; this relies on x, y and z lying next to each
// other.
const float* ptr(const math::Vec3& v) { return &v.x; }
math::Vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

// A polygon passes when its flags share at least one bit with the mask, so a mask of 0 matches
// nothing. Unknown bits are cut off before the value is narrowed to 16 bits.
dtQueryFilter filterOf(uint32_t mask) {
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(mask & kAllAreas));
  f.setExcludeFlags(0);
  return f;
}

Area areaOf(unsigned char id) { return areaOfId(id).value_or(Area::Road); }

// Detour's own nearest-polygon rule (a polygon under or over the point within climbing height
// counts as at distance 0), measured from a point that need not be the search box's centre.
class NearestPolyQuery : public dtPolyQuery {
 public:
  NearestPolyQuery(const dtNavMeshQuery& query, const math::Vec3& from) : query_(query), from_(from) {}

  // Detour hands over the candidates in batches, so the best one is kept in members from call to
  // call. One object therefore serves one search.
  void process(const dtMeshTile* tile, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      math::Vec3 closest(0.0f);
      bool over = false;
      query_.closestPointOnPoly(refs[i], ptr(from_), &closest.x, &over);
      const math::Vec3 diff = from_ - closest;
      float d = 0.0f;
      if (over) {
        // With a climb of 0.35, a point 0.2 above the polygon scores 0 and one 1.0 above scores
        // 0.65 squared, about 0.42. Both branches give squared distances, so they can be compared.
        d = std::abs(diff.y) - tile->header->walkableClimb;
        d = d > 0.0f ? d * d : 0.0f;
      } else {
        d = glm::dot(diff, diff);
      }
      if (d < best_) {
        best_ = d;
        ref = refs[i];
        at = closest;
      }
    }
  }

  // Stays 0, which is no polygon in Detour, when nothing was found.
  dtPolyRef ref = 0;
  math::Vec3 at{0.0f};

 private:
  const dtNavMeshQuery& query_;
  math::Vec3 from_;
  float best_ = std::numeric_limits<float>::max();
};

}  // namespace

// One DetourCrowd and the agents in its slots; grows when full.
class Crowd {
 public:
  explicit Crowd(dtNavMesh* mesh) : mesh_(mesh), crowd_(nullptr, freeCrowd) { create(kFirstCapacity); }

  dtCrowd& raw() { return *crowd_; }
  const dtCrowd& raw() const { return *crowd_; }
  dtCrowdAgent* agent(int slot) { return crowd_->getEditableAgent(slot); }
  const dtCrowdAgent* agent(int slot) const { return crowd_->getAgent(slot); }
  size_t size() const { return count_; }
  const std::vector<NavAgent*>& members() const { return members_; }

  // One filter slot for each distinct mask, shared by the agents that have it. The position in
  // masks_ is the slot number, and create copies the filters over by it.
  int filterFor(uint32_t mask) {
    mask &= kAllAreas;
    for (size_t i = 0; i < masks_.size(); ++i)
      if (masks_[i] == mask) return static_cast<int>(i);
    if (masks_.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) return 0;
    masks_.push_back(mask);
    *crowd_->getEditableFilter(static_cast<int>(masks_.size() - 1)) = filterOf(mask);
    return static_cast<int>(masks_.size() - 1);
  }

  // A full crowd is replaced by one of twice the size, 64 and then 128. That gives the agents
  // already inside new slots and frees the old crowd, so a dtCrowdAgent pointer fetched earlier
  // must not be used after this call.
  int add(NavAgent& who, const float* pos, const dtCrowdAgentParams& params) {
    int slot = crowd_->addAgent(pos, &params);
    if (slot < 0) {
      create(capacity_ * 2);
      slot = crowd_->addAgent(pos, &params);
      if (slot < 0) return -1;
    }
    // members_ is indexed by slot, so it grows to the highest slot handed out.
    if (static_cast<size_t>(slot) >= members_.size()) members_.resize(static_cast<size_t>(slot) + 1, nullptr);
    members_[static_cast<size_t>(slot)] = &who;
    ++count_;
    return slot;
  }

  // The other agents keep their slots; the gap stays as a null entry, which loops over members()
  // have to skip.
  void remove(int slot) {
    crowd_->removeAgent(slot);
    members_[static_cast<size_t>(slot)] = nullptr;
    --count_;
  }

 private:
  // A new crowd of `capacity`, with every agent of the old one moved over at its place and
  // with its target; the agents learn their new slots.
  void create(int capacity) {
    // The new crowd is filled completely before it replaces the old one, which is the source of
    // positions, parameters and targets until then. On the first call, from the constructor, there
    // is no old one to copy.
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> next(dtAllocCrowd(), freeCrowd);
    next->init(capacity, kMaxAgentRadius, mesh_);
    // Starts from Detour's own values and changes four of them. Set 0 is the one joinCrowd selects
    // with obstacleAvoidanceType.
    dtObstacleAvoidanceParams avoid = *next->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    next->setObstacleAvoidanceParams(0, &avoid);
    // Filters go in before the agents, because addAgent already searches for a polygon with the
    // agent's filter.
    for (size_t i = 0; i < masks_.size(); ++i) *next->getEditableFilter(static_cast<int>(i)) = filterOf(masks_[i]);
    std::vector<NavAgent*> moved(members_.size(), nullptr);
    if (crowd_) {
      for (size_t i = 0; i < members_.size(); ++i) {
        NavAgent* who = members_[i];
        if (!who) continue;
        const dtCrowdAgent* old = crowd_->getAgent(static_cast<int>(i));
        const int slot = next->addAgent(old->npos, &old->params);
        // An agent added to a crowd starts without a target, so a live request is made again; in
        // the two excluded states there is none to carry over.
        if (old->targetState != DT_CROWDAGENT_TARGET_NONE && old->targetState != DT_CROWDAGENT_TARGET_FAILED)
          next->requestMoveTarget(slot, old->targetRef, old->targetPos);
        if (static_cast<size_t>(slot) >= moved.size()) moved.resize(static_cast<size_t>(slot) + 1, nullptr);
        moved[static_cast<size_t>(slot)] = who;
        who->slot_ = slot;
      }
    }
    // Frees the old crowd, and with it everything the loop above read from.
    crowd_ = std::move(next);
    members_ = std::move(moved);
    capacity_ = capacity;
  }

  dtNavMesh* mesh_;
  std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd_;
  int capacity_ = 0;
  size_t count_ = 0;
  std::vector<NavAgent*> members_;  // by slot; nullptr for a free one
  std::vector<uint32_t> masks_;     // area mask of each filter slot
};

// build tries the folders in this order, so a mesh in the content folder wins over one next to the
// executable. If the link cannot be read, that second folder is simply left out.
std::vector<std::filesystem::path> defaultBakedDirs(const std::filesystem::path& contentDir) {
  std::vector<std::filesystem::path> dirs;
  if (!contentDir.empty()) dirs.push_back(contentDir / "nav");
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) dirs.push_back(exe.parent_path() / "nav");
  return dirs;
}

NavMeshService::NavMeshService(std::filesystem::path cacheDir)
    : cacheDir_(std::move(cacheDir)), mesh_(nullptr, freeMesh), query_(nullptr, freeQuery) {}

NavMeshService::~NavMeshService() {
  // The runtime frees its objects first; their agents detached as they went.
  agents_.clear();
  // With the list emptied above, this touches no agent and only releases crowds, query and mesh.
  clear();
}

// Agents leave their crowds but stay in agents_, so the next build can place them again. Crowds
// and query are dropped before the mesh they point into, and picks_ goes too because it holds
// polygon references of this mesh.
void NavMeshService::clear() {
  for (NavAgent* a : agents_) leaveCrowd(*a);
  crowds_[0].reset();
  crowds_[1].reset();
  walkers_ = 0;
  picks_.clear();
  query_.reset();
  mesh_.reset();
  source_ = Source::None;
  cachePath_.clear();
  farTime_ = 0.0f;
}

// Works on local objects and moves them into the members only at the end, so a failure leaves the
// service as it was and build can try the next source.
bool NavMeshService::install(const BuiltMesh& built, std::string& why) {
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), freeMesh);
  dtNavMeshParams p{};
  dtVcopy(p.orig, built.origin);
  p.tileWidth = built.tileWidth;
  p.tileHeight = built.tileWidth;
  p.maxTiles = built.maxTiles;
  p.maxPolys = built.maxPolys;
  if (!mesh || dtStatusFailed(mesh->init(&p))) {
    why = "the mesh parameters are refused";
    return false;
  }
  for (const TileBlob& t : built.tiles) {
    // DT_TILE_FREE_DATA makes the mesh free this memory with dtFree, so it must come from dtAlloc.
    // Copying also leaves the bytes in `built` untouched, and build saves those after installing.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
    std::copy(t.data.begin(), t.data.end(), data);
    const dtStatus st = mesh->addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr);
    const auto* header = reinterpret_cast<const dtMeshHeader*>(t.data.data());
    if (dtStatusFailed(st) || header->x != t.x || header->y != t.y) {
      // Only a refused tile is still ours to free. When addTile succeeded and just the place
      // differs, the mesh owns the data and frees it when it goes out of scope.
      if (dtStatusFailed(st)) dtFree(data);
      why = "a tile is refused";
      return false;
    }
  }
  std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(), freeQuery);
  // The query keeps the raw mesh pointer, which stays valid when the unique_ptr is moved into
  // mesh_ below.
  if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
    why = "the query cannot start";
    return false;
  }
  // The bounds start inside out and stay so for a mesh without tiles; nearestPoint then finds an
  // empty search box and returns at once.
  meshMin_ = math::Vec3(std::numeric_limits<float>::max());
  meshMax_ = math::Vec3(-std::numeric_limits<float>::max());
  for (int i = 0; i < mesh->getMaxTiles(); ++i) {
    // The cast picks the const overload of getTile, the one dtNavMesh makes public.
    const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(i);
    if (!tile || !tile->header) continue;
    meshMin_ = glm::min(meshMin_, vec(tile->header->bmin));
    meshMax_ = glm::max(meshMax_, vec(tile->header->bmax));
  }
  mesh_ = std::move(mesh);
  query_ = std::move(query);
  return true;
}

bool NavMeshService::build(scene::SceneRuntime& runtime) { return build(runtime, false); }

// Tries the baked folders, then the cache, then a fresh build, and each candidate has to pass
// install. False leaves the service without a mesh and the agents outside the crowds. With
// quietWhenEmpty a scene without walkable ground gives no warning.
bool NavMeshService::build(scene::SceneRuntime& runtime, bool quietWhenEmpty) {
  clear();
  const auto began = std::chrono::steady_clock::now();
  const NavGeometry geometry = collectGeometry(runtime);
  if (!geometry.walkable()) {
    if (quietWhenEmpty) return false;
    log::warn("navigation: scene '{}' has no walkable ground (no static collider under a NavArea); no mesh",
              runtime.sceneName());
    return false;
  }
  // The digest names the file in each folder, so changed geometry or settings lead to another name
  // and an outdated file is not picked up.
  const uint64_t digest = hashInput(geometry, settings);
  const std::filesystem::path file = cacheDir_.empty() ? std::filesystem::path() : cacheFile(cacheDir_, digest);

  std::string why;
  std::error_code ec;
  const std::vector<std::filesystem::path> baked = bakedDirs_ ? *bakedDirs_ : defaultBakedDirs(runtime.contentDir());
  for (const std::filesystem::path& dir : baked) {
    const std::filesystem::path bakedFile = cacheFile(dir, digest);
    // An absent file is the normal case and passes silently; only one that exists and fails is
    // worth a warning.
    if (!std::filesystem::exists(bakedFile, ec)) continue;
    if (auto stored = loadMesh(bakedFile, digest, &why); stored && install(*stored, why)) {
      source_ = Source::Baked;
      cachePath_ = bakedFile;
      break;
    }
    log::warn("navigation: baked mesh {} is unusable ({}); passed over", bakedFile.string(), why);
  }
  if (!mesh_ && !file.empty() && std::filesystem::exists(file, ec)) {
    if (auto cached = loadMesh(file, digest, &why); cached && install(*cached, why)) {
      source_ = Source::Cache;
    } else {
      log::warn("navigation: cache file {} is unusable ({}); building again", file.string(), why);
      // A bad cache file is deleted, while a bad baked one is only passed over.
      std::filesystem::remove(file, ec);
    }
  }
  if (!mesh_) {
    auto built = buildMesh(geometry, settings, &why);
    if (!built || !install(*built, why)) {
      log::warn("navigation: scene '{}': the mesh cannot be built: {}", runtime.sceneName(), why);
      mesh_.reset();
      query_.reset();
      return false;
    }
    source_ = Source::Built;
    // Failing to save costs no more than another build at the next start; the mesh in memory is
    // used all the same.
    if (!file.empty() && !saveMesh(file, digest, *built, &why))
      log::warn("navigation: the mesh is not cached: {}", why);
  }
  // A baked mesh has already recorded its own path in the loop above.
  if (source_ != Source::Baked) cachePath_ = file;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  log::info("navigation: scene '{}': mesh {} in {:.1f} ms ({} tiles)", runtime.sceneName(),
            source_ == Source::Cache   ? "loaded from the cache"
            : source_ == Source::Baked ? "loaded as baked"
                                       : "built",
            ms, tileCount());
  crowds_[0] = std::make_unique<Crowd>(mesh_.get());
  crowds_[1] = std::make_unique<Crowd>(mesh_.get());
  // Agents that registered before there was a mesh get their place here. All start in the near
  // crowd, and the next beginFrame sorts them by distance.
  for (NavAgent* a : agents_) joinCrowd(*a, 0);
  return true;
}

void NavMeshService::sceneUnloading(scene::SceneRuntime&) { clear(); }

void NavMeshService::sceneLoaded(scene::SceneRuntime& runtime) {
  build(runtime, true);  // a scene without walkable ground (a menu) simply has no mesh
}

std::optional<NavHit> NavMeshService::nearestPoint(const math::Vec3& point, float maxDistance,
                                                   uint32_t areaMask) const {
  // Written as a negated comparison so that NaN is refused along with negative distances.
  if (!query_ || !(maxDistance >= 0.0f) || !std::isfinite(maxDistance)) return std::nullopt;
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return std::nullopt;
  // Every polygon lies inside the mesh's bounds and a hit farther than maxDistance is refused,
  // so the search box is the cube around the point cut down to those bounds: a huge distance,
  // or a point far off the mesh, visits no more tiles than the mesh has.
  const math::Vec3 lo = glm::max(point - maxDistance, meshMin_);
  const math::Vec3 hi = glm::min(point + maxDistance, meshMax_);
  // The cube misses the mesh's bounds on some axis, so no polygon can be within maxDistance.
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return std::nullopt;
  // queryPolygons wants a centre and half extents. After the cut the centre is generally not the
  // point itself, which is why NearestPolyQuery carries the point separately.
  const math::Vec3 centre = (lo + hi) * 0.5f;
  const math::Vec3 half = (hi - lo) * 0.5f;
  const dtQueryFilter filter = filterOf(areaMask);
  NearestPolyQuery nearest(*query_, point);
  if (dtStatusFailed(query_->queryPolygons(ptr(centre), ptr(half), &filter, &nearest)) || !nearest.ref)
    return std::nullopt;
  const float d = math::distance(point, nearest.at);
  // The search box is a cube and reaches farther at its corners: with maxDistance 1, a polygon 0.9
  // away in both x and z is found, but at 1.27 it is refused here.
  if (d > maxDistance) return std::nullopt;
  unsigned char id = 0;
  mesh_->getPolyArea(nearest.ref, &id);
  return NavHit{nearest.at, areaOf(id), d};
}

std::optional<float> NavMeshService::groundHeight(const math::Vec3& point) const {
  if (!query_) return std::nullopt;
  // Narrow sideways and a metre up and down, so that only ground practically under or over the
  // point answers.
  const float ext[3] = {0.3f, 1.0f, 0.3f};
  const dtQueryFilter filter = filterOf(kAllAreas);
  dtPolyRef ref = 0;
  math::Vec3 nearest(0.0f);
  if (dtStatusFailed(query_->findNearestPoly(ptr(point), ext, &filter, &ref, &nearest.x)) || !ref) return std::nullopt;
  return nearest.y;
}

NavTriangulation NavMeshService::triangulation() const {
  NavTriangulation t;
  if (!mesh_) return t;
  const dtNavMesh& m = *mesh_;
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* tile = m.getTile(i);
    if (!tile || !tile->header) continue;
    // Polygons number vertices within their own tile, so each tile's indices are shifted by what
    // was stored before it.
    const int base = static_cast<int>(t.vertices.size());
    for (int v = 0; v < tile->header->vertCount; ++v) t.vertices.push_back(vec(&tile->verts[v * 3]));
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      // Polygons are convex, so a fan from the first corner covers them: corners 0, 1, 2, 3 give
      // (0, 1, 2) and (0, 2, 3). Each triangle gets its own entry in areas.
      for (int k = 2; k < poly.vertCount; ++k) {
        t.indices.insert(t.indices.end(), {base + poly.verts[0], base + poly.verts[k - 1], base + poly.verts[k]});
        t.areas.push_back(areaOf(poly.getArea()));
      }
    }
  }
  return t;
}

// Lists the polygons a mask allows, with a running total of their areas, and keeps the list until
// clear. Needs a mesh. Use the returned reference before asking for another mask, since that may
// append to picks_.
const NavMeshService::PolyPick& NavMeshService::pickFor(uint32_t areaMask) const {
  // Cut down first, so masks that differ only in unknown bits share one list.
  areaMask &= kAllAreas;
  for (const auto& [mask, pick] : picks_)
    if (mask == areaMask) return pick;
  PolyPick pick;
  float sum = 0.0f;
  const dtNavMesh& m = *mesh_;
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* tile = m.getTile(i);
    if (!tile || !tile->header) continue;
    const dtPolyRef base = m.getPolyRefBase(tile);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION || !(poly.flags & areaMask)) continue;
      // dtTriArea2D gives twice the signed area seen from above. The factor does not matter
      // because only shares of the total are used, and abs below removes the sign of the winding.
      // A slope counts by its footprint.
      float area = 0.0f;
      const float* a = &tile->verts[poly.verts[0] * 3];
      for (int k = 2; k < poly.vertCount; ++k)
        area += dtTriArea2D(a, &tile->verts[poly.verts[k - 1] * 3], &tile->verts[poly.verts[k] * 3]);
      sum += std::abs(area);
      pick.polys.push_back(base | static_cast<dtPolyRef>(p));
      pick.upTo.push_back(sum);
    }
  }
  picks_.emplace_back(areaMask, std::move(pick));
  return picks_.back().second;
}

std::optional<math::Vec3> NavMeshService::randomPoint(math::Random& random, uint32_t areaMask) const {
  // Uniform over the whole area: a polygon by its share of the area, then a point inside it.
  if (!query_) return std::nullopt;
  const PolyPick& pick = pickFor(areaMask);
  // Covers both an empty list and one whose polygons all have no area, where no share could be
  // drawn.
  if (pick.polys.empty() || !(pick.upTo.back() > 0.0f)) return std::nullopt;
  // Areas 2, 3 and 5 give the totals 2, 5 and 10. A draw of 0.55 makes 5.5, the first total above
  // it is 10, and the third polygon is taken: half of all draws, as its area asks.
  const float at = random.value() * pick.upTo.back();
  // A draw equal to the total would find no entry above it; min brings that back to the last
  // polygon.
  const size_t i =
      std::min(pick.polys.size() - 1,
               static_cast<size_t>(std::upper_bound(pick.upTo.begin(), pick.upTo.end(), at) - pick.upTo.begin()));
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh_->getTileAndPolyByRef(pick.polys[i], &tile, &poly))) return std::nullopt;
  float verts[3 * DT_VERTS_PER_POLYGON];
  float areas[DT_VERTS_PER_POLYGON];
  for (int k = 0; k < poly->vertCount; ++k) dtVcopy(&verts[k * 3], &tile->verts[poly->verts[k] * 3]);
  const float s = random.value(), t = random.value();
  math::Vec3 p(0.0f);
  dtRandomPointInConvexPoly(verts, poly->vertCount, areas, s, t, &p.x);
  // The point starts on the flat polygon. The detail mesh gives the closer height, and if it has
  // none the flat one stays.
  float h = p.y;
  if (dtStatusSucceed(query_->getPolyHeight(pick.polys[i], &p.x, &h))) p.y = h;
  return p;
}

NavPath NavMeshService::findPath(const math::Vec3& from, const math::Vec3& to, uint32_t areaMask) const {
  return findPath(from, to, filterOf(areaMask));
}

NavPath NavMeshService::findPath(const math::Vec3& from, const math::Vec3& to, const dtQueryFilter& filter) const {
  NavPath out;
  if (!query_) return out;
  dtPolyRef startRef = 0, endRef = 0;
  math::Vec3 start(0.0f), end(0.0f);
  // Both ends are first moved onto the mesh. A reference left at 0 means no allowed polygon lies
  // within kTargetExtents, and the path returned has no corners.
  query_->findNearestPoly(ptr(from), kTargetExtents, &filter, &startRef, &start.x);
  query_->findNearestPoly(ptr(to), kTargetExtents, &filter, &endRef, &end.x);
  if (!startRef || !endRef) return out;
  std::vector<dtPolyRef> polys(kMaxPath);
  int count = 0;
  if (dtStatusFailed(query_->findPath(startRef, endRef, &start.x, &end.x, &filter, polys.data(), &count, kMaxPath)) ||
      count == 0)
    return out;
  math::Vec3 last = end;
  // A goal that cannot be reached gives a route to the polygon the search found closest to it. The
  // end point is pulled onto that polygon so that the corners stay inside the route.
  if (polys[static_cast<size_t>(count - 1)] != endRef)
    query_->closestPointOnPoly(polys[static_cast<size_t>(count - 1)], &end.x, &last.x, nullptr);
  out.complete = polys[static_cast<size_t>(count - 1)] == endRef;
  std::vector<float> corners(kMaxPath * 3);
  int n = 0;
  query_->findStraightPath(&start.x, &last.x, polys.data(), count, corners.data(), nullptr, nullptr, &n, kMaxPath);
  for (int i = 0; i < n; ++i) out.corners.push_back(vec(&corners[static_cast<size_t>(i) * 3]));
  // One area for each polygon crossed, while corners has one entry for each turn: the lists differ
  // in length and cannot be paired by index.
  for (int i = 0; i < count; ++i) {
    unsigned char id = 0;
    mesh_->getPolyArea(polys[static_cast<size_t>(i)], &id);
    out.areas.push_back(areaOf(id));
  }
  return out;
}

int NavMeshService::tileCount() const {
  if (!mesh_) return 0;
  int n = 0;
  const dtNavMesh& m = *mesh_;
  for (int i = 0; i < m.getMaxTiles(); ++i)
    if (const dtMeshTile* t = m.getTile(i); t && t->header) ++n;
  return n;
}

size_t NavMeshService::nearAgents() const { return crowds_[0] ? crowds_[0]->size() : 0; }
// Agents that walk alone at level 2 are in neither of these counts.
size_t NavMeshService::farAgents() const { return crowds_[1] ? crowds_[1]->size() : 0; }

// Calling it twice does no harm: the agent is listed once and joins only if it is in no crowd.
// Before a mesh exists it just waits in agents_.
void NavMeshService::attach(NavAgent& agent) {
  if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
  if (mesh_ && !agent.inCrowd()) joinCrowd(agent, 0);
}

void NavMeshService::detach(NavAgent& agent) {
  // Comes first, because the crowd's member list holds a raw pointer to the agent.
  leaveCrowd(agent);
  agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
}

// Expects a mesh and an agent that is at no level yet. It reads the agent's parameters anew,
// starts at the object's present position and asks again for a destination the agent was still
// walking to.
void NavMeshService::joinCrowd(NavAgent& agent, int crowd) {
  if (crowd == 2) {
    const math::Vec3 pos = agent.object().position();
    const dtQueryFilter filter = filterOf(static_cast<uint32_t>(agent.areaMask));
    const float ext[3] = {2.0f * kMaxAgentRadius, 1.5f * kMaxAgentRadius, 2.0f * kMaxAgentRadius};  // as the crowd places
    dtPolyRef ref = 0;
    math::Vec3 nearest(0.0f);
    query_->findNearestPoly(ptr(pos), ext, &filter, &ref, &nearest.x);
    agent.crowd_ = 2;
    // Level 2 has no slot, so code that uses slot_ has to test for that level first.
    agent.slot_ = -1;
    agent.walkOnMesh_ = ref != 0;
    agent.walk_.clear();
    agent.walkAt_ = 0;
    agent.placedAt_ = pos;
    agent.remainingKnown_ = false;
    ++walkers_;
    // Entering a level starts without a plan, so an agent that changes level on its way must ask
    // for its target once more.
    if (agent.hasPath_ && !agent.arrived_ && !agent.stopped_) requestTarget(agent);
    return;
  }
  Crowd& c = *crowds_[crowd];
  dtCrowdAgentParams p{};
  // Values set from code may be anything; the crowd gets numbers it can work with.
  auto sane = [](float v, float lo, float hi, float otherwise) {
    // A plain clamp would let NaN through. A radius of 3 becomes 1, a NaN radius 0.3, and a NaN
    // speed 0, so that agent stands still.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : otherwise;
  };
  p.radius = sane(agent.radius, 0.0f, kMaxAgentRadius, 0.3f);
  p.height = sane(agent.height, 0.1f, 100.0f, 1.8f);
  p.maxAcceleration = sane(agent.acceleration, 0.0f, 1000.0f, 8.0f);
  p.maxSpeed = sane(agent.speed, 0.0f, 1000.0f, 0.0f);
  // Both ranges grow with the agent: a radius of 0.3 looks 3.6 m around for neighbours and walls
  // and 9 m along the path for shortcuts.
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = static_cast<unsigned char>(c.filterFor(static_cast<uint32_t>(agent.areaMask)));
  const math::Vec3 pos = agent.object().position();
  const int slot = c.add(agent, ptr(pos), p);
  if (slot < 0) {
    log::warn("NavAgent on '{}': the crowd has no room; the agent walks straight lines", agent.object().path());
    return;
  }
  agent.crowd_ = crowd;
  agent.slot_ = slot;
  // Marks the present position as known, so the next beginFrame does not take it for an outside
  // move.
  agent.placedAt_ = pos;
  agent.remainingKnown_ = false;
  // The agent keeps its slot even so. Once its object is moved, relocate sees this state and lets
  // it enter again at the new place.
  if (c.agent(slot)->state == DT_CROWDAGENT_STATE_INVALID)
    log::warn("NavAgent on '{}': no walkable area of its mask near {:.2f}, {:.2f}, {:.2f}; it stands",
              agent.object().path(), pos.x, pos.y, pos.z);
  if (agent.hasPath_ && !agent.arrived_ && !agent.stopped_) requestTarget(agent);
}

void NavMeshService::pushBodyRarely(NavAgent& agent, bool rarely) {
  if (rarely == agent.rareBody_) return;
  agent.rareBody_ = rarely;
  // Looked up on a change only: components live through their object's disable and destroy hooks.
  if (auto* body = agent.object().component<physics::PhysicsBody>()) body->setRarePush(rarely);
}

void NavMeshService::leaveCrowd(NavAgent& agent) {
  // Done before the early return, so a body does not keep its rare pushes after its agent has left
  // level 2.
  pushBodyRarely(agent, false);
  if (!agent.inCrowd()) return;
  if (agent.crowd_ == 2) {
    --walkers_;
    agent.walk_.clear();
  } else if (crowds_[agent.crowd_]) {
    crowds_[agent.crowd_]->remove(agent.slot_);
  }
  agent.crowd_ = -1;
  agent.slot_ = -1;
}

// Asks for the way to destination_ at whatever level the agent is on. False means no allowed
// polygon lies near the destination, and the agent's state is then unchanged by the search.
bool NavMeshService::requestTarget(NavAgent& agent) {
  if (!agent.inCrowd()) return false;
  if (agent.crowd_ == 2) return planWalk(agent);
  Crowd& c = *crowds_[agent.crowd_];
  const dtCrowdAgent* ag = c.agent(agent.slot_);
  const dtQueryFilter* filter = c.raw().getFilter(ag->params.queryFilterType);
  dtPolyRef ref = 0;
  math::Vec3 target(0.0f);
  // Searched with the agent's own filter, so the target lies on ground its mask permits.
  query_->findNearestPoly(ptr(agent.destination_), kTargetExtents, filter, &ref, &target.x);
  if (!ref) return false;
  agent.arrived_ = false;
  agent.remainingKnown_ = false;
  // This only hands in the request. The crowd searches during its updates, and afterUpdate learns
  // the outcome from targetState.
  return c.raw().requestMoveTarget(agent.slot_, ref, &target.x);
}

void NavMeshService::dropTarget(NavAgent& agent) {
  if (agent.crowd_ == 2)
    agent.walk_.clear();
  else if (agent.inCrowd())
    crowds_[agent.crowd_]->raw().resetMoveTarget(agent.slot_);
}

// Plans the corners for a level 2 agent. False means the destination itself has no polygon nearby;
// a search that fails later returns true with walk_ empty, which walkAlone reports while the
// request is pending.
bool NavMeshService::planWalk(NavAgent& agent) {
  const dtQueryFilter filter = filterOf(static_cast<uint32_t>(agent.areaMask));
  dtPolyRef endRef = 0;
  math::Vec3 target(0.0f);
  query_->findNearestPoly(ptr(agent.destination_), kTargetExtents, &filter, &endRef, &target.x);
  if (!endRef) return false;
  agent.arrived_ = false;
  agent.remainingKnown_ = false;
  // Emptied before the search, so each early return below leaves no plan instead of an old one.
  agent.walk_.clear();
  agent.walkAt_ = 0;
  agent.walkComplete_ = false;
  // A bounded search, as the crowd's own first one is: a far goal gets the part of the way the
  // search reached, and the walker plans on from its end.
  const math::Vec3 from = agent.object().position();
  dtPolyRef startRef = 0;
  math::Vec3 start(0.0f);
  query_->findNearestPoly(ptr(from), kTargetExtents, &filter, &startRef, &start.x);
  if (!startRef) return true;  // off the mesh: no way, which the next walk step reports
  std::vector<dtPolyRef> polys(kMaxPath);
  int count = 0;
  // The sliced search keeps its state in query_, so start, update and finalize must follow each
  // other without another sliced search between them.
  if (dtStatusFailed(query_->initSlicedFindPath(startRef, endRef, &start.x, &target.x, &filter))) return true;
  int done = 0;
  query_->updateSlicedFindPath(kWalkerPlanIterations, &done);
  if (dtStatusFailed(query_->finalizeSlicedFindPath(polys.data(), &count, kMaxPath)) || count == 0) return true;
  const dtPolyRef last = polys[static_cast<size_t>(count - 1)];
  agent.walkComplete_ = last == endRef;
  math::Vec3 end = target;
  // For a partial route the end is the point of the last polygon closest to the target, and
  // walkAlone plans again from there.
  if (!agent.walkComplete_) query_->closestPointOnPoly(last, &target.x, &end.x, nullptr);
  std::vector<float> corners(kMaxPath * 3);
  int n = 0;
  query_->findStraightPath(&start.x, &end.x, polys.data(), count, corners.data(), nullptr, nullptr, &n, kMaxPath);
  agent.walk_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) agent.walk_.push_back(vec(&corners[static_cast<size_t>(i) * 3]));
  // Corner 0 is the starting point itself, so walking begins with corner 1 when there is one.
  agent.walkAt_ = agent.walk_.size() > 1 ? 1 : 0;
  return true;
}

// Brings the agent in line with an object that something else has moved.
void NavMeshService::relocate(NavAgent& agent, const math::Vec3& position) {
  if (!agent.inCrowd()) return;
  if (agent.crowd_ == 2) {
    agent.placedAt_ = position;  // a far walker steers from wherever its object is
    return;
  }
  Crowd& c = *crowds_[agent.crowd_];
  dtCrowdAgent* ag = c.agent(agent.slot_);
  // Either the agent never found ground, or it jumped too far for its path to be adjusted; both
  // call for a new search for its polygon.
  if (ag->state == DT_CROWDAGENT_STATE_INVALID || math::distance(vec(ag->npos), position) > kRejoinDistance) {
    // Remembered here because leaveCrowd resets crowd_ to -1.
    const int crowd = agent.crowd_;
    leaveCrowd(agent);
    joinCrowd(agent, crowd);
    return;
  }
  // A step within the rejoin distance: the crowd looks for the walls around the agent again
  // once it is a quarter of its query range from where it last looked, as for its own moves.
  ag->corridor.movePosition(ptr(position), query_.get(), c.raw().getFilter(ag->params.queryFilterType));
  // The corridor keeps its position on the mesh, so npos can differ a little from the object's.
  // placedAt_ takes the object's own, or the same move would be seen again in the next frame.
  dtVcopy(ag->npos, ag->corridor.getPos());
  agent.placedAt_ = position;
}

// Parameters are read only on joining, so changed ones take effect by leaving and entering the
// same level. A walk in progress is requested again on the way in.
void NavMeshService::refreshParams(NavAgent& agent) {
  if (!agent.inCrowd()) return;
  const int crowd = agent.crowd_;
  leaveCrowd(agent);
  joinCrowd(agent, crowd);
}

float NavMeshService::remainingOf(const NavAgent& agent) const {
  if (!agent.inCrowd() || !query_) return 0.0f;
  if (agent.crowd_ == 2) {
    // Without a plan the straight line to the destination is the best figure there is.
    if (agent.walk_.empty()) return math::distance(agent.object().position(), agent.destination_);
    float sum = 0.0f;
    math::Vec3 at = agent.object().position();
    for (size_t i = agent.walkAt_; i < agent.walk_.size(); ++i) {
      sum += math::distance(at, agent.walk_[i]);
      at = agent.walk_[i];
    }
    return sum;
  }
  const dtCrowdAgent* ag = crowds_[agent.crowd_]->agent(agent.slot_);
  const dtPathCorridor& path = ag->corridor;
  if (path.getPathCount() == 0) return math::distance(vec(ag->npos), agent.destination_);
  std::vector<float> corners(kMaxPath * 3);
  int n = 0;
  // The crowd agent itself stores only its next few corners, so the whole corridor is straightened
  // again here. That is costly enough for afterUpdate to ask only when the near corners already
  // look short.
  query_->findStraightPath(path.getPos(), path.getTarget(), path.getPath(), path.getPathCount(), corners.data(),
                           nullptr, nullptr, &n, kMaxPath);
  float sum = 0.0f;
  math::Vec3 at = vec(ag->npos);
  for (int i = 0; i < n; ++i) {
    const math::Vec3 c = vec(&corners[static_cast<size_t>(i) * 3]);
    sum += math::distance(at, c);
    at = c;
  }
  return sum;
}

bool NavMeshService::onMesh(const NavAgent& agent) const {
  if (agent.crowd_ == 2) return agent.walkOnMesh_;
  return agent.inCrowd() && crowds_[agent.crowd_]->agent(agent.slot_)->state != DT_CROWDAGENT_STATE_INVALID;
}

int NavMeshService::crowdFor(const NavAgent& agent, const math::Vec3* camera) const {
  if (!camera || agent.alwaysNear) return 0;
  const float d = math::distance(agent.object().position(), *camera);
  // With a reach of 20 and a margin of 0.1, an agent already at level 0 stays there up to 22,
  // while one outside must come within 18 to enter.
  const float nearEdge = nearReach_ * (agent.crowd_ == 0 ? 1.0f + nearMargin_ : 1.0f - nearMargin_);
  // The same at the outer border: with a reach of 60 a lone walker comes back at 54, and the
  // others leave at 66.
  const float middleEdge = middleReach_ * (agent.crowd_ == 2 ? 1.0f - middleMargin_ : 1.0f + middleMargin_);
  if (d <= nearEdge) return 0;
  return d <= middleEdge ? 1 : 2;
}

void NavMeshService::measureBands(const math::Vec3& camera) {
  // An agent's own band reaches a little farther, so one at a border does not change every
  // frame: a tenth at a distance limit, a fiftieth at a budget's edge (which moves with the
  // agents, and past which a wider margin would let the band outgrow its budget).
  constexpr float kDistanceMargin = 0.1f, kBudgetMargin = 0.02f;
  nearReach_ = std::max(0.0f, farDistance);
  // The middle band starts where the near one ends, so its reach is never the smaller of the two.
  middleReach_ = std::max(nearReach_, walkerDistance);
  nearMargin_ = middleMargin_ = kDistanceMargin;
  const size_t nearCount = std::max<size_t>(1, nearBudget);
  const size_t middleCount = nearCount + middleBudget;
  // With so few agents the near budget cannot be exceeded, and the distance limits hold alone.
  if (agents_.size() <= nearCount) return;
  distances_.clear();
  // Agents with alwaysNear stay at level 0 whatever the distance, so they are left out when the
  // budget's edge is measured.
  for (const NavAgent* a : agents_)
    if (a->inCrowd() && !a->alwaysNear) distances_.push_back(math::distance(a->object().position(), camera));
  // The budget's edge lies halfway between the last agent inside it and the first past it.
  auto edge = [this](size_t count) {
    if (distances_.size() <= count) return std::numeric_limits<float>::max();
    // Distances 3, 5, 9 and 20 with a budget of 2: nth_element puts 9 at index 2, the largest
    // before it is 5, and the edge is 7. The count is at least 1, so there is always an element
    // before it.
    const auto past = distances_.begin() + static_cast<long>(count);
    std::nth_element(distances_.begin(), past, distances_.end());
    return (*std::max_element(distances_.begin(), past) + *past) * 0.5f;
  };
  const float middleEdge = edge(middleCount);
  const float nearEdge = edge(nearCount);  // after the other: nth_element keeps the lower part below it
  // A budget can only pull a border inward; the configured distance remains the upper limit.
  if (nearEdge < nearReach_) {
    nearReach_ = nearEdge;
    nearMargin_ = kBudgetMargin;
  }
  if (middleEdge < middleReach_) {
    middleReach_ = std::max(nearReach_, middleEdge);
    middleMargin_ = kBudgetMargin;
  }
}

void NavMeshService::warnNoPath(NavAgent& agent) {
  if (agent.firstFailure())
    log::warn("NavAgent on '{}': no path to {:.2f}, {:.2f}, {:.2f}{}", agent.object().path(), agent.destination_.x,
              agent.destination_.y, agent.destination_.z, NavAgent::kQuietNote);
}

void NavMeshService::afterUpdate(NavAgent& agent, float dt) {
  const dtCrowdAgent* ag = crowds_[agent.crowd_]->agent(agent.slot_);
  agent.remainingKnown_ = false;
  agent.remainingAtLeast_ = -1.0f;
  const unsigned char ts = ag->targetState;
  // The request is settled once the target is valid, failed or gone. In the states between, the
  // crowd is still searching and the flag stays set.
  if (agent.pathPending_ &&
      (ts == DT_CROWDAGENT_TARGET_VALID || ts == DT_CROWDAGENT_TARGET_FAILED || ts == DT_CROWDAGENT_TARGET_NONE)) {
    agent.pathPending_ = false;
    if (ts == DT_CROWDAGENT_TARGET_FAILED) {
      warnNoPath(agent);
      agent.hasPath_ = false;
    } else if (ts == DT_CROWDAGENT_TARGET_VALID) {
      agent.quiet_ = false;
    }
  }
  // nvel is the velocity the crowd chose after avoiding others; vel, used further down, is the one
  // it really moves with.
  agent.velocity_ = vec(ag->nvel);
  if (agent.hasPath_ && !agent.pathPending_ && !agent.arrived_ && ts == DT_CROWDAGENT_TARGET_VALID) {
    // Adds up the way through the corners the crowd has at hand. Unless the last one is the end of
    // the path, the sum is only a lower bound, so it goes to remainingAtLeast_ but not to
    // remaining_.
    float chain = 0.0f;
    math::Vec3 at = vec(ag->npos);
    for (int i = 0; i < ag->ncorners; ++i) {
      const math::Vec3 c = vec(&ag->cornerVerts[i * 3]);
      chain += math::distance(at, c);
      at = c;
    }
    const bool reachesEnd = ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
    if (reachesEnd) {
      agent.remaining_ = chain;
      agent.remainingKnown_ = true;
    }
    agent.remainingAtLeast_ = chain;
    const float stop = agent.stoppingDistance + NavAgent::kCrowdArrivalSlack;
    // A short chain proves arrival only if it reaches the end. With a stop of 0.5, several close
    // corners may add up to 0.4 while 7 m are left, so the full length is measured before the
    // agent counts as arrived.
    if (chain <= stop && (reachesEnd || remainingOf(agent) <= stop)) {
      agent.arrived_ = true;
      agent.arrivedEnd_ = vec(ag->corridor.getTarget());
      // Without this the crowd would go on steering the arrived agent towards its target.
      crowds_[agent.crowd_]->raw().resetMoveTarget(agent.slot_);
    }
  }
  if (agent.arrived_ || agent.stopped_) agent.velocity_ = math::Vec3(0.0f);
  scene::SceneObject& o = agent.object();
  // An agent that was never sent anywhere stays where the scene put it, even a little off the mesh.
  const bool moving = agent.hasPath_ || dtVlenSqr(ag->vel) > 1e-8f;
  if (agent.updatePosition && moving) {
    const math::Vec3 p = vec(ag->npos);
    // The transform is written only when the agent really moved.
    if (p != agent.placedAt_) o.setPosition(p);
    agent.placedAt_ = p;
  } else {
    // Something else places the object here, so its position is recorded as it stands.
    agent.placedAt_ = o.position();
  }
  if (agent.updateRotation) agent.faceAlong(vec(ag->vel), dt);
}

// One step along the planned corners. There is no crowd at this level, so the agent neither avoids
// others nor searches the mesh unless it has to plan on.
void NavMeshService::walkAlone(NavAgent& agent, float dt) {
  agent.remainingKnown_ = false;
  agent.remainingAtLeast_ = -1.0f;
  if (agent.pathPending_) {
    agent.pathPending_ = false;
    // Still no corners at the first step after a request means planWalk found no way.
    if (agent.hasPath_ && agent.walk_.empty() && !agent.arrived_ && !agent.stopped_) {
      warnNoPath(agent);
      agent.hasPath_ = false;
    } else if (!agent.walk_.empty()) {
      agent.quiet_ = false;
    }
  }
  scene::SceneObject& o = agent.object();
  const math::Vec3 p = o.position();
  math::Vec3 velocity(0.0f);
  math::Vec3 corner = p;
  if (agent.hasPath_ && !agent.arrived_ && !agent.stopped_ && !agent.walk_.empty()) {
    const float speed = std::isfinite(agent.speed) ? std::clamp(agent.speed, 0.0f, 1000.0f) : 0.0f;
    // A corner counts as reached within a frame's walk of it (never less than 10 cm).
    const float reach = std::max(0.1f, speed * dt);
    // Height is left out of the corner test, as the object may stand a little above or below the
    // mesh.
    auto flat = [](math::Vec3 v) { return math::Vec3(v.x, 0.0f, v.z); };
    // The last corner is not skipped here; whether it has been reached is judged by the length
    // left, together with the stopping distance.
    while (agent.walkAt_ + 1 < agent.walk_.size() && glm::length(flat(agent.walk_[agent.walkAt_] - p)) <= reach)
      ++agent.walkAt_;
    corner = agent.walk_[agent.walkAt_];
    float left = math::distance(p, corner);
    for (size_t i = agent.walkAt_ + 1; i < agent.walk_.size(); ++i) left += math::distance(agent.walk_[i - 1], agent.walk_[i]);
    agent.remaining_ = left;
    agent.remainingKnown_ = true;
    agent.remainingAtLeast_ = left;
    // The end of a partial plan is not the destination. The agent stands for this frame while the
    // next part is planned and walks on in the following one.
    if (left <= agent.stoppingDistance + NavAgent::kCrowdArrivalSlack && !agent.walkComplete_) {
      planWalk(agent);  // the end of the part planned so far: on to the next part
      velocity = math::Vec3(0.0f);
      corner = p;
    } else if (left <= agent.stoppingDistance + NavAgent::kCrowdArrivalSlack) {
      agent.arrived_ = true;
      // Read before the corners are cleared on the next line.
      agent.arrivedEnd_ = agent.walk_.back();
      agent.walk_.clear();
    } else {
      velocity = math::normalizedOrZero(corner - p) * speed;
    }
  }
  agent.velocity_ = agent.arrived_ || agent.stopped_ ? math::Vec3(0.0f) : velocity;
  if (agent.updatePosition && agent.velocity_ != math::Vec3(0.0f)) {
    // Never past the corner it walks to: the next frame turns it to the next one.
    const float step = std::min(glm::length(agent.velocity_) * dt, math::distance(p, corner));
    const math::Vec3 next = p + math::normalizedOrZero(agent.velocity_) * step;
    o.setPosition(next);
    // Records the service's own move, so beginFrame does not mistake it for one from outside.
    agent.placedAt_ = next;
  } else {
    agent.placedAt_ = p;
  }
  if (agent.updateRotation) agent.faceAlong(agent.velocity_, dt);
}

void NavMeshService::beginFrame(scene::SceneRuntime& runtime) {
  if (!mesh_) return;
  const float dt = runtime.clock().deltaTime;
  if (!(dt > 0.0f)) return;  // paused: nothing walks
  ++frames_;
  math::Vec3 cameraAt(0.0f);
  const math::Vec3* camera = nullptr;
  if (scene::SceneObject* cam = runtime.camera()) {
    cameraAt = cam->position();
    camera = &cameraAt;
  }
  // Without a camera crowdFor puts each agent at level 0 and needs no bands.
  if (camera) measureBands(*camera);
  for (NavAgent* a : agents_) {
    if (!a->inCrowd()) continue;
    const int want = crowdFor(*a, camera);
    if (want != a->crowd_) {
      leaveCrowd(*a);
      joinCrowd(*a, want);
      // Joining has just read the object's position, so there is nothing left to relocate.
      continue;
    }
    const math::Vec3 p = a->object().position();
    if (a->crowd_ == 2 && camera) {
      // A tenth nearer to come back, so one at the edge does not switch every frame.
      const float d = math::distance(p, *camera);
      // With an exactBodyDistance of 30, a body changes to rare pushes beyond 30 and back to exact
      // ones at 27.
      pushBodyRarely(*a, d > exactBodyDistance * (a->rareBody_ ? 0.9f : 1.0f));
    }
    // More than a millimetre from placedAt_ means something else moved the object. With
    // updatePosition off, the object is always moved by others, so the agent follows it each
    // frame.
    if (!a->updatePosition || math::distance(p, a->placedAt_) > 1e-3f) relocate(*a, p);
  }
  // Outside moves have all been taken in by now, so the crowd steers from current positions; the
  // loop after it writes the results to the objects.
  crowds_[0]->raw().update(dt, nullptr);
  for (NavAgent* a : crowds_[0]->members())
    if (a) afterUpdate(*a, dt);
  // Lone walkers have no member list, so they are picked out of agents_; the counter saves that
  // pass when there are none.
  if (walkers_ > 0)
    for (NavAgent* a : agents_)
      if (a->crowd_ == 2) walkAlone(*a, dt);

  // Time is saved up so that rare updates cover the same distance: at 0.016 s a frame and an
  // interval of 4, one update moves the agents by 0.064 s.
  farTime_ += dt;
  if (crowds_[1]->size() == 0) {
    // An empty crowd saves no time, or the first agent to join would leap ahead by all of it.
    farTime_ = 0.0f;
  } else if (frames_ % std::max(1, farUpdateInterval) == 0) {
    crowds_[1]->raw().update(farTime_, nullptr);
    // The agents turn by the same saved-up time the crowd has just moved them by.
    for (NavAgent* a : crowds_[1]->members())
      if (a) afterUpdate(*a, farTime_);
    farTime_ = 0.0f;
  }
}

}  // namespace hw::nav
