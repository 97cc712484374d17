/*
 * Locates and reads JSON files under the content folder: paths are built without touching the
 * disk, file text comes back with an error message in place of an exception, and the scene list is
 * kept after its first read.
 */
#include "platform/resources/scene_files.h"

#include "platform/log/log.h"
#include "platform/resources/content_name.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace hw::resources {

FileText readFile(const std::filesystem::path& file, const std::string& what) {
  FileText out;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.error = file.string() + ": no such file (" + what + ")";
    return out;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // An empty file sets failbit on `ss`, not badbit on `in`, so it gives empty text and no error.
  if (in.bad()) {
    out.error = file.string() + ": cannot be read (" + what + ")";
    return out;
  }
  out.text = ss.str();
  return out;
}

bool isValidSceneName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

std::filesystem::path scenePath(const std::filesystem::path& contentDir, const std::string& name) {
  return contentDir / "scenes" / (name + ".json");
}

std::filesystem::path resourcePath(const std::filesystem::path& contentDir, const std::string& path) {
  if (!isSafeContentName(path)) return {};
  return contentDir / "resources" / (path + ".json");
}

const std::vector<std::string>& BuildList::scenes() {
  if (read_) return scenes_;
  // Set before the read, so a failure is logged once and later calls return the empty list.
  read_ = true;
  auto path = contentDir_ / "scenes" / "build.json";
  std::ifstream in(path);
  if (!in) {
    log::error("{}: cannot read the list of scenes by build index", path.string());
    return scenes_;
  }
  try {
    auto j = nlohmann::json::parse(in);
    for (const auto& s : j.at("scenes")) scenes_.push_back(s.get<std::string>());
  } catch (const std::exception& e) {
    log::error("{}: expects {{\"scenes\": [\"MainMenu\", ...]}}: {}", path.string(), e.what());
    // Drops names added before a bad entry: ["A", 5] gives no scenes, not A alone.
    scenes_.clear();
  }
  return scenes_;
}

}  // namespace hw::resources
