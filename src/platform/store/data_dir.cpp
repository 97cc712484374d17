#include "platform/store/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace hw::store {

namespace {

constexpr const char* kAppFolder = "hornwild";

std::optional<std::filesystem::path> absoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  std::filesystem::path path(value);
  // The XDG rules say a relative value is to be ignored; the same keeps HOME from pointing
  // the store somewhere that depends on the working folder.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> accountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return std::nullopt;
  std::filesystem::path home(found->pw_dir);
  if (!home.is_absolute()) return std::nullopt;
  return home;
}

}  // namespace

std::filesystem::path defaultDataDir() {
  if (auto xdg = absoluteEnv("XDG_DATA_HOME")) return *xdg / kAppFolder;
  auto home = absoluteEnv("HOME");
  if (!home) home = accountHome();
  if (home) return *home / ".local" / "share" / kAppFolder;
  return std::filesystem::path("hornwild-data");
}

std::filesystem::path resolveDataDir(const std::optional<std::filesystem::path>& override) {
  if (override && !override->empty()) return *override;
  return defaultDataDir();
}

}  // namespace hw::store
