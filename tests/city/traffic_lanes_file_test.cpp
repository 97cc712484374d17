// The lane graph file a TrafficLanes names: a wrong type or a path out of content gives one
// error line naming the file and the field, and the city runs without lanes.
#include "city/traffic_lanes.h"
#include "game/game_classes.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hw::city {
namespace {

class TrafficLanesFileTest : public ::testing::Test {
 protected:
  TrafficLanesFileTest() {
    std::filesystem::create_directories(content_ / "resources" / "city");
    // Beside the content folder: a path climbing out of it would find this one.
    write(dir_.path() / "outside.json", kGoodGraph);
    log::clearCaptured();
  }

  static constexpr const char* kGoodGraph =
      R"({"crossings": [{"position": [0, 0, 100]}], "lanes": [{"from": [0, 0, 0], "to": [0, 0, 100], "crossing": 0}]})";

  static void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

  // Loads a scene whose one object has a TrafficLanes naming `file`, and returns its graph's lane count.
  size_t lanesAfterLoading(const std::string& file) {
    scene::SceneRuntime::Options o;
    o.contentDir = content_;
    scene::SceneRuntime rt(o);
    game::prepareRuntime(rt);
    const std::string scene =
        R"({"objects": [{"name": "Traffic", "components": [{"type": "TrafficLanes", "file": ")" + file + R"("}]}]})";
    EXPECT_TRUE(rt.loadSceneFromText(scene, "test.json", "Test")) << file;
    rt.runFrame(0.02f);
    scene::SceneObject* traffic = rt.findByName("Traffic");
    TrafficLanes* lanes = traffic ? traffic->component<TrafficLanes>() : nullptr;
    return lanes ? lanes->graph().lanes().size() : 0;
  }

  testing::TempDir dir_;
  std::filesystem::path content_ = dir_ / "content";
};

TEST_F(TrafficLanesFileTest, AWrongTypeNamesTheFileAndTheField) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {R"({"crossings": [{"position": [0, 0, 9]}], "lanes": [{"from": [0, 0, 0], "to": [0, 0, 9], "crossing": "0"}]})",
       "lane 0: 'crossing' expects an integer, not string"},
      {R"({"lanes": [{"from": [0, 0, 0], "to": [0, 0, 9]}, {"from": [0, 0, 0], "to": [0, 0, 9], "axis": 1.5}]})",
       "lane 1: 'axis' expects an integer, not number"},
      {R"({"lanes": [{"from": [0, 0, 0], "to": [0, 0, 9], "next": 0}]})", "lane 0: 'next' expects a list"},
      {R"({"crossings": [{"position": [0, 0, 9], "offset": "2"}], "lanes": []})",
       "crossing 0: 'offset' expects a number, not string"},
      {R"({"stopLine": null, "lanes": []})", "'stopLine' expects a number"},
      // Cars are put on the lanes: a lane out of the world put a body at 3.4e38 and crashed.
      {R"({"lanes": [{"from": [0, 0, 0], "to": [-74, 0, -3.4e38]}]})",
       "lane 0: 'to' lies outside the world (each axis within ±1e+06 m)"},
      {R"({"crossings": [{"position": [2.1e9, 0, 0]}], "lanes": []})", "crossing 0: 'position' lies outside the world"},
  };
  for (const auto& c : cases) {
    write(content_ / "resources" / "city" / "lanes.json", c.text);
    log::clearCaptured();
    EXPECT_EQ(lanesAfterLoading("city/lanes"), 0u) << c.text;
    const std::string expected = (content_ / "resources" / "city" / "lanes.json").string() + ": " + c.says;
    EXPECT_TRUE(log::captured(expected)) << "expected: " << expected << "\nfor: " << c.text;
  }
  write(content_ / "resources" / "city" / "lanes.json", kGoodGraph);
  EXPECT_EQ(lanesAfterLoading("city/lanes"), 1u);
}

TEST_F(TrafficLanesFileTest, TheFileIsAContentNameAndNeverAPathOutOfContent) {
  const std::string absolute = (dir_.path() / "outside").string();
  for (const std::string& file : {std::string("../../outside"), std::string("city/../../../outside"), absolute}) {
    log::clearCaptured();
    EXPECT_EQ(lanesAfterLoading(file), 0u) << file;
    EXPECT_TRUE(log::captured("field 'file' '" + file + "' is not a content name")) << file;
  }
}

}  // namespace
}  // namespace hw::city
