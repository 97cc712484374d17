// Navigation input an attacker or a stray object can shape: a cache file whose checksum was
// made to match after its tiles were altered, and geometry far out in the world. Each is
// refused with a reason (the cache then rebuilt), never handed to Recast or Detour.
#include "platform/nav/nav_build.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_mesh_service.h"

#include "platform/log/log.h"
#include "platform/nav/nav_area.h"
#include "platform/physics/box_shape.h"
#include "support/platform_fixture.h"
#include "platform/store/store_test_support.h"
#include "support/temp_dir.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

namespace hw::nav {
namespace {

// Each test gets a runtime and an empty cache folder of its own, so its first build cannot pick up
// a mesh stored by another test. The scratch folder is a member, which means it already exists
// when the constructor body uses it.
class NavCraftedInputTest : public testing::PlatformFixture {
 protected:
  NavCraftedInputTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
    nav().setCacheDir(scratch_ / "cache");
  }
  NavMeshService& nav() { return *rt().service<NavMeshService>(); }

  // Adds a box of the given full size around its centre. An empty area name leaves the box
  // unmarked, which makes it an obstacle and not walking ground.
  void box(const std::string& name, const math::Vec3& centre, const math::Vec3& size, const std::string& area) {
    scene::SceneObject& o = rt().createObject(name);
    o.setPosition(centre);
    o.addComponent<physics::BoxShape>().size = size;
    if (!area.empty()) o.addComponent<NavArea>().area = area;
  }

  // Reads the digest back out of the cache file's name, where it stands in hexadecimal after the
  // prefix: a stem of navmesh-00ff gives 255. Saving and loading both take the digest, so the
  // tests need the one the service used. A name without hexadecimal digits there throws.
  static uint64_t digestOf(const std::filesystem::path& file) {
    return std::stoull(file.stem().string().substr(std::strlen("navmesh-")), nullptr, 16);
  }

  hw::testing::TempDir scratch_{"hornwild-nav-crafted"};
};

// Where each section of a tile starts, as dtCreateNavMeshData lays them out.
struct Layout {
  // The data must hold at least a whole header, and its counts must still be the true ones,
  // because every offset is summed from them. The order of the sums follows the sections in the
  // tile, so leaving one out would shift all later offsets.
  explicit Layout(const std::vector<unsigned char>& data) {
    std::memcpy(&header, data.data(), sizeof header);
    // Rounds up to a multiple of 4, so 13 becomes 16 and 16 stays 16.
    auto align = [](size_t n) { return (n + 3) & ~size_t{3}; };
    polys = align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * static_cast<size_t>(header.vertCount));
    details = polys + align(sizeof(dtPoly) * static_cast<size_t>(header.polyCount)) +
              align(sizeof(dtLink) * static_cast<size_t>(header.maxLinkCount));
    // The detail triangles take 4 bytes each; the tree nodes start right behind them.
    nodes = details + align(sizeof(dtPolyDetail) * static_cast<size_t>(header.detailMeshCount)) +
            align(sizeof(float) * 3 * static_cast<size_t>(header.detailVertCount)) +
            align(4 * static_cast<size_t>(header.detailTriCount));
  }
  dtMeshHeader header{};
  size_t polys = 0, details = 0, nodes = 0;
};

// Overwrites bytes in place without changing the size of the data. The caller must keep the offset
// plus the size of the value inside the buffer. Copying bytes avoids any demand on alignment, and
// the type of the value decides how many bytes are written, hence the casts at the calls.
template <class T>
void poke(std::vector<unsigned char>& data, size_t at, const T& value) {
  std::memcpy(data.data() + at, &value, sizeof value);
}

TEST_F(NavCraftedInputTest, TilesAlteredUnderAMatchingChecksumAreRefusedAndTheMeshIsBuiltAgain) {
  box("Ground", {0, -0.1f, 0}, {60, 0.2f, 60}, "sidewalk");
  box("Block", {10, 2, 10}, {8, 4, 8}, "");
  ASSERT_TRUE(nav().build(rt()));
  const std::filesystem::path file = nav().cachePath();
  const uint64_t digest = digestOf(file);
  std::string why;
  // The untouched file has to load first; otherwise the refusals below would prove nothing about
  // the alterations.
  const std::optional<BuiltMesh> good = loadMesh(file, digest, &why);
  ASSERT_TRUE(good) << why;
  ASSERT_FALSE(good->tiles.empty());

  using Craft = std::function<void(std::vector<unsigned char>&, const Layout&)>;
  // Makes an alteration that changes a single header field: it copies the true header, sets the
  // field and writes the whole header back, so every other field and section stays valid.
  const auto header = [](auto member, auto value) -> Craft {
    return [member, value](std::vector<unsigned char>& d, const Layout& l) {
      dtMeshHeader h = l.header;
      h.*member = value;
      poke(d, 0, h);
    };
  };
  const struct {
    const char* what;
    Craft craft;
  } crafts[] = {
      {"a vertex count of 100,000", header(&dtMeshHeader::vertCount, 100000)},
      {"a polygon count past the data", header(&dtMeshHeader::polyCount, 30000)},
      {"a negative link count", header(&dtMeshHeader::maxLinkCount, -7)},
      {"another tile's place", header(&dtMeshHeader::x, 5)},
      {"another format", header(&dtMeshHeader::version, DT_NAVMESH_VERSION + 1)},
      {"infinite bounds",
       [](std::vector<unsigned char>& d, const Layout& l) {
         dtMeshHeader h = l.header;
         h.bmax[1] = std::numeric_limits<float>::infinity();
         poke(d, 0, h);
       }},
      // Bounds far beyond the tile's cell: every nearest-point search around them scanned
      // tiles without end (the fuzzer's hang).
      {"bounds beyond the tile's cell",
       [](std::vector<unsigned char>& d, const Layout& l) {
         dtMeshHeader h = l.header;
         h.bmax[0] = 1.46e9f;
         poke(d, 0, h);
       }},
      {"a vertex far outside the tile",
       [](std::vector<unsigned char>& d, const Layout&) { poke(d, sizeof(dtMeshHeader), -1.46e9f); }},
      {"a polygon vertex past the vertices",
       [](std::vector<unsigned char>& d, const Layout& l) {
         // Vertex numbers run from 0 to the count less one, so this one lies past the end.
         poke(d, l.polys + offsetof(dtPoly, verts), static_cast<unsigned short>(l.header.vertCount + 3));
       }},
      {"a neighbour past the polygons",
       [](std::vector<unsigned char>& d, const Layout& l) {
         // Detour stores a neighbour inside the tile as its polygon number plus one, with 0 for
         // none, so the polygon count itself would still be valid and a larger value is needed.
         poke(d, l.polys + offsetof(dtPoly, neis), static_cast<unsigned short>(l.header.polyCount + 9));
       }},
      {"a detail mesh past the triangles",
       [](std::vector<unsigned char>& d, const Layout& l) {
         poke(d, l.details + offsetof(dtPolyDetail, triBase), 1000000u);
       }},
      {"a tree leaf past the polygons",
       [](std::vector<unsigned char>& d, const Layout& l) {
         // Without tree nodes there is no leaf to alter, and the write would land on whatever
         // follows.
         ASSERT_GT(l.header.bvNodeCount, 0);
         // In a Detour tree node a value of 0 or more is a leaf's polygon number, while a negative
         // one is a jump to a later node.
         poke(d, l.nodes + offsetof(dtBVNode, i), l.header.polyCount + 40);
       }},
  };
  for (const auto& c : crafts) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy, so a refusal can be laid to one alteration alone.
    BuiltMesh crafted = *good;
    std::vector<unsigned char>& data = crafted.tiles.front().data;
    // The layout is worked out before the alteration runs, so the offsets come from the true
    // counts.
    c.craft(data, Layout(data));
    ASSERT_TRUE(saveMesh(file, digest, crafted, &why)) << why;  // the checksum matches the altered tiles
    EXPECT_FALSE(loadMesh(file, digest, &why));
    // The altered tile is the first, and the reason must name it. A reason about the file as a
    // whole, such as its checksum, would mean that the tile checks were never reached.
    EXPECT_TRUE(why.starts_with("tile 0 at (")) << why;

    log::clearCaptured();
    // Dropping the mesh in memory leaves the crafted file on disk, where the next build finds it,
    // reports it and builds from the scene instead.
    nav().clear();
    ASSERT_TRUE(nav().build(rt()));
    EXPECT_EQ(nav().source(), NavMeshService::Source::Built);
    EXPECT_TRUE(log::captured("is unusable"));
    EXPECT_TRUE(nav().nearestPoint({0, 0, 0}, 1.0f, areaBit(Area::Sidewalk)).has_value());
    nav().clear();
    ASSERT_TRUE(nav().build(rt()));  // the rebuilt file replaced the crafted one
    EXPECT_EQ(nav().source(), NavMeshService::Source::Cache);
  }
}

TEST_F(NavCraftedInputTest, ACacheWriteThatHitsTheFileSizeLimitFailsCleanlyAndKeepsTheOldFile) {
  box("Ground", {0, -0.1f, 0}, {60, 0.2f, 60}, "sidewalk");
  ASSERT_TRUE(nav().build(rt()));
  const std::filesystem::path file = nav().cachePath();
  const uint64_t digest = digestOf(file);
  std::string why;
  const std::optional<BuiltMesh> mesh = loadMesh(file, digest, &why);
  ASSERT_TRUE(mesh) << why;
  // The old file is kept byte for byte, to be compared after the failed write.
  const std::string before = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  // EFBIG rather than SIGXFSZ: the write fails like any other.
  store::testing::FileSizeCap cap;
  ASSERT_TRUE(cap.cap(1024));
  EXPECT_FALSE(saveMesh(file, digest, *mesh, &why));
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  // A file size limit holds for the whole process, so it is lifted before anything else needs to
  // write.
  cap.lift();
  // The cache folder may hold only the old file; a temporary file left by the failed write would
  // show up here.
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
    EXPECT_EQ(e.path(), file) << "no half-written file is left";
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), before);
}

// Calls the mesh builder directly on geometry made by hand, so it needs neither a scene nor a
// cache.
TEST(NavBuildBounds, GeometryTooFarOutIsRefusedBeforeTheTilesAreCounted) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    // Where a second box of 2 m is placed. Together with the ground around the origin it stretches
    // the bounds of the scene.
    math::Vec3 far;
    bool refused;
  } cases[] = {
      {{2.1e9f, 0, 2.1e9f}, true},  // tilesX * tilesY overflowed an int and the count looped
      {{2.1e9f, 0, 0}, true},
      {{0, 0, -3e38f}, true},
      {{1e9f, 0, 0}, true},
      {{0, 1e30f, 0}, true},       // heights reach Recast's cell arithmetic too
      {{inf, 0, 0}, true},
      {{150, 0, 150}, false},
  };
  for (const auto& c : cases) {
    NavGeometry g;
    // Walkable ground near the origin is part of every case, so a refusal cannot come from a lack
    // of it. In the accepted case the scene reaches from -10 to 151 along X and Z.
    g.addBox(math::Mat4(1.0f), {0, -0.1f, 0}, {20, 0.2f, 20}, areaId(Area::Sidewalk));
    g.addBox(glm::translate(math::Mat4(1.0f), c.far), {0, 0, 0}, {2, 2, 2}, kObstacleTop);
    std::string why;
    const auto mesh = buildMesh(g, BuildSettings{}, &why);
    EXPECT_EQ(!mesh, c.refused) << c.far.x << ", " << c.far.y << ", " << c.far.z << ": " << why;
    if (c.refused) {
      // The wording matters as much as the refusal: a build that failed later for another reason
      // would also return no mesh.
      EXPECT_TRUE(why.starts_with("the scene is too large")) << why;
    }
  }
}

}  // namespace
}  // namespace hw::nav
