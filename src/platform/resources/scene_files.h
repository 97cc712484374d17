#pragma once
// Where scenes come from: content/scenes/NAME.json by name, any file by path, and the list of
// scenes by build index (content/scenes/build.json).

#include <filesystem>
#include <string>
#include <vector>

namespace hw::resources {

/// A file's text, or the reason it could not be read (naming the file).
struct FileText {
  std::string text;
  std::string error;
  bool ok() const { return error.empty(); }
};

/// Reads a whole file; `what` says what it was meant to be ("scene 'Gameplay'").
FileText readFile(const std::filesystem::path& file, const std::string& what);

/// content/scenes/NAME.json. A scene name never leaves content/scenes.
std::filesystem::path scenePath(const std::filesystem::path& contentDir, const std::string& name);
bool isValidSceneName(const std::string& name);

/// content/resources/PATH.json, or empty when the path could leave content/resources.
std::filesystem::path resourcePath(const std::filesystem::path& contentDir, const std::string& path);

/// Scene names by build index, read once from content/scenes/build.json (logged when bad).
class BuildList {
 public:
  explicit BuildList(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}
  const std::vector<std::string>& scenes();

 private:
  std::filesystem::path contentDir_;
  std::vector<std::string> scenes_;
  bool read_ = false;
};

}  // namespace hw::resources
