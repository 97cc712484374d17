// The page on adding a behaviour lists the game's classes in frame order; it must say what the
// composition root registers, so a newcomer who reads it puts a class where it runs.

#include "game/game_classes.h"
#include "platform/platform_services.h"
#include "platform/scene/class_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hw {
namespace {

// Holds the class table of a documentation page against the component registry. One reader turns
// the table's rows into name and header pairs; the other registers the platform's classes alone,
// then the game's full set, and keeps the difference sorted by order. The first test compares the
// two name lists element by element, so a class in the wrong place fails as surely as an absent
// one. The second opens the header each row names and searches its text for the class declaration.
struct DocRow {
  std::string name;
  std::string header;
};

std::vector<DocRow> documentedClasses() {
  std::ifstream in(std::string(HW_DOCS_DIR) + "/adding-a-behaviour.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str();
  const size_t table = doc.find("## The classes in frame order");
  if (table == std::string::npos) return {};
  std::vector<DocRow> rows;
  // A row must be exactly two backticked cells from the first character to the last; a line of any
  // other shape is skipped without an error.
  const std::regex row(R"(^\| `(\w+)` \| `([\w/.]+)` \|$)");
  std::istringstream lines(doc.substr(table));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) rows.push_back({m[1], m[2]});
  }
  return rows;
}

// The game's classes in registration order: what the full registry holds beyond the platform's.
std::vector<std::string> registeredGameClasses() {
  scene::ComponentRegistry platformOnly;
  platform::registerPlatformClasses(platformOnly);
  const std::vector<std::string> platformNames = platformOnly.names();
  const std::set<std::string> platform(platformNames.begin(), platformNames.end());
  scene::ComponentRegistry all;
  game::registerGameClasses(all);
  // Pairs sort by order first and by name second, so classes with equal order come out
  // alphabetically.
  std::vector<std::pair<size_t, std::string>> ordered;
  for (const std::string& name : all.names())
    if (!platform.count(name)) ordered.emplace_back(all.orderOf(*all.find(name)), name);
  std::sort(ordered.begin(), ordered.end());
  std::vector<std::string> out;
  for (const auto& [order, name] : ordered) out.push_back(name);
  return out;
}

TEST(AddingABehaviourPage, ListsEveryRegisteredClassInFrameOrder) {
  const std::vector<DocRow> rows = documentedClasses();
  ASSERT_FALSE(rows.empty()) << "docs/adding-a-behaviour.md has no class table";
  std::vector<std::string> documented;
  for (const DocRow& r : rows) documented.push_back(r.name);
  EXPECT_EQ(documented, registeredGameClasses());
}

TEST(AddingABehaviourPage, EachClassLivesInTheHeaderItNames) {
  for (const DocRow& r : documentedClasses()) {
    std::ifstream in(std::filesystem::path(HW_SOURCE_CONTENT_DIR).parent_path() / "src" / r.header);
    ASSERT_TRUE(in) << r.name << ": no header " << r.header;
    std::stringstream ss;
    ss << in.rdbuf();
    // Matches both "class X : public" and "class X final : public"; a forward declaration alone
    // does not pass.
    EXPECT_TRUE(std::regex_search(ss.str(), std::regex("\\bclass " + r.name + " (final )?: public")))
        << r.header << " does not declare " << r.name;
  }
}

}  // namespace
}  // namespace hw
