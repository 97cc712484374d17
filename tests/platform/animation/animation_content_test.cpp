// The committed controllers and clips read cleanly and fit the figures they are made for.
#include "platform/animation/animation_controller.h"
#include "platform/animation/animation_library.h"
#include "platform/log/log.h"
#include "support/platform_fixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace hw::animation {
namespace {

// Reads the content folder of the source tree, so a change to a controller, clip or figure can
// fail here without a change to the code.
class AnimationContentTest : public testing::PlatformFixture {
 protected:
  AnimationContentTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
  }

  // A copy of a content template carrying a controller of a content file.
  AnimationController& figure(const std::string& from, const std::string& controller) {
    // In these nested braces a list made up of string-and-value pairs becomes a JSON object and
    // other lists become arrays. The extra pair of braces is what makes "objects" and "components"
    // arrays of one.
    nlohmann::json scene = {{"objects",
                             {{{"name", "Figure"},
                               {"from", from},
                               {"components", {{{"type", "AnimationController"}, {"controller", controller}}}}}}}};
    EXPECT_TRUE(rt().loadSceneFromText(scene.dump(), "figure.json", "Figure")) << rt().lastLoadError();
    // The figure carries the same name in every scene built here, so use the reference from the
    // latest call and not one kept from an earlier scene.
    return *rt().findByName("Figure")->component<AnimationController>();
  }
};

TEST_F(AnimationContentTest, EveryClipFileReads) {
  int clips = 0;
  auto* library = rt().service<AnimationLibrary>();
  ASSERT_NE(library, nullptr);
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "animations" / "clips")) {
    const std::string name = entry.path().stem().string();
    // The library is asked by file name without extension, the same way a test below asks for
    // "human_walk". A null result comes with the reason in clipError().
    EXPECT_NE(library->clip(name), nullptr) << library->clipError(name);
    ++clips;
  }
  // An empty folder would otherwise pass without a single clip having been read.
  EXPECT_GE(clips, 1);
}

TEST_F(AnimationContentTest, ControllersFindEveryBoneOfTheirFigures) {
  struct Row {
    const char* from;
    const char* controller;
  };
  // Eight of the figures share the pedestrian controller, so a bone renamed in one of them shows
  // up under that figure's own name.
  const std::vector<Row> rows{
      {"goat/goat_model", "goat"},        {"ragdolls/human", "pedestrian"},   {"ragdolls/girl", "pedestrian"},
      {"ragdolls/police", "pedestrian"},  {"ragdolls/person1", "pedestrian"}, {"ragdolls/person2", "pedestrian"},
      {"ragdolls/person3", "pedestrian"}, {"ragdolls/person4", "pedestrian"}, {"ragdolls/person5", "pedestrian"}};
  for (const Row& r : rows) {
    auto& a = figure(r.from, r.controller);
    // The errors and bones are read after a frame has run, so the controller has had a chance to
    // animate the figure.
    frame();
    EXPECT_EQ(a.dataError(), "") << r.from;
    EXPECT_EQ(a.clipError(), "") << r.from;
    EXPECT_TRUE(a.missingBones().empty()) << r.from << ": " << (a.missingBones().empty() ? "" : a.missingBones()[0]);
    // An empty list of missing bones proves little if hardly any were bound, so at least 9 are
    // required.
    EXPECT_GT(a.boneCount(), 8) << r.from;
  }
}

TEST_F(AnimationContentTest, TheGoatsStatesAreTheOnesItsBehavioursAskFor) {
  auto& a = figure("goat/goat_model", "goat");
  EXPECT_EQ(a.currentState(), "Grounded");
  for (const char* p :
       {"Grounded", "Speed", "HoldingWeapon", "State", "Move", "AxisX", "AxisY", "Jump Forward", "Climb"})
    EXPECT_TRUE(a.hasParameter(p)) << p;
  for (const char* s : {"Crouch", "Jump", "Fall", "Climb", "Get Up Front", "Get Up Back", "attack", "react"}) {
    // Given a start time of 0, the state is entered from its beginning. The name is read back
    // without a frame in between, because play() switches at once.
    a.play(s, 0, 0.0f);
    EXPECT_EQ(a.currentState(), s);
  }
  // Played states return to Grounded at their end.
  for (const char* s : {"Get Up Front", "Get Up Back", "attack", "react", "Climb"}) {
    a.play(s, 0, 0.0f);
    // 100 frames are 2 s, which has to be enough for each of these states to play out. One made
    // longer than that would fail here.
    frames(100);
    EXPECT_EQ(a.currentState(), "Grounded") << s;
  }
  EXPECT_EQ(a.layerIndex("UpperBody"), 1);
  // The parameter acts on the upper body's layer, which is why the state is read from layer 1.
  a.setBool("HoldingWeapon", true);
  frame();
  EXPECT_EQ(a.currentState(1), "Hold");
}

TEST_F(AnimationContentTest, TheGoatFollowsItsBodysParameters) {
  auto& a = figure("goat/goat_model", "goat");
  // One step of the sequence: the parameter to set and the state expected one frame later.
  struct Row {
    const char* parameter;
    float value;  // a bool: 0 or 1
    const char* state;
  };
  // In order: each row starts where the one before left the goat.
  const std::vector<Row> rows{{"State", 0.2f, "Crouch"},
                              {"State", 1.0f, "Grounded"},
                              {"Grounded", 0.0f, "Fall"},
                              {"Grounded", 1.0f, "Grounded"},
                              {"Jump Forward", 1.0f, "Jump"}};
  for (const Row& r : rows) {
    // The setter has to match the parameter's declared type. A trigger takes no value, so the 1 in
    // its row is ignored.
    if (std::string(r.parameter) == "Grounded")
      a.setBool(r.parameter, r.value != 0.0f);
    else if (std::string(r.parameter) == "Jump Forward")
      a.setTrigger(r.parameter);
    else
      a.setFloat(r.parameter, r.value);
    frame();
    EXPECT_EQ(a.currentState(), r.state) << r.parameter << " " << r.value;
  }
  frames(40);  // the jump ends, grounded
  EXPECT_EQ(a.currentState(), "Grounded");
}

TEST_F(AnimationContentTest, PeopleWalkWhenTheMotorSaysForward) {
  auto& a = figure("ragdolls/human", "pedestrian");
  scene::SceneObject* leg = rt().findByName("Figure")->findChild("Armature/Hips/LeftUpLeg");
  ASSERT_NE(leg, nullptr);
  // Read before the first frame, while the leg still has its rest pose. The clip's rotations are
  // applied on top of this one.
  const math::Quat rest = leg->localRotation();
  auto walk = rt().service<AnimationLibrary>()->clip("human_walk");
  ASSERT_NE(walk, nullptr);
  const BoneTrack* track = nullptr;
  for (const BoneTrack& t : walk->tracks)
    if (t.bone == "LeftUpLeg") track = &t;
  ASSERT_NE(track, nullptr);
  // Set before the first frame, since the loop below compares the leg from frame 0 on.
  a.setFloat("Forward", 0.4f);  // walking pace: the walk clip alone
  for (int i = 0; i < 30; ++i) {
    frame();
    const math::Quat expected =
        rest * sampleRotation(track->rotations, clipTime(a.normalizedTime(), true, walk->length));
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so 0.99999 allows about half a
    // degree.
    EXPECT_GT(std::abs(glm::dot(expected, leg->localRotation())), 0.99999f) << "frame " << i;
  }
  // Walking is a blend within one state, so the state's name is Locomotion and not that of the
  // clip.
  EXPECT_EQ(a.currentState(), "Locomotion");
}

// The scene for looking at the clips (tests/data/scenes/animation_look.json) keeps its figures whole.
TEST_F(AnimationContentTest, TheLookSceneFindsEveryBone) {
  std::ifstream in(std::string(HW_TEST_DATA_DIR) + "/scenes/animation_look.json");
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  ASSERT_TRUE(rt().loadSceneFromText(ss.str(), "animation_look.json", "Look")) << rt().lastLoadError();
  frames(2);
  struct Row {
    const char* object;
    const char* child;  // empty: the object itself
  };
  for (const Row& r :
       std::vector<Row>{{"Walking goat", "Animator"}, {"Running goat", "Animator"}, {"Walking person", ""}}) {
    scene::SceneObject* o = rt().findByName(r.object);
    ASSERT_NE(o, nullptr) << r.object;
    // Looks at the first character: an empty string has just its terminator there, and the object
    // itself is used.
    if (*r.child) o = o->findChild(r.child);
    ASSERT_NE(o, nullptr) << r.object;
    auto* a = o->component<AnimationController>();
    ASSERT_NE(a, nullptr) << r.object;
    EXPECT_TRUE(a->missingBones().empty()) << r.object;
    EXPECT_EQ(a->clipError(), "") << r.object;
    EXPECT_GT(a->boneCount(), 8) << r.object;
  }
}

// The examples of docs/animation-format.md read as documented: the clip as a clip, the states
// inside a controller of their parameters.
TEST_F(AnimationContentTest, TheDocumentedExamplesRead) {
  std::ifstream in(std::string(HW_DOCS_DIR) + "/animation-format.md");
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str();
  std::vector<nlohmann::json> blocks;
  // Collects the fenced JSON blocks in the order of the document. The opening fence with its line
  // break is 8 characters: one found at 100 has its text from 108 up to the next fence. The search
  // then goes on behind the 3 closing marks, so a closing fence is not taken for an opening one.
  for (size_t at = doc.find("```json\n"); at != std::string::npos; at = doc.find("```json\n", at)) {
    at += 8;
    const size_t end = doc.find("```", at);
    // parse() throws on invalid JSON, so a damaged example fails the test here.
    blocks.push_back(nlohmann::json::parse(doc.substr(at, end - at)));
    at = end + 3;
  }
  // The blocks are used by position below, so an example added to the document or moved within it
  // needs a change here as well.
  ASSERT_EQ(blocks.size(), 3u);
  std::string error;
  auto clip = parseClip(blocks[0], "example", error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->tracks.size(), 2u);
  // The second and third examples are bare states, so they are wrapped in a layer, with their
  // parameters declared, before the graph can be parsed.
  const nlohmann::json graph = {{"parameters", {{{"name", "Move"}}, {{"name", "Speed"}}}},
                                {"layers", {{{"states", {blocks[1], blocks[2]}}}}}};
  auto parsed = parseGraph(graph, error);
  ASSERT_NE(parsed, nullptr) << error;
  // The state at index 1 is the document's third block, and its single blend entry must survive
  // the parsing.
  EXPECT_EQ(parsed->layers[0].states[1].blend.size(), 1u);
}

}  // namespace
}  // namespace hw::animation
