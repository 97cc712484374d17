// The scene file format's documentation shows a scene of the game; it must keep loading.

#include "support/scene_fixture.h"

#include <fstream>
#include <sstream>
#include <string>

namespace hw {
namespace {

class SceneFormatDocTest : public testing::SceneFixture {};

// The example of docs/scene-format.md loads as documented.
TEST_F(SceneFormatDocTest, TheDocumentedExampleLoads) {
  std::ifstream in(std::string(HW_DOCS_DIR) + "/scene-format.md");
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string doc = ss.str();
  const std::string open = "```json\n";
  size_t start = doc.find(open);
  ASSERT_NE(start, std::string::npos);
  start += open.size();
  size_t end = doc.find("```", start);
  ASSERT_TRUE(rt().loadSceneFromText(doc.substr(start, end - start), "scene-format.md", "Example")) << rt().lastLoadError();
  scene::SceneObject* goat = rt().findByTag("Player");
  ASSERT_NE(goat, nullptr);
  EXPECT_EQ(goat->name(), "Player");
  EXPECT_NE(rt().camera(), nullptr);
}


}  // namespace
}  // namespace hw
