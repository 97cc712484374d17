/*
 * Checks clip parsing, key sampling and the posing of bones by the animation controller. The first
 * tests call the sampling and parsing functions directly. The others write clip files into a
 * temporary content folder, load a small skeleton with a controller from inline JSON, run frames
 * of a fixed length and read bone rotations back as degrees about X. Clips have to be written
 * before the rig is loaded, because clip errors are already expected straight after the load.
 * Expected blends come from a closed formula, so a different blending method shows up as a
 * difference in degrees.
 */
#include "platform/animation/animation_clip.h"
#include "platform/animation/animation_controller.h"
#include "platform/animation/animation_library.h"
#include "platform/log/log.h"
#include "platform/platform_services.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace hw::animation {
namespace {

math::Quat aboutX(float degrees) { return math::fromEuler(math::Vec3(degrees, 0.0f, 0.0f)); }

// Where the normalised blend of two turns about one axis, `degrees` apart, lands at `w`.
float blendedDegrees(float degrees, float w) {
  // A turn by an angle has quaternion parts cos(half) and sin(half), so mixing it linearly with
  // identity (1, 0) and taking atan2 gives half the resulting angle; the ratio makes normalising
  // unnecessary. At w = 0.5 the result is exactly half the turn, but 60 degrees at w = 0.2 gives
  // about 11.73, not 12.
  const float half = glm::radians(degrees) / 2.0f;
  return glm::degrees(2.0f * std::atan2(w * std::sin(half), (1.0f - w) + w * std::cos(half)));
}

TEST(ClipSampling, SlerpsBetweenKeysAndHoldsOutside) {
  std::vector<RotationKey> keys{{0.0f, aboutX(0.0f)}, {1.0f, aboutX(90.0f)}, {2.0f, aboutX(-30.0f)}};
  prepareKeys(keys);
  struct Row {
    float time;
    float expected;  // degrees about X
  };
  // Times before the first key and after the last return that key's rotation. Between keys the
  // turn is even: 1.5 s is half way from 90 to -30, which is 30.
  const std::vector<Row> rows{{-1.0f, 0.0f}, {0.0f, 0.0f},  {0.5f, 45.0f},  {0.25f, 22.5f},
                              {1.0f, 90.0f}, {1.5f, 30.0f}, {2.0f, -30.0f}, {3.0f, -30.0f}};
  for (const Row& r : rows)
    EXPECT_LT(math::angle(sampleRotation(keys, r.time), aboutX(r.expected)), 0.05f) << "at " << r.time;
  // A track without keys samples as identity, so it adds no turn.
  EXPECT_LT(math::angle(sampleRotation({}, 0.3f), math::kIdentity), 1e-3f);
}

TEST(ClipSampling, LerpsPositions) {
  const std::vector<PositionKey> keys{{0.0f, math::Vec3(0.0f)}, {2.0f, math::Vec3(2.0f, -4.0f, 1.0f)}};
  // 0.5 s is a quarter of the 2 s between the keys, so each component is a quarter of the second
  // key's: 0.5, -1 and 0.25.
  const math::Vec3 mid = samplePosition(keys, 0.5f);
  EXPECT_NEAR(mid.x, 0.5f, 1e-5f);
  EXPECT_NEAR(mid.y, -1.0f, 1e-5f);
  EXPECT_NEAR(mid.z, 0.25f, 1e-5f);
  // Past the last key the position holds, as rotations do.
  EXPECT_NEAR(samplePosition(keys, 9.0f).y, -4.0f, 1e-5f);
}

TEST(ClipSampling, LoopingWrapsAndOthersClamp) {
  struct Row {
    double normalized;
    bool loop;
    float expected;  // seconds into a 2 s clip
  };
  // The input counts passes of the state, not seconds. A looping state keeps the fraction, so 3.75
  // gives 0.75 x 2 s = 1.5 s, and exactly 1.0 is already the start of the next pass. Otherwise the
  // value is clamped to 0..1 first, so 1.25 stays at the clip's end and -1 at its start.
  const std::vector<Row> rows{{0.25, true, 0.5f},  {1.25, true, 0.5f},  {3.75, true, 1.5f}, {1.0, true, 0.0f},
                              {0.25, false, 0.5f}, {1.25, false, 2.0f}, {7.0, false, 2.0f}, {-1.0, false, 0.0f}};
  for (const Row& r : rows)
    EXPECT_NEAR(clipTime(r.normalized, r.loop, 2.0f), r.expected, 1e-5f) << r.normalized << (r.loop ? " loop" : "");
}

TEST(ClipSampling, BadClipsAreClearErrors) {
  struct Row {
    const char* json;
    const char* error;
  };
  // These texts are all well-formed JSON, since parse would throw before parseClip ran; malformed
  // text is covered by the clip file test further down. The match is on part of the message, so
  // the wording around it may change.
  const std::vector<Row> rows{
      {R"([1, 2])", "expects an object"},
      {R"({"bones": {"Leg": {"rotation": [[0, 1, 2, 3]]}}})", "'length' expects seconds above 0"},
      {R"({"length": 1, "bones": {}})", "'bones' expects"},
      {R"({"length": 1, "bones": {"Leg": {"rotation": [[0, 1, 2]]}}})",
       "bone 'Leg' rotation key 0 expects [time, x, y, z]"},
      {R"({"length": 1, "bones": {"Leg": {"rotation": [[0, 0, 0, 0], [2, 1, 1, 1]]}}})", "outside the clip"},
      {R"({"length": 1, "bones": {"Leg": {"position": [[0.5, 0, 0, 0], [0.5, 1, 1, 1]]}}})", "times must rise"},
      {R"({"length": 1, "bones": {"Leg": {"scale": [[0, 1, 1, 1]]}}})", "unknown key 'scale'"},
      {R"({"length": 1, "bones": {"Leg": {"rotation": [[0, "a", 0, 0]]}}})", "not a number"},
      {R"({"length": 1, "bones": {"Leg": {}}, "loop": true})", "unknown key 'loop'"},
  };
  for (const Row& r : rows) {
    std::string error;
    EXPECT_EQ(parseClip(nlohmann::json::parse(r.json), "x", error), nullptr) << r.json;
    EXPECT_NE(error.find(r.error), std::string::npos) << error;
  }
  std::string error;
  // The counterpart to the refused rows: a key exactly at the clip's length is still inside it,
  // and rotation and position keys of one bone share a single track.
  auto good =
      parseClip(nlohmann::json::parse(R"({"length": 2, "bones": {"Leg": {"rotation": [[0, 0, 0, 0], [2, 90, 0, 0]],
                                                   "position": [[1, 0, 1, 0]]}}})"),
                "good", error);
  ASSERT_NE(good, nullptr) << error;
  EXPECT_EQ(good->tracks.size(), 1u);
  EXPECT_EQ(good->tracks[0].rotations.size(), 2u);
  EXPECT_EQ(good->tracks[0].positions.size(), 1u);
}

// A content folder of its own with clips, and a skeleton built in code:
// Rig / Hips / { LegLeft, LegRight, Spine / Neck / Head }.
class PoseTest : public ::testing::Test {
 protected:
  // Captured log lines are cleared here so that a line from an earlier test cannot satisfy a check
  // in this one. The platform classes are registered before a scene names AnimationController as a
  // component type.
  PoseTest() {
    std::filesystem::create_directories(dir_ / "animations" / "clips");
    log::setConsoleEnabled(false);
    log::clearCaptured();
    scene::SceneRuntime::Options o;
    o.contentDir = dir_.path();
    rt_ = std::make_unique<scene::SceneRuntime>(o);
    platform::registerPlatformClasses(rt_->classes());
    platform::installPlatformServices(*rt_);
  }

  void writeClip(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before a rig reads it. Writing the same name again replaces the clip.
    std::ofstream(dir_ / "animations" / "clips" / (name + ".json")) << text;
  }
  // Every listed bone held at `degrees` about X for the whole clip.
  void constantClip(const std::string& name, float degrees,
                    std::vector<std::string> bones = {"LegLeft", "LegRight", "Neck"}) {
    nlohmann::json b = nlohmann::json::object();
    // A single key at time 0 is enough, because sampling holds the last key for the rest of the
    // clip. Spine and Head are left out of the default bones, which lets the mask test see what
    // the upper layer alone does to them.
    for (const auto& bone : bones) b[bone] = {{"rotation", {{0, degrees, 0, 0}}}};
    writeClip(name, nlohmann::json{{"length", 1}, {"bones", b}}.dump());
  }

  // The path is relative to Rig, such as "Hips/Spine/Neck". Both lookups are dereferenced
  // unchecked, so a rig must be loaded and the bone must exist.
  scene::SceneObject& bone(const std::string& path) { return *rt_->findByName("Rig")->findChild(path); }

  // The skeleton, loaded as a scene file, with a controller of this inline data on its root.
  AnimationController& rig(const std::string& data) {
    // The caller gives parameters, layers and the like; the component type is added here. Tests
    // that build several rigs finish reading one before they load the next, and look up bones
    // afresh through bone().
    nlohmann::json component = nlohmann::json::parse(data);
    component["type"] = "AnimationController";
    // Hips stands at height 1 and LegLeft is turned 10 degrees about Z at rest, so a pose that
    // replaced the rest transform instead of adding to it would be noticed.
    const nlohmann::json skeleton = nlohmann::json::parse(R"({"name": "Hips", "position": [0, 1, 0], "children": [
        {"name": "LegLeft", "position": [-0.2, 0, 0], "rotation": [0, 0, 10]},
        {"name": "LegRight", "position": [0.2, 0, 0]},
        {"name": "Spine", "children": [{"name": "Neck", "children": [{"name": "Head"}]}]}]})");
    nlohmann::json scene = {{"objects", {{{"name", "Rig"}, {"components", {component}}, {"children", {skeleton}}}}}};
    EXPECT_TRUE(rt_->loadSceneFromText(scene.dump(), "rig.json", "Rig")) << rt_->lastLoadError();
    return *rt_->findByName("Rig")->component<AnimationController>();
  }

  void frames(int n, float delta = 0.02f) {
    // Frames run one at a time, so transitions, fades and events advance in steps of delta, as in
    // play.
    for (int i = 0; i < n; ++i) rt_->runFrame(delta);
  }

  // Rotation of a bone relative to its rest rotation, in degrees about X.
  float angleOf(const std::string& path, const math::Quat& rest = math::kIdentity) {
    math::Quat rel = glm::inverse(rest) * bone(path).localRotation();
    // Euler angles may come back as 0 to 360, so a value above 180 is turned into its negative
    // equivalent: 340 becomes -20.
    const float x = math::toEuler(rel).x;
    return x > 180.0f ? x - 360.0f : x;
  }

  // Declared before the runtime, so the folder is created first and removed last, after the
  // runtime that reads from it is gone.
  hw::testing::TempDir dir_{"hornwild-pose"};
  std::unique_ptr<scene::SceneRuntime> rt_;
};

TEST_F(PoseTest, StateClipIsSampledOntoTheBonesRelativeToTheirRest) {
  writeClip("swing", R"({"length": 2, "bones": {
      "LegLeft": {"rotation": [[0, 0, 0, 0], [1, 40, 0, 0], [2, 0, 0, 0]]},
      "Hips": {"position": [[0, 0, 0, 0], [2, 0, 0.5, 0]]}}})");
  // The state lasts 1 s: the 2 s clip is stretched over one pass.
  auto& a = rig(R"({"layers": [{"states": [{"name": "Walk", "length": 1, "loop": true, "clip": "swing"}]}]})");
  EXPECT_EQ(a.clipError(), "");
  const math::Quat legRest = math::fromEuler(math::Vec3(0.0f, 0.0f, 10.0f));
  struct Row {
    int frames;  // at 0.05 s
    float leg;   // degrees about X past its rest
    float hipsHeight;
  };
  // The rows continue one another, so frames add up to 1, 10, 20 and 23. After the first, 0.05 of
  // a pass is 0.1 s into the stretched clip: the leg is at 40 x 0.1 = 4 degrees, and the hips are
  // 0.5 x 0.05 = 0.025 above their rest height of 1. Frame 23 is 0.15 into the second pass, giving
  // 12 degrees and 1.075.
  const std::vector<Row> rows{
      {1, 4.0f, 1.025f}, {9, 40.0f, 1.25f}, {10, 0.0f, 1.0f} /* wrapped to the start */, {3, 12.0f, 1.075f}};
  for (const Row& r : rows) {
    frames(r.frames, 0.05f);
    EXPECT_NEAR(angleOf("Hips/LegLeft", legRest), r.leg, 0.05f) << a.normalizedTime();
    EXPECT_NEAR(bone("Hips").localPosition().y, r.hipsHeight, 1e-4f) << a.normalizedTime();
    EXPECT_NEAR(bone("Hips").localPosition().x, 0.0f, 1e-6f);
  }
  // Bones no clip names are not written.
  EXPECT_NEAR(bone("Hips/LegRight").localPosition().x, 0.2f, 1e-6f);
  // LegLeft and Hips, the two bones the clip has tracks for.
  EXPECT_EQ(a.boneCount(), 2);
}

// The crowd's level of detail: the machine runs every frame wherever the figure is; its bones
// are posed at a rate falling with the camera's distance, never off-screen or beyond the pose
// range, and at once when it comes back into view.
TEST_F(PoseTest, LevelOfDetailPosesLessOftenFarOffAndNeverOffScreen) {
  writeClip("turn", R"({"length": 1, "bones": {"Neck": {"rotation": [[0, 0, 0, 0], [1, 90, 0, 0]]}}})");
  // The long state makes each 0.02 s frame turn the neck by 90 x 0.0002 = 0.018 degrees. That is
  // enough for every pose written to differ from the last, while the whole test, under 3 s, stays
  // far from the end of the clip, where the pose would stop changing.
  auto& a = rig(R"({"layers": [{"states": [{"name": "Turn", "length": 100, "clip": "turn"}]}]})");
  a.levelOfDetail = true;
  auto& camera = rt_->createObject("Camera");
  rt_->setCamera(&camera);
  scene::SceneObject& figure = *rt_->findByName("Rig");
  frames(1);
  struct Row {
    const char* where;
    math::Vec3 at;  // the figure, with the camera at the origin looking along +Z
    int posedOf8;   // frames of 8 that write the bones
  };
  using AC = AnimationController;
  // Distances sit one unit inside or outside the controller's own range constants, so the rows
  // follow if those are tuned. In view the rates are every frame, every second and every fourth.
  // The last row shows that a close figure is posed every frame even behind the camera.
  const std::vector<Row> rows{
      {"near, in view", {0, 0, AC::kFullRateRange - 1}, 8},
      {"middle, in view", {0, 0, AC::kHalfRateRange - 1}, 4},
      {"far, in view", {0, 0, AC::kPoseRange - 1}, 2},
      {"beyond the pose range", {0, 0, AC::kPoseRange + 1}, 0},
      {"behind the camera", {0, 0, -AC::kFullRateRange + 1}, 0},
      {"beside the camera, out of view", {-AC::kFullRateRange + 1, 0, -2}, 0},
      {"behind, but close", {0, 0, -AC::kAlwaysPosedRange + 1}, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    figure.setPosition(r.at);
    frames(8);  // settles the rate's phase and any catch-up after the last row
    int posed = 0;
    for (int i = 0; i < 8; ++i) {
      const math::Quat before = bone("Hips/Spine/Neck").localRotation();
      const double time = a.normalizedTime();
      frames(1);
      EXPECT_GT(a.normalizedTime(), time) << "the machine runs every frame";
      // An exact comparison works as a count of writes, because the clip never gives the same
      // rotation on two successive frames here.
      posed += bone("Hips/Spine/Neck").localRotation() != before ? 1 : 0;
    }
    EXPECT_EQ(posed, r.posedOf8);
  }
  // Back in view far off: posed on its first frame there, with the machine's time.
  figure.setPosition({0, 0, -20});
  frames(5);
  figure.setPosition({0, 0, AC::kPoseRange - 1});
  frames(1);
  const float shown = angleOf("Hips/Spine/Neck");
  // The tolerance is tight enough to catch a stale pose: one left from before the five frames
  // behind the camera would lag by 6 x 0.018 = 0.108 degrees.
  EXPECT_NEAR(shown, 90.0f * static_cast<float>(a.normalizedTime()), 0.05f);  // the 1 s clip over the 100 s state
  // Without the switch every frame is posed wherever the figure is.
  a.levelOfDetail = false;
  figure.setPosition({0, 0, -AC::kPoseRange - 10});
  const math::Quat before = bone("Hips/Spine/Neck").localRotation();
  frames(1);
  EXPECT_NE(bone("Hips/Spine/Neck").localRotation(), before);
}

TEST_F(PoseTest, ANonLoopingStateHoldsItsLastPose) {
  writeClip("rise", R"({"length": 1, "bones": {"Neck": {"rotation": [[0, 0, 0, 0], [1, 60, 0, 0]]}}})");
  auto& a = rig(R"({"layers": [{"states": [{"name": "Rise", "length": 0.5, "clip": "rise"}]}]})");
  // 0.2 s of a 0.5 s state is 0.4 of a pass, and 0.4 x 60 = 24 degrees.
  frames(10);  // 0.2 s of 0.5
  EXPECT_NEAR(angleOf("Hips/Spine/Neck"), 24.0f, 0.05f);
  frames(40);
  EXPECT_NEAR(angleOf("Hips/Spine/Neck"), 60.0f, 0.05f);
  // The machine's time goes on past 1 while the pose stays at the last key; the clamp is applied
  // when the clip is sampled, not to the state's time.
  EXPECT_GT(a.normalizedTime(), 1.0f);
}

TEST_F(PoseTest, FadeMovesThePoseFromTheOldStateToTheNewOverItsLength) {
  constantClip("low", 0.0f);
  constantClip("high", 60.0f);
  auto& a = rig(R"({"parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"states": [{"name": "Low", "loop": true, "clip": "low"}, {"name": "High", "loop": true, "clip": "high"}],
                "transitions": [{"from": "Low", "to": "High", "fade": 0.2, "conditions": [{"parameter": "Go", "set": true}]}]}]})");
  frames(2);
  EXPECT_NEAR(angleOf("Hips/LegRight"), 0.0f, 0.05f);
  // With no fade under way the current state has full weight.
  EXPECT_FLOAT_EQ(a.fadeWeight(), 1.0f);
  a.setTrigger("Go");
  frames(1);  // the transition is taken; its fade starts at 0
  EXPECT_EQ(a.currentState(), "High");
  EXPECT_NEAR(a.fadeWeight(), 0.0f, 1e-5f);
  EXPECT_NEAR(angleOf("Hips/LegRight"), 0.0f, 0.05f);
  // The fade takes ten frames of 0.02 s, and the two extra steps check that the weight stops at 1.
  // The tolerance tells the normalised linear blend from an even turn: at weight 0.2 they are
  // about 0.27 degrees apart.
  for (int step = 1; step <= 12; ++step) {
    frames(1);
    const float w = std::min(1.0f, step * 0.02f / 0.2f);
    EXPECT_NEAR(a.fadeWeight(), w, 1e-4f) << step;
    EXPECT_NEAR(angleOf("Hips/LegRight"), blendedDegrees(60.0f, w), 0.05f) << step;
    EXPECT_NEAR(angleOf("Hips/Spine/Neck"), blendedDegrees(60.0f, w), 0.05f) << step;
  }
}

TEST_F(PoseTest, AFadeBegunDuringAFadeStartsFromThePoseShown) {
  constantClip("a", 0.0f);
  constantClip("b", 80.0f);
  constantClip("c", 40.0f);
  auto& a = rig(
      R"({"layers": [{"states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "b"}, {"name": "C", "clip": "c"}]}]})");
  frames(1);
  // A fade asked for from code already advances on the next frame, so five frames make 0.1 of 0.2
  // s. A fade from a transition spends the frame that takes it at weight 0.
  a.crossFade("B", 0.2f);
  frames(5);  // half way: 40 degrees
  EXPECT_NEAR(angleOf("Hips/LegRight"), 40.0f, 0.1f);
  a.crossFade("C", 0.1f);
  frames(1);  // the fade to C starts from the 40 shown, and C is 40: no jump either way
  EXPECT_NEAR(angleOf("Hips/LegRight"), 40.0f, 0.1f);
  // This interrupts the fade to C after one of its five frames. Three frames give weight 0.6 from
  // the 40 degrees shown towards 0.
  a.crossFade("A", 0.1f);
  frames(3);
  EXPECT_NEAR(angleOf("Hips/LegRight"), 40.0f - blendedDegrees(40.0f, 0.6f), 0.05f);
  a.play("B");  // no fade: cuts
  frames(1);
  EXPECT_NEAR(angleOf("Hips/LegRight"), 80.0f, 0.1f);
}

TEST_F(PoseTest, BlendTreeMixesIdleWalkAndRunByMoveAndSpeed) {
  constantClip("idle", 0.0f);
  constantClip("walk", 30.0f);
  constantClip("run", 60.0f);
  auto& a = rig(R"({"parameters": [{"name": "Move"}, {"name": "Speed", "default": 1}],
    "layers": [{"states": [{"name": "Grounded", "loop": true, "blend": {"parameter": "Move", "children": [
        {"threshold": 0, "clip": "idle"},
        {"threshold": 1, "blend": {"parameter": "Speed", "children": [
            {"threshold": 1, "clip": "walk"}, {"threshold": 2, "clip": "run", "speed": 2}]}}]}}]}]})");
  struct Row {
    float move, speed, degrees;
  };
  // Move mixes idle with the inner tree's result, and Speed mixes walk with run inside it. Move
  // 0.5 with Speed 2 is therefore half of run's 60, which is 30. Values outside the thresholds
  // take the nearest child: Speed 5 is plain run, and Move -1 is plain idle.
  const std::vector<Row> rows{
      {0.0f, 1.0f, 0.0f},  {0.5f, 1.0f, 15.0f}, {0.25f, 1.0f, blendedDegrees(30.0f, 0.25f)},
      {1.0f, 1.0f, 30.0f}, {1.0f, 1.5f, 45.0f}, {1.0f, 1.75f, 30.0f + blendedDegrees(30.0f, 0.75f)},
      {2.0f, 2.0f, 60.0f}, {0.5f, 2.0f, 30.0f}, {-1.0f, 0.0f, 0.0f},
      {1.0f, 5.0f, 60.0f}};
  for (const Row& r : rows) {
    a.setFloat("Move", r.move);
    a.setFloat("Speed", r.speed);
    frames(1);
    EXPECT_NEAR(angleOf("Hips/LegRight"), r.degrees, 0.1f) << "Move " << r.move << " Speed " << r.speed;
  }
}

TEST_F(PoseTest, BlendChildSpeedsSetHowFastTheStateRuns) {
  constantClip("walk", 0.0f);
  constantClip("run", 10.0f);
  auto& a = rig(R"({"parameters": [{"name": "Speed"}],
    "layers": [{"states": [{"name": "Go", "length": 1, "loop": true, "blend": {"parameter": "Speed", "children": [
        {"threshold": 1, "clip": "walk"}, {"threshold": 2, "clip": "run", "speed": 3}]}}]}]})");
  struct Row {
    float speed;
    float rate;  // passes per second
  };
  // The rate is the mean of the child speeds by blend weight: Speed 1.5 gives 0.5 x 1 + 0.5 x 3 =
  // 2, and 1.25 gives 0.75 x 1 + 0.25 x 3 = 1.5. Below the first threshold walk alone counts.
  const std::vector<Row> rows{{1.0f, 1.0f}, {2.0f, 3.0f}, {1.5f, 2.0f}, {1.25f, 1.5f}, {0.0f, 1.0f}};
  for (const Row& r : rows) {
    a.setFloat("Speed", r.speed);
    // Restarts the state, so each row measures from 0 rather than adding to the row before.
    a.play("Go", 0, 0.0f);
    frames(10);
    EXPECT_NEAR(a.normalizedTime(), 0.2f * r.rate, 1e-4f) << r.speed;
  }
}

// Counts the operation an animation event calls.
class StepCounter : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PoseTestStepCounter";
  // Registers the method under the name that the event data below gives as its operation.
  static void describe(scene::ClassBuilder<StepCounter>& c) { c.operation("Step", &StepCounter::step); }
  void step() { ++steps; }
  int steps = 0;
};

TEST_F(PoseTest, EventsOfABlendStateComeOncePerPassAtItsRate) {
  rt_->classes().add<StepCounter>();
  constantClip("walk", 0.0f);
  constantClip("run", 10.0f);
  struct Row {
    float speed;  // 1: walking, one pass a second; 2: running, two
    int frames;   // at 0.05 s
    int steps;    // one event a pass, half way through it
  };
  // Each row loads a fresh rig, so counts start from 0. Walking for 9 frames reaches 0.45 of a
  // pass, short of the event at 0.5, and 11 frames reach 0.55. Running for 6 frames covers 0.3 s x
  // 2 = 0.6 of a pass, so the event has come once.
  const std::vector<Row> rows{{1.0f, 9, 0},  {1.0f, 11, 1}, {1.0f, 30, 2}, {2.0f, 6, 1},
                              {2.0f, 20, 2}, {2.0f, 40, 4}, {2.0f, 4, 0}};
  for (const Row& r : rows) {
    auto& a = rig(R"({"parameters": [{"name": "Speed"}],
      "layers": [{"states": [{"name": "Go", "length": 1, "loop": true, "blend": {"parameter": "Speed", "children": [
          {"threshold": 1, "clip": "walk"}, {"threshold": 2, "clip": "run", "speed": 2}]}}],
        "events": [{"state": "Go", "time": 0.5, "operation": "Step"}]}]})");
    // Added after the load but before the first frame, so no event can pass uncounted.
    auto& counter = rt_->findByName("Rig")->addComponent<StepCounter>();
    a.setFloat("Speed", r.speed);
    frames(r.frames, 0.05f);
    EXPECT_EQ(counter.steps, r.steps) << "Speed " << r.speed << " x " << r.frames << " frames";
  }
}

TEST_F(PoseTest, MaskedLayerOverridesOnlyItsBonesByItsWeight) {
  constantClip("base", 10.0f);
  constantClip("upper", 70.0f, {"LegLeft", "LegRight", "Neck", "Spine", "Head"});
  struct Row {
    const char* mask;
    float weight;
    float leg, spine, neck, head;  // Spine and Head only the upper clip keys: the base holds them at rest
  };
  // A mask entry covers the named bone and those below it, so "Neck" takes Head along, and an
  // empty mask covers the whole skeleton. At weight 0.5 the neck lies half way from the base's 10
  // to 70, at 40, while the head starts from its rest at 0 and reaches 35.
  const std::vector<Row> rows{
      {R"(["Neck"])", 1.0f, 10.0f, 0.0f, 70.0f, 70.0f},
      {R"(["Neck"])", 0.5f, 10.0f, 0.0f, 40.0f, 35.0f},
      {R"(["Spine"])", 1.0f, 10.0f, 70.0f, 70.0f, 70.0f},
      {R"([])", 1.0f, 70.0f, 70.0f, 70.0f, 70.0f},
  };
  for (const Row& r : rows) {
    rig(std::string(R"({"layers": [{"states": [{"name": "B", "clip": "base"}]},
         {"name": "Upper", "weight": )") +
        std::to_string(r.weight) + R"(, "mask": )" + r.mask + R"(, "states": [{"name": "U", "clip": "upper"}]}]})");
    frames(1);
    const std::string where = std::string(r.mask) + " x " + std::to_string(r.weight);
    EXPECT_NEAR(angleOf("Hips/LegRight"), r.leg, 0.1f) << where;
    EXPECT_NEAR(angleOf("Hips/Spine"), r.spine, 0.1f) << where;
    EXPECT_NEAR(angleOf("Hips/Spine/Neck"), r.neck, 0.1f) << where;
    EXPECT_NEAR(angleOf("Hips/Spine/Neck/Head"), r.head, 0.1f) << where;
  }
}

TEST_F(PoseTest, UpperLayerStateWithoutAClipLeavesTheBaseAlone) {
  constantClip("base", 10.0f);
  constantClip("hold", 50.0f, {"Neck"});
  auto& a = rig(R"({"parameters": [{"name": "Hold", "type": "bool"}],
    "layers": [{"states": [{"name": "B", "clip": "base"}]},
               {"name": "Upper", "mask": ["Neck"], "states": [{"name": "Empty"}, {"name": "Hold", "clip": "hold"}],
                "transitions": [{"from": "Empty", "to": "Hold", "fade": 0.1, "conditions": [{"parameter": "Hold", "equals": true}]}]}]})");
  frames(2);
  // The upper layer is in its state without a clip; had that counted as a rest pose, the masked
  // neck would read 0 here instead of the base's 10.
  EXPECT_NEAR(angleOf("Hips/Spine/Neck"), 10.0f, 0.1f);
  a.setBool("Hold", true);
  frames(1);  // taken: the upper layer fades in from nothing over 0.1 s
  frames(2);
  // Two frames into the 0.1 s fade the weight is 0.4, applied between the base's 10 degrees and
  // the clip's 50.
  EXPECT_NEAR(angleOf("Hips/Spine/Neck"), 10.0f + blendedDegrees(40.0f, 0.4f), 0.05f);
  frames(5);
  EXPECT_NEAR(angleOf("Hips/Spine/Neck"), 50.0f, 0.1f);
  // The leg is outside the mask and stays with the base throughout.
  EXPECT_NEAR(angleOf("Hips/LegRight"), 10.0f, 0.1f);
}

TEST_F(PoseTest, MissingBoneIsNamedAndTheOthersStillMove) {
  writeClip(
      "tail",
      R"({"length": 1, "bones": {"Tail": {"rotation": [[0, 30, 0, 0]]}, "Neck": {"rotation": [[0, 30, 0, 0]]}}})");
  auto& a = rig(R"({"layers": [{"states": [{"name": "Wag", "clip": "tail"}]}]})");
  frames(3);
  // Three frames have run, yet the name is listed once.
  ASSERT_EQ(a.missingBones(), std::vector<std::string>{"Tail"});
  EXPECT_TRUE(log::captured("the clips move bones 'Tail' that are not under 'Rig'"));
  EXPECT_NEAR(angleOf("Hips/Spine/Neck"), 30.0f, 0.1f);
}

TEST_F(PoseTest, BadOrMissingClipFilesPoseNothingAndTheMachineRunsOn) {
  writeClip("broken", "{\"length\": ");
  writeClip("late", R"({"length": 1, "bones": {"Neck": {"rotation": [[0, 0, 0, 0], [3, 1, 1, 1]]}}})");
  struct Row {
    const char* clip;
    const char* error;
  };
  // In order: a file that does not exist, text cut off in the middle, a key later than the clip's
  // end, and a clip name holding a path, which is refused as a name.
  const std::vector<Row> rows{{"absent", "absent.json: cannot read the clip file"},
                              {"broken", "broken.json: not valid JSON"},
                              {"late", "late.json: bone 'Neck' rotation key 1: time 3"},
                              {"../../x", "is not a plain file name"}};
  for (const Row& r : rows) {
    // Without this, a message from an earlier row could pass for this row's.
    log::clearCaptured();
    auto& a = rig(std::string(R"({"parameters": [{"name": "Go", "type": "trigger"}],
      "layers": [{"states": [{"name": "A", "clip": ")") +
                  r.clip + R"("}, {"name": "B"}],
                  "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "set": true}]}]}]})");
    EXPECT_NE(a.clipError().find(r.error), std::string::npos) << a.clipError();
    EXPECT_TRUE(log::captured(r.error)) << r.error;
    const math::Quat before = bone("Hips/Spine/Neck").localRotation();
    frames(2);
    EXPECT_LT(math::angle(bone("Hips/Spine/Neck").localRotation(), before), 1e-3f);
    // A state whose clip failed to load still takes its transitions, so a bad file costs the pose
    // and not the behaviour.
    a.setTrigger("Go");
    frames(1);
    EXPECT_EQ(a.currentState(), "B") << r.clip;
  }
}

TEST_F(PoseTest, SwitchedOffItWritesNoBoneAndRebuildPutsTheRestPoseBack) {
  constantClip("bent", 45.0f);
  auto& a = rig(R"({"layers": [{"states": [{"name": "Bent", "clip": "bent"}]}]})");
  frames(1);
  EXPECT_NEAR(angleOf("Hips/LegRight"), 45.0f, 0.1f);
  a.setEnabled(false);
  bone("Hips/LegRight").setLocalRotation(aboutX(-20.0f));  // as a ragdoll would
  frames(3);
  // While the controller is off, a rotation set by other code stays as it was set.
  EXPECT_NEAR(angleOf("Hips/LegRight"), -20.0f, 0.1f);
  a.setEnabled(true);
  frames(1);
  EXPECT_NEAR(angleOf("Hips/LegRight"), 45.0f, 0.1f);
  // Changing the layer data takes effect through rebuild. No frame runs before the check, so it is
  // rebuild itself that returns the leg to the rest it had when loaded, not to the -20 set by
  // hand.
  a.layers[0].states[0].clip.clear();
  a.rebuild();
  EXPECT_NEAR(angleOf("Hips/LegRight"), 0.0f, 0.1f);
  EXPECT_EQ(a.boneCount(), 0);
}

TEST_F(PoseTest, RootNamesWhereTheBonesAreLookedFor) {
  constantClip("bent", 30.0f, {"Neck"});
  struct Row {
    const char* root;
    bool found;
  };
  // An empty root means the controller's own object. Bones are found at any depth below the root,
  // so Hips and Hips/Spine both lead to Neck, while LegLeft has no Neck under it. The last entry
  // has to stay last, because the log check after the loop reads what that pass left behind.
  for (const Row& r :
       std::vector<Row>{{"", true}, {"Hips", true}, {"Hips/Spine", true}, {"Hips/LegLeft", false}, {"Nope", false}}) {
    log::clearCaptured();
    auto& a =
        rig(std::string(R"({"root": ")") + r.root + R"(", "layers": [{"states": [{"name": "B", "clip": "bent"}]}]})");
    frames(1);
    EXPECT_NEAR(angleOf("Hips/Spine/Neck"), r.found ? 30.0f : 0.0f, 0.1f) << r.root;
    EXPECT_EQ(a.missingBones().empty(), r.found) << r.root;
  }
  EXPECT_TRUE(log::captured("its root 'Nope' is not a child of it"));
}

TEST_F(PoseTest, SpawnedCopiesPoseTheirOwnBones) {
  constantClip("low", 0.0f);
  constantClip("high", 50.0f);
  scene::SceneObject& source = rt_->createTemplate("Walker");
  rt_->createTemplateChild(source, "Neck");
  auto& c = source.addComponent<AnimationController>();
  // The layers are set on the template before spawning, so both copies start with the same states.
  c.layers = {{"Base", "", {{"Low", 1.0f, true, 1.0f, "low"}, {"High", 1.0f, true, 1.0f, "high"}}, {}, {}}};
  auto* one = rt_->spawn(source, math::Vec3(0.0f), math::kIdentity);
  auto* two = rt_->spawn(source, math::Vec3(2.0f, 0.0f, 0.0f), math::kIdentity);
  frames(1);
  one->component<AnimationController>()->play("High");
  frames(1);
  auto degrees = [](scene::SceneObject* o) {
    return math::angle(o->findChild("Neck")->localRotation(), math::kIdentity);
  };
  EXPECT_NEAR(degrees(one), 50.0f, 0.1f);
  EXPECT_NEAR(degrees(two), 0.0f, 0.1f);
  // The template's own neck stays at rest: posing the copies must not write through to their
  // source.
  EXPECT_NEAR(math::angle(source.findChild("Neck")->localRotation(), math::kIdentity),
              0.0f, 1e-3f);
}

TEST_F(PoseTest, BlendByAParameterThatIsNotAFloatIsRefused) {
  constantClip("x", 1.0f);
  auto& a = rig(R"({"parameters": [{"name": "On", "type": "bool"}],
    "layers": [{"states": [{"name": "S", "blend": {"parameter": "On", "children": [{"threshold": 0, "clip": "x"}]}}]}]})");
  // Blend parameters are checked when the rig is loaded, so the error is there without running a
  // frame. A parameter of the wrong type and an undeclared one give different messages.
  EXPECT_NE(a.dataError().find("blends by 'On', which is not a float parameter"), std::string::npos) << a.dataError();
  auto& b = rig(
      R"({"layers": [{"states": [{"name": "S", "blend": {"parameter": "Nope", "children": [{"threshold": 0, "clip": "x"}]}}]}]})");
  EXPECT_NE(b.dataError().find("'Nope', which is not a declared parameter"), std::string::npos) << b.dataError();
}

}  // namespace
}  // namespace hw::animation
