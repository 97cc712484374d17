#pragma once
// The navigation service: a tiled Recast/Detour mesh built from the scene's static geometry
// when a scene loads (or read from a mesh baked with the content, or from the disk cache when
// that geometry was built before), the queries on it, and the DetourCrowd crowds that move the
// scene's NavAgents.
//
// Agents are in bands by their distance from the camera, and by budgets: only the nearest
// nearBudget agents can be near, and only the nearest nearBudget + middleBudget near or middle,
// so a crowded city costs no more per added person than an empty one. Each band reaches a little
// farther for the agents already in it (a tenth at a distance limit, a fiftieth at a budget's
// edge), so one at a border does not change bands every frame.
//   near   (up to farDistance)             a DetourCrowd updated every frame;
//   middle (up to walkerDistance)          a second crowd updated every farUpdateInterval frames
//          with the time gathered since; between two updates an agent keeps its last velocity;
//   far    (beyond, or past the budgets)   no crowd: each walks the corners of a path planned when
//          it got its destination (or entered the band), at its speed, steering around nobody;
//          past exactBodyDistance its physics body is pushed to Bullet every few steps only,
//          and passes through ragdolls (see PhysicsBody::setRarePush).
// The bands do not see each other, which is what nobody near the camera can tell. An agent
// marked alwaysNear, and every agent while there is no camera, is near: a person the game roped,
// attacks, runs over or lets shoot is, so its every step is exact. Where a far walker is, its
// object is, every frame; within exactBodyDistance its body is too, so what touches it there (a
// car, the rope) finds it where it is. The budgets are
// above the play scene's own people, who all walk in the near crowd as they always did.

#include "platform/math/math.h"
#include "platform/math/random.h"
#include "platform/nav/nav_area.h"
#include "platform/nav/nav_build.h"
#include "platform/nav/nav_cache.h"
#include "platform/scene/service.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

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
  float farDistance = 60.0f;     // metres from the camera beyond which agents are in the middle band
  int farUpdateInterval = 4;     // frames between two updates of the middle band, 1 or more
  float walkerDistance = std::numeric_limits<float>::max();  // metres from the camera beyond which agents walk their own paths
  size_t nearBudget = 64;        // agents at most in the near band (the nearest), 1 or more
  size_t middleBudget = 96;      // agents at most in the middle band (the nearest after those)
  /// Metres from the camera within which a far walker's physics body follows it every frame;
  /// beyond, the body is pushed one physics step in PhysicsBody::kRarePushInterval. The game's
  /// queries near the goat (its casts reach a few metres, the rope's aim up to the first thing
  /// on the camera's line, the police's shots and blasts a few tens of metres) see every walker
  /// within it where it is; one farther off is at most a few steps' walk behind, and walks
  /// through the ragdolls lying there instead of pushing them.
  float exactBodyDistance = 40.0f;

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

  /// Agents in the crowd updated every frame, in the one updated less often, and walking alone.
  size_t nearAgents() const;
  size_t farAgents() const;
  size_t walkerAgents() const { return walkers_; }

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
  void warnNoPath(NavAgent& agent);  // once until the agent finds a way again
  void afterUpdate(NavAgent& agent, float dt);
  void walkAlone(NavAgent& agent, float dt);
  /// Whether the agent's body may follow it rarely: a far walker past exactBodyDistance.
  void pushBodyRarely(NavAgent& agent, bool rarely);
  bool planWalk(NavAgent& agent);
  NavPath findPath(const math::Vec3& from, const math::Vec3& to, const dtQueryFilter& filter) const;
  int crowdFor(const NavAgent& agent, const math::Vec3* camera) const;
  void measureBands(const math::Vec3& camera);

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
  size_t walkers_ = 0;  // agents in the far band
  float nearReach_ = 0.0f, middleReach_ = 0.0f;    // this frame's band edges, metres, budgets applied
  float nearMargin_ = 0.1f, middleMargin_ = 0.1f;  // share of them an agent's own band reaches farther
  std::vector<float> distances_;                 // scratch of measureBands
};

}  // namespace hw::nav
