/*
 * Writes a built mesh to one binary file and reads it back only after checking it from the outside
 * in. Saving builds the body first, puts magic, version, digest, body size and checksum before it,
 * and renames a temporary file into place. Loading takes the same fields in the same order, so the
 * put calls of saveMesh and the get calls of loadMesh have to change together. The mesh parameters
 * are checked before the tiles, because tileProblem measures each tile against them. Values are
 * stored as raw memory, so a file follows the byte order and type sizes of the machine that wrote
 * it.
 */
#include "platform/nav/nav_cache.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace hw::nav {

namespace {

constexpr char kMagic[8] = {'H', 'W', 'N', 'A', 'V', 'M', 'S', 'H'};
// loadMesh refuses any other number, so raising this along with a layout change turns old files
// into a rebuild instead of misread bytes.
constexpr uint32_t kVersion = 1;
constexpr float kWorldExtent = 1.0e6f;  // metres on each axis, as scene files are held to
constexpr int kMaxTileIndex = 1 << 14;  // buildMesh makes at most this many tiles

// Mixes in one byte at a time, xor first and then a multiply that wraps modulo 2^64, so the order
// of the bytes counts as well as their values. Changing either constant makes existing files fail
// with a checksum mismatch.
uint64_t checksum(const unsigned char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Copies the object's own bytes, so T must hold no pointers. An array binds by reference and keeps
// its size: mesh.origin goes out as all three floats, 12 bytes.
template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A cursor over the file's bytes that refuses to read past the end. at_ never exceeds the size,
// which keeps the subtraction in both checks from wrapping; loadMesh starts it after the magic
// only once the file is known to be that long. It keeps a reference, so the string must outlive
// it.
class Reader {
 public:
  Reader(const std::string& s, size_t from) : s_(s), at_(from) {}
  template <class T>
  bool get(T& v) {
    if (s_.size() - at_ < sizeof v) return false;
    std::memcpy(&v, s_.data() + at_, sizeof v);
    at_ += sizeof v;
    return true;
  }
  bool bytes(std::vector<unsigned char>& v, size_t n) {
    // n comes from the file and may be close to 2^32, so it is compared with what is left before
    // anything is allocated.
    if (s_.size() - at_ < n) return false;
    v.assign(s_.begin() + static_cast<long>(at_), s_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return true;
  }
  bool done() const { return at_ == s_.size(); }

 private:
  const std::string& s_;
  size_t at_;
};

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Detour trusts a tile's header and indices: a count or an index that does not fit the data
// reads and writes past it in addTile and in every query. A checksum only proves the file
// is whole, not that it was made by us, so each tile is checked the way dtCreateNavMeshData
// lays it out before Detour sees it. Empty when the tile is sound.
std::string tileProblem(const TileBlob& t, const BuiltMesh& mesh) {
  dtMeshHeader h;
  std::memcpy(&h, t.data.data(), sizeof h);  // the size was checked; the bytes may be unaligned
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not a Detour tile of this version";
  if (h.x != t.x || h.y != t.y || h.layer != 0) return "its header names another place in the grid";
  // Our builds make ground polygons only: no off-mesh links, one detail mesh per polygon.
  const bool countsFit = h.polyCount > 0 && h.polyCount <= mesh.maxPolys && h.polyCount <= 0xffff &&
                         h.vertCount >= 3 && h.vertCount < 0xffff && h.maxLinkCount >= 0 &&
                         h.maxLinkCount <= h.polyCount * DT_VERTS_PER_POLYGON * 3 && h.detailMeshCount == h.polyCount &&
                         h.detailVertCount >= 0 && h.detailVertCount <= 0xffff * 8 && h.detailTriCount >= 0 &&
                         h.detailTriCount <= h.polyCount * 255 && h.bvNodeCount >= 0 && h.bvNodeCount <= h.polyCount * 2 &&
                         h.offMeshConCount == 0 && h.offMeshBase == h.polyCount;
  // The order of the tests above matters: polyCount is capped at 0xffff before it is multiplied,
  // so the largest product, 65535 * 255 = 16,711,425, stays well inside an int.
  if (!countsFit) return "its counts are out of range";
  // Size of a section rounded up to a multiple of four, as Detour pads its sections: 5 bytes take
  // (5 + 3) & ~3 = 8, and 8 stay 8.
  auto bytes = [](uint64_t count, size_t each) { return (count * each + 3) & ~uint64_t{3}; };
  const uint64_t expected = bytes(1, sizeof(dtMeshHeader)) + bytes(static_cast<uint64_t>(h.vertCount) * 3, sizeof(float)) +
                            bytes(static_cast<uint64_t>(h.polyCount), sizeof(dtPoly)) +
                            bytes(static_cast<uint64_t>(h.maxLinkCount), sizeof(dtLink)) +
                            bytes(static_cast<uint64_t>(h.detailMeshCount), sizeof(dtPolyDetail)) +
                            bytes(static_cast<uint64_t>(h.detailVertCount) * 3, sizeof(float)) +
                            bytes(static_cast<uint64_t>(h.detailTriCount) * 4, 1) +
                            bytes(static_cast<uint64_t>(h.bvNodeCount), sizeof(dtBVNode));
  // Equality is what lets the section copies below run without checks of their own: the last
  // section ends exactly where the blob does.
  if (expected != t.data.size()) return "its counts do not match its size";
  // Comparisons with NaN are false, so the order of min and max proves nothing until both are
  // known to be finite.
  if (!finite3(h.bmin) || !finite3(h.bmax) || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] ||
      h.bmin[2] > h.bmax[2] || !std::isfinite(h.bvQuantFactor) || h.bvQuantFactor < 0.0f ||
      !std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb))
    return "its bounds are not finite";
  // A tile covers its own cell of the grid (and the border Recast adds): bounds that reach
  // further make every query around them search an unbounded number of tiles.
  const float tw = mesh.tileWidth;
  // The grid's second index runs along world z. The test leaves one tile of slack on each side:
  // with origin 0, tileWidth 38.4 and x = 2 the cell starts at 76.8, and bounds from 38.4 to 153.6
  // pass.
  const float cellX = mesh.origin[0] + static_cast<float>(t.x) * tw, cellZ = mesh.origin[2] + static_cast<float>(t.y) * tw;
  if (h.bmin[0] < cellX - tw || h.bmax[0] > cellX + 2 * tw || h.bmin[2] < cellZ - tw || h.bmax[2] > cellZ + 2 * tw ||
      std::fabs(h.bmin[1]) > kWorldExtent || std::fabs(h.bmax[1]) > kWorldExtent)
    return "its bounds lie outside its cell of the grid";

  // The sections, copied out of the blob: it is a byte vector with no alignment promise.
  size_t at = bytes(1, sizeof(dtMeshHeader));
  // Each call moves `at` past one padded section, so the calls below must keep the order of the
  // sum above; leaving one out would shift all that follow. An empty section copies nothing, as
  // the vector's data pointer may then be null.
  auto section = [&]<class T>(std::vector<T>& out, uint64_t count) {
    out.resize(count);
    if (count) std::memcpy(out.data(), t.data.data() + at, count * sizeof(T));
    at += bytes(count, sizeof(T));
  };
  std::vector<float> verts, detailVerts;
  std::vector<dtPoly> polys;
  std::vector<dtLink> links;
  std::vector<dtPolyDetail> details;
  std::vector<unsigned char> detailTris;
  std::vector<dtBVNode> nodes;
  section(verts, static_cast<uint64_t>(h.vertCount) * 3);
  section(polys, static_cast<uint64_t>(h.polyCount));
  section(links, static_cast<uint64_t>(h.maxLinkCount));
  section(details, static_cast<uint64_t>(h.detailMeshCount));
  section(detailVerts, static_cast<uint64_t>(h.detailVertCount) * 3);
  section(detailTris, static_cast<uint64_t>(h.detailTriCount) * 4);
  section(nodes, static_cast<uint64_t>(h.bvNodeCount));

  // NaN is tested by itself because it would slip through both range comparisons. One tile width
  // of slack is allowed on each axis.
  auto inside = [&](const float* v) {
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(v[k]) || v[k] < h.bmin[k] - tw || v[k] > h.bmax[k] + tw) return false;
    return true;
  };
  for (size_t i = 0; i < verts.size(); i += 3)
    if (!inside(&verts[i])) return "a vertex lies outside the tile";
  for (size_t i = 0; i < detailVerts.size(); i += 3)
    if (!inside(&detailVerts[i])) return "a detail vertex lies outside the tile";
  for (size_t p = 0; p < polys.size(); ++p) {
    const dtPoly& poly = polys[p];
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.getType() != DT_POLYTYPE_GROUND)
      return "a polygon has a bad shape";
    for (int k = 0; k < poly.vertCount; ++k) {
      // The loop's bound was just held to DT_VERTS_PER_POLYGON, so verts and neis, which are
      // arrays of that length, are not read past their ends.
      if (poly.verts[k] >= h.vertCount) return "a polygon names a vertex the tile does not hold";
      // Detour stores a neighbour as its index plus one, with 0 for none, so polyCount itself is
      // valid: in a tile of 10 polygons, 10 names polygon 9. With DT_EXT_LINK set the value marks
      // a tile border and is no index.
      const unsigned short nei = poly.neis[k];
      if (!(nei & DT_EXT_LINK) && nei > h.polyCount) return "a polygon names a neighbour the tile does not hold";
    }
    const dtPolyDetail& d = details[p];
    // Widened to 64 bits first, so that a base close to 2^32 cannot wrap round to a small sum.
    // details[p] exists because detailMeshCount equals polyCount.
    if (uint64_t{d.vertBase} + d.vertCount > static_cast<uint64_t>(h.detailVertCount) ||
        uint64_t{d.triBase} + d.triCount > static_cast<uint64_t>(h.detailTriCount))
      return "a detail mesh lies outside the tile";
    for (unsigned k = 0; k < d.triCount; ++k)
      for (int c = 0; c < 3; ++c)
        if (detailTris[(d.triBase + k) * 4 + static_cast<unsigned>(c)] >= poly.vertCount + d.vertCount)
          return "a detail triangle names a vertex the tile does not hold";
  }
  for (int n = 0; n < h.bvNodeCount; ++n) {
    // In a tree of 7 nodes, node 3 may hold -4, since 3 + 4 = 7 is just the end; -5 is refused.
    // Testing i against -bvNodeCount first keeps n - i from overflowing.
    const int i = nodes[static_cast<size_t>(n)].i;
    // A leaf names its polygon; an inner node's negative index is the jump past its subtree.
    if (i >= 0 ? i >= h.polyCount : (i < -h.bvNodeCount || n - i > h.bvNodeCount))
      return "its bounding volume tree points outside the tile";
  }
  return {};
}

std::optional<BuiltMesh> refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::filesystem::path defaultCacheDir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "hornwild" / "nav";
  if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / ".cache" / "hornwild" / "nav";
  return std::filesystem::path("hornwild-cache") / "nav";
}

// The digest is padded to 16 hex digits, so 255 gives navmesh-00000000000000ff.bin. That is 28
// characters and fits the buffer.
std::filesystem::path cacheFile(const std::filesystem::path& dir, uint64_t digest) {
  char name[40];
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(digest));
  return dir / name;
}

bool saveMesh(const std::filesystem::path& file, uint64_t digest, const BuiltMesh& mesh, std::string* error) {
  // The body comes first because the header carries its size and checksum.
  std::string body;
  put(body, mesh.origin);
  put(body, mesh.tileWidth);
  put(body, mesh.maxTiles);
  put(body, mesh.maxPolys);
  put(body, static_cast<uint32_t>(mesh.tiles.size()));
  for (const TileBlob& t : mesh.tiles) {
    put(body, t.x);
    put(body, t.y);
    put(body, static_cast<uint32_t>(t.data.size()));
    body.append(reinterpret_cast<const char*>(t.data.data()), t.data.size());
  }
  std::string out(kMagic, sizeof kMagic);
  put(out, kVersion);
  put(out, digest);
  put(out, static_cast<uint64_t>(body.size()));
  put(out, checksum(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
  out += body;

  // The result is not looked at here: a folder that could not be made shows up as a failed write
  // below.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // The process id keeps two processes that save the same digest out of each other's temporary
  // file. Being in the target's own folder, it can be renamed without crossing file systems.
  const std::filesystem::path temp = file.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f.good()) {
      if (error) *error = "cannot write " + temp.string();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    // The message is taken before the remove below overwrites ec.
    if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<BuiltMesh> loadMesh(const std::filesystem::path& file, uint64_t digest, std::string* error) {
  std::ifstream f(file, std::ios::binary);
  if (!f) return refuse(error, "no file");
  const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (s.size() < sizeof kMagic || std::memcmp(s.data(), kMagic, sizeof kMagic) != 0)
    return refuse(error, "not a navigation mesh file");
  Reader r(s, sizeof kMagic);
  uint32_t version = 0;
  uint64_t storedDigest = 0, size = 0, sum = 0;
  if (!r.get(version) || !r.get(storedDigest) || !r.get(size) || !r.get(sum)) return refuse(error, "short header");
  if (version != kVersion) return refuse(error, "written by another version");
  if (storedDigest != digest) return refuse(error, "built from other geometry");
  // 8 + 4 + 8 + 8 + 8 = 36 bytes, the same fields the reads above have passed; their success also
  // means the subtraction below cannot wrap.
  const size_t bodyAt = sizeof kMagic + sizeof version + sizeof storedDigest + sizeof size + sizeof sum;
  if (s.size() - bodyAt != size) return refuse(error, "truncated or padded");
  if (checksum(reinterpret_cast<const unsigned char*>(s.data() + bodyAt), size) != sum)
    return refuse(error, "checksum mismatch");

  BuiltMesh mesh;
  uint32_t count = 0;
  if (!r.get(mesh.origin) || !r.get(mesh.tileWidth) || !r.get(mesh.maxTiles) || !r.get(mesh.maxPolys) || !r.get(count))
    return refuse(error, "short body");
  // What buildMesh makes: a power of two of tiles sharing Detour's 22 bits with the polygons.
  const bool powersOfTwo = mesh.maxTiles > 0 && mesh.maxPolys > 0 && (mesh.maxTiles & (mesh.maxTiles - 1)) == 0 &&
                           static_cast<int64_t>(mesh.maxTiles) * mesh.maxPolys == (int64_t{1} << 22);
  const bool originInside = finite3(mesh.origin) && std::fabs(mesh.origin[0]) <= kWorldExtent &&
                            std::fabs(mesh.origin[1]) <= kWorldExtent && std::fabs(mesh.origin[2]) <= kWorldExtent;
  // For example, 64 tiles go with 65536 polygons, as 64 * 65536 = 2^22. The tileWidth test is
  // written as a negated range so that NaN fails it too.
  if (!powersOfTwo || count > static_cast<uint32_t>(mesh.maxTiles) || !originInside ||
      !(mesh.tileWidth > 0.0f && mesh.tileWidth <= 1e4f))
    return refuse(error, "bad mesh parameters");
  for (uint32_t i = 0; i < count; ++i) {
    TileBlob t;
    uint32_t n = 0;
    if (!r.get(t.x) || !r.get(t.y) || !r.get(n) || !r.bytes(t.data, n)) return refuse(error, "short tile");
    // tileProblem copies a whole header out of the blob before it looks at anything, so a shorter
    // blob must stop here.
    if (n < sizeof(dtMeshHeader)) return refuse(error, "tile too small");
    if (t.x < 0 || t.y < 0 || t.x >= kMaxTileIndex || t.y >= kMaxTileIndex)
      return refuse(error, "tile " + std::to_string(i) + " lies outside the grid");
    if (std::string why = tileProblem(t, mesh); !why.empty())
      return refuse(error, "tile " + std::to_string(i) + " at (" + std::to_string(t.x) + ", " + std::to_string(t.y) +
                               "): " + why);
    mesh.tiles.push_back(std::move(t));
  }
  // The size field covers the body as a whole; this catches a tile count that is too low for the
  // bytes that follow it.
  if (!r.done()) return refuse(error, "trailing bytes");
  return mesh;
}

}  // namespace hw::nav
