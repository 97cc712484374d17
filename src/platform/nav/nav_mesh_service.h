#pragma once
// The navigation service: a tiled Recast/Detour mesh built from the scene's static geometry
// when a scene loads (or read from a mesh baked with the content, or from the disk cache when
// that geometry was built before), the queries on it, and the DetourCrowd crowds that move the
// scene's NavAgents.
//
// Agents near the camera are in a crowd updated every frame; those farther than farDistance
// are in a second crowd updated every farUpdateInterval frames with the time gathered since.
// Between two updates a far agent keeps its last velocity. The two crowds do not see each
// other, which is what nobody near the camera can tell.

#include "platform/math/math.h"
#include "platform/math/random.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_build.h"
#include "platform/nav/nav_cache.h"
#include "platform/scene/service.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;

namespace hw::nav {

class NavAgent;
class Crowd;

struct NavHit {
  math::Vec3 position{0.0f};
  Area area = Area::Sidewalk;
  float distance = 0.0f;  // metres from the point asked about
};

/// The mesh's polygons as triangles: three indices into `vertices` per entry of `areas`.
struct NavTriangulation {
  std::vector<math::Vec3> vertices;
  std::vector<int> indices;
  std::vector<Area> areas;
};

struct NavPath {
  std::vector<math::Vec3> corners;  // from the start to the end, along the mesh
  std::vector<Area> areas;          // of each polygon the path crosses, in order
  bool complete = false;            // false: it ends at the reachable point nearest the goal
};

/// Where baked meshes are looked for: `nav/` inside the content folder (where the install puts
/// them) and `nav/` beside the running executable (where the build tree's bake writes them).
std::vector<std::filesystem::path> defaultBakedDirs(const std::filesystem::path& contentDir);

class NavMeshService : public scene::Service {
 public:
  enum class Source { None, Built, Cache, Baked };

  explicit NavMeshService(std::filesystem::path cacheDir = defaultCacheDir());
  ~NavMeshService() override;
  NavMeshService(const NavMeshService&) = delete;
  NavMeshService& operator=(const NavMeshService&) = delete;

  BuildSettings settings;
  float farDistance = 60.0f;  // metres from the camera beyond which agents update less often
  int farUpdateInterval = 4;  // frames between two updates of a far agent, 1 or more

  void setCacheDir(std::filesystem::path dir) { cacheDir_ = std::move(dir); }
  const std::filesystem::path& cacheDir() const { return cacheDir_; }
  /// Folders of meshes baked at build time (files named as in the cache), read before the
  /// cache and never written. Unset: defaultBakedDirs() of the runtime's content folder.
  void setBakedDirs(std::vector<std::filesystem::path> dirs) { bakedDirs_ = std::move(dirs); }

  /// Builds the mesh from the scene's geometry as it is now, or loads the baked mesh or the
  /// cached one of that geometry; a damaged cache file is rebuilt, a damaged baked one passed over. False (logged) when the
  /// scene has no walkable ground or the build fails: then there is no mesh.
  bool build(scene::SceneRuntime& runtime);
  void clear();
  bool hasMesh() const { return mesh_ != nullptr; }
  /// Where the current mesh came from.
  Source source() const { return source_; }
  /// The cache file of the current mesh (empty without one).
  const std::filesystem::path& cachePath() const { return cachePath_; }
  const dtNavMesh* mesh() const { return mesh_.get(); }
  int tileCount() const;

  /// The mesh point nearest `point` within `maxDistance` metres, on an area in `areaMask`.
  std::optional<NavHit> nearestPoint(const math::Vec3& point, float maxDistance, uint32_t areaMask) const;
  NavTriangulation triangulation() const;
  /// A point on the mesh, uniform over the areas in `areaMask`, drawn from `random`.
  std::optional<math::Vec3> randomPoint(math::Random& random, uint32_t areaMask = kAllAreas) const;
  /// Height of the mesh under `point` (within a metre up or down), for walkers moved by hand.
  std::optional<float> groundHeight(const math::Vec3& point) const;
  /// The shortest way over areas in `areaMask`; empty corners when either end is off the mesh.
  NavPath findPath(const math::Vec3& from, const math::Vec3& to, uint32_t areaMask) const;

  /// Agents in the crowd updated every frame, and in the one updated less often.
  size_t nearAgents() const;
  size_t farAgents() const;

  void beginFrame(scene::SceneRuntime& runtime) override;
  void sceneUnloading(scene::SceneRuntime& runtime) override;
  void sceneLoaded(scene::SceneRuntime& runtime) override;

 private:
  friend class NavAgent;

  bool build(scene::SceneRuntime& runtime, bool quietWhenEmpty);

  // Called by NavAgent.
  void attach(NavAgent& agent);
  void detach(NavAgent& agent);
  bool requestTarget(NavAgent& agent);
  void dropTarget(NavAgent& agent);
  void relocate(NavAgent& agent, const math::Vec3& position);
  void refreshParams(NavAgent& agent);
  float remainingOf(const NavAgent& agent) const;
  bool onMesh(const NavAgent& agent) const;

  void joinCrowd(NavAgent& agent, int crowd);
  void leaveCrowd(NavAgent& agent);
  void afterUpdate(NavAgent& agent, float dt);
  int crowdFor(const NavAgent& agent, const math::Vec3* camera) const;

  bool install(const BuiltMesh& built, std::string& why);

  std::filesystem::path cacheDir_;
  std::optional<std::vector<std::filesystem::path>> bakedDirs_;
  math::Vec3 meshMin_{0.0f}, meshMax_{0.0f};  // bounds of every tile, metres
  std::filesystem::path cachePath_;
  Source source_ = Source::None;
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh_;
  std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query_;
  struct PolyPick {
    std::vector<unsigned int> polys;  // Detour polygon references
    std::vector<float> upTo;          // running sum of their areas, square metres
  };
  const PolyPick& pickFor(uint32_t areaMask) const;
  mutable std::vector<std::pair<uint32_t, PolyPick>> picks_;  // by area mask, made on first use
  std::unique_ptr<Crowd> crowds_[2];                          // near, far
  std::vector<NavAgent*> agents_;                             // every enabled agent, in the order they were enabled
  float farTime_ = 0.0f;                                      // seconds gathered since the far crowd's last update
  long long frames_ = 0;
};

}  // namespace hw::nav
