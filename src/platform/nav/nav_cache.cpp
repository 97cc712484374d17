#include "platform/nav/nav_cache.h"

#include <DetourNavMesh.h>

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
constexpr uint32_t kVersion = 1;

uint64_t checksum(const unsigned char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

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

std::filesystem::path cacheFile(const std::filesystem::path& dir, uint64_t digest) {
  char name[40];
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(digest));
  return dir / name;
}

bool saveMesh(const std::filesystem::path& file, uint64_t digest, const BuiltMesh& mesh, std::string* error) {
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

  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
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
  const size_t bodyAt = sizeof kMagic + sizeof version + sizeof storedDigest + sizeof size + sizeof sum;
  if (s.size() - bodyAt != size) return refuse(error, "truncated or padded");
  if (checksum(reinterpret_cast<const unsigned char*>(s.data() + bodyAt), size) != sum)
    return refuse(error, "checksum mismatch");

  BuiltMesh mesh;
  uint32_t count = 0;
  if (!r.get(mesh.origin) || !r.get(mesh.tileWidth) || !r.get(mesh.maxTiles) || !r.get(mesh.maxPolys) || !r.get(count))
    return refuse(error, "short body");
  if (mesh.maxTiles <= 0 || mesh.maxPolys <= 0 || count > static_cast<uint32_t>(mesh.maxTiles) ||
      !(mesh.tileWidth > 0.0f))
    return refuse(error, "bad mesh parameters");
  for (uint32_t i = 0; i < count; ++i) {
    TileBlob t;
    uint32_t n = 0;
    if (!r.get(t.x) || !r.get(t.y) || !r.get(n) || !r.bytes(t.data, n)) return refuse(error, "short tile");
    if (n < sizeof(dtMeshHeader)) return refuse(error, "tile too small");
    mesh.tiles.push_back(std::move(t));
  }
  if (!r.done()) return refuse(error, "trailing bytes");
  return mesh;
}

}  // namespace hw::nav
