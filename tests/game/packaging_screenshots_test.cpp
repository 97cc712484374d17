// The pictures the AppStream metadata lists: each is in the tree under packaging/screenshots/,
// a 1280x720 PNG the game rendered (scripts/screenshots), named by the project's homepage plus
// its path in the tree.
#include "support/read_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace hw::game {
namespace {

// Checks the pictures named in the packaging metadata: a regex pulls the homepage and then each
// image element out of the XML, the homepage prefix is cut from the URL to find the file on disk,
// and the file's first 24 bytes give its real size. The helper joins four bytes with the highest
// first, so 0, 0, 5, 0 gives 5 * 256 = 1280; its offset may be 20 at most.
uint32_t bigEndian(const std::array<unsigned char, 24>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | static_cast<uint32_t>(b[at + 3]);
}

TEST(PackagingScreenshots, EveryListedPictureIsAGameRenderedPngInTheTree) {
  const std::filesystem::path packaging = std::filesystem::path(HW_SOURCE_CONTENT_DIR).parent_path() / "packaging";
  const std::string xml = testing::readFile(packaging / "com.quillmoor.hornwild.metainfo.xml");
  const std::regex homepage(R"re(<url type="homepage">([^<]+)</url>)re");
  std::smatch home;
  ASSERT_TRUE(std::regex_search(xml, home, homepage));
  const std::regex image(R"re(<image type="source" width="(\d+)" height="(\d+)">([^<]+)</image>)re");
  std::vector<std::string> listed;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator(); ++it) {
    const std::string url = (*it)[3];
    SCOPED_TRACE(url);
    const std::string prefix = home[1].str() + "/";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It has to hold before substr cuts the prefix off below.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << "named by the homepage plus the path in the tree";
    ASSERT_EQ(url.rfind("https://", 0), 0u);
    const std::filesystem::path file = packaging.parent_path() / url.substr(prefix.size());
    std::ifstream png(file, std::ios::binary);
    ASSERT_TRUE(png) << file << " is not in the tree (scripts/screenshots renders it)";
    // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type, which puts the
    // width at byte 16 and the height at byte 20.
    std::array<unsigned char, 24> head{};
    png.read(reinterpret_cast<char*>(head.data()), head.size());
    // A shorter file stops the test here, before zeros left in the buffer are read as a size.
    ASSERT_EQ(png.gcount(), 24);
    const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), head.begin()));
    EXPECT_EQ(bigEndian(head, 16), static_cast<uint32_t>(std::stoul((*it)[1])));
    EXPECT_EQ(bigEndian(head, 20), static_cast<uint32_t>(std::stoul((*it)[2])));
    EXPECT_EQ(bigEndian(head, 16), 1280u);
    EXPECT_EQ(bigEndian(head, 20), 720u);
    EXPECT_LT(std::filesystem::file_size(file), 1024u * 1024u) << "kept small";
    listed.push_back(url);
  }
  EXPECT_GE(listed.size(), 3u) << "the metadata shows the game";
}

}  // namespace
}  // namespace hw::game
