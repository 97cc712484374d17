// The shipped content names documents of the tree in its comments (scene files, host answers,
// input scripts): each one named must be there for the reader it sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace hw {
namespace {

TEST(ContentReferences, EveryDocumentTheContentNamesExists) {
  const std::filesystem::path content(HW_SOURCE_CONTENT_DIR);
  const std::filesystem::path tree = content.parent_path();
  const std::regex doc(R"(docs/[A-Za-z0-9_.-]+\.md)");
  int named = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(content)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), doc), end; m != end; ++m) {
      ++named;
      EXPECT_TRUE(std::filesystem::is_regular_file(tree / m->str()))
          << std::filesystem::relative(entry.path(), tree).string() << " names " << m->str() << ", which is not there";
    }
  }
  EXPECT_GT(named, 0) << "content/host.json sends its reader to the host's document";
}

}  // namespace
}  // namespace hw
