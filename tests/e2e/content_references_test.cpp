// What the shipped content refers to: the documents it names in its comments (scene files, host
// answers, input scripts) are there, and every behaviour of the game is placed somewhere a
// player meets it.
#include "game/game_classes.h"
#include "platform/platform_services.h"
#include "platform/scene/class_info.h"

#include "support/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace hw {
namespace {

TEST(ContentReferences, EveryDocumentTheContentNamesExists) {
  const std::filesystem::path content(HW_SOURCE_CONTENT_DIR);
  const std::filesystem::path tree = content.parent_path();
  const std::regex doc(R"(docs/[A-Za-z0-9_.-]+\.md)");
  int named = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(content)) {
    if (!entry.is_regular_file()) continue;
    const std::string text = testing::readFile(entry.path());
    for (std::sregex_iterator m(text.begin(), text.end(), doc), end; m != end; ++m) {
      ++named;
      EXPECT_TRUE(std::filesystem::is_regular_file(tree / m->str()))
          << std::filesystem::relative(entry.path(), tree).string() << " names " << m->str() << ", which is not there";
    }
  }
  EXPECT_GT(named, 0) << "content/host.json sends its reader to the host's document";
}

TEST(ContentReferences, EveryBehaviourOfTheGameIsPlacedInAShippedSceneOrResource) {
  scene::ComponentRegistry platformOnly;
  platform::registerPlatformClasses(platformOnly);
  const std::vector<std::string> platformNames = platformOnly.names();
  const std::set<std::string> platform(platformNames.begin(), platformNames.end());
  scene::ComponentRegistry all;
  game::registerGameClasses(all);

  const std::filesystem::path content(HW_SOURCE_CONTENT_DIR);
  std::string shipped;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(content)) {
    const std::filesystem::path& f = entry.path();
    // Scenes kept only for the tests do not count as shipped.
    if (!entry.is_regular_file() || f.extension() != ".json" || f.filename().string().rfind("test_", 0) == 0) continue;
    shipped += testing::readFile(f);
  }
  // Placed in the main menu, which another part of the tree lays out.
  const std::set<std::string> menuPlacements = {"ButtonOpenAD", "googlesignin", "AnimationPlayScript"};
  // Nothing to meet: a class with no behaviour, and the logging facade of static calls only.
  const std::set<std::string> nothingToMeet = {"newscripted", "OrvelDebug"};
  for (const std::string& name : all.names()) {
    if (platform.count(name) || menuPlacements.count(name) || nothingToMeet.count(name)) continue;
    const std::regex use("\"type\":\\s*\"" + name + "\"");
    EXPECT_TRUE(std::regex_search(shipped, use)) << name << " is registered but no shipped scene or resource uses it";
  }
}

}  // namespace
}  // namespace hw
