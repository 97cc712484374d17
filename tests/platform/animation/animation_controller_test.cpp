/*
 * Drives the animation state machine and checks which state each layer is in, how far it has
 * played and which events it fires. Most tests build one object from inline JSON, set parameters
 * or call play(), run frames of 0.02 s and then read the controller and the Recorder beside it.
 * Parameters act when the next frame runs, while play() acts at once. Times are read as a fraction
 * of a pass: 0.4 s into a state of 0.5 s is 0.8. The last tests read the graph from files in a
 * temporary content folder instead.
 */
#include "platform/animation/animation_controller.h"

#include "platform/animation/register_components.h"
#include "platform/log/log.h"
#include "platform/platform_services.h"
#include "platform/scene/class_builder.h"
#include "support/platform_fixture.h"

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace hw::animation {
namespace {

// Counts the operations animation events call on it.
class Recorder : public scene::Behaviour {
 public:
  // The name by which the scenes built in goat() ask for this component.
  static constexpr std::string_view kTypeName = "AnimationTestRecorder";
  // Ties the operation names used in the graph's events to the methods. An event whose name is not
  // registered here finds no receiver.
  static void describe(scene::ClassBuilder<Recorder>& c) {
    c.operation("Step", &Recorder::step).operation("Hit", &Recorder::hit).operation("Restart", &Recorder::restart);
  }
  void step() { ++steps; }
  void hit() { ++hits; }
  // Calls back into the controller while it is still handling its events. The explicit 0 matters:
  // without a time, play() would let the running Attack continue.
  void restart() {
    ++restarts;
    object().component<AnimationController>()->play("Attack", 0, 0.0f);
  }
  // Nothing resets these counts. They start at 0 again because each goat() call loads a scene with
  // a new Recorder.
  int steps = 0, hits = 0, restarts = 0;
};

// Idle <-> Walk on Forward, any -> Jump on a trigger, Jump -> Idle at its end, Attack -> Idle at
// its end (or on Crouch), Walk steps twice a pass; a second layer for the upper body.
constexpr const char* kGraph = R"({
  "parameters": [{"name": "Forward", "type": "float"}, {"name": "Crouch", "type": "bool"},
                 {"name": "Jump", "type": "trigger"}],
  "layers": [
    {"name": "Base", "defaultState": "Idle",
     "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Walk", "length": 0.5, "loop": true},
                {"name": "Jump", "length": 0.2}, {"name": "Attack", "length": 0.5},
                {"name": "Slow", "length": 1, "speed": 0.5}],
     "transitions": [
       {"from": "any", "to": "Jump", "conditions": [{"parameter": "Jump", "set": true}]},
       {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Forward", "greater": 0.1}]},
       {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Forward", "less": 0.1}]},
       {"from": "Jump", "to": "Idle", "exitTime": 1},
       {"from": "Attack", "to": "Idle", "exitTime": 1},
       {"from": "Attack", "to": "Idle", "conditions": [{"parameter": "Crouch", "equals": true}]}],
     "events": [{"state": "Walk", "time": 0.1, "operation": "Step"}, {"state": "Walk", "time": 0.35, "operation": "Step"},
                {"state": "Attack", "time": 0.25, "operation": "Hit"}, {"state": "Jump", "time": 0, "operation": "Hit"}]},
    {"name": "Upper", "states": [{"name": "Arms", "length": 2, "loop": true}, {"name": "Wave", "length": 1}]}]
})";

class AnimationControllerTest : public testing::PlatformFixture {
 protected:
  AnimationControllerTest() {
    // Has to come before any scene is loaded, as the loader finds component types by their
    // registered names.
    rt().classes().add<Recorder>();
    log::setConsoleEnabled(false);
    log::clearCaptured();
  }

  // A goat with a controller of the given inline data (the graph above by default).
  AnimationController& goat(const std::string& data = kGraph) {
    auto j = nlohmann::json::parse(data);
    nlohmann::json component = {{"type", "AnimationController"}};
    // Copies the graph's top-level keys next to "type", so the graph is inline data of the
    // component and no file is read.
    for (auto& [k, v] : j.items()) component[k] = v;
    nlohmann::json scene = {
        {"objects", {{{"name", "Goat"}, {"components", {component, {{"type", "AnimationTestRecorder"}}}}}}}};
    EXPECT_TRUE(rt().loadSceneFromText(scene.dump(), "goat.json", "Goat")) << rt().lastLoadError();
    // Kept for recorder(), which may therefore be called only after goat() and always means the
    // object of the latest scene.
    SceneObject_ = rt().findByName("Goat");
    return *SceneObject_->component<AnimationController>();
  }
  Recorder& recorder() { return *SceneObject_->component<Recorder>(); }

  scene::SceneObject* SceneObject_ = nullptr;
};

TEST_F(AnimationControllerTest, StartsInTheDefaultStates) {
  auto& a = goat();
  EXPECT_TRUE(a.dataError().empty()) << a.dataError();
  EXPECT_EQ(a.layerCount(), 2);
  EXPECT_EQ(a.currentState(0), "Idle");
  EXPECT_EQ(a.currentState(1), "Arms");  // no default: the first state
  EXPECT_EQ(a.layerIndex("Upper"), 1);
  // A layer index out of range, above or below, gives an empty name instead of failing.
  EXPECT_EQ(a.currentState(2), "");
  EXPECT_EQ(a.currentState(-1), "");
}

TEST_F(AnimationControllerTest, ParameterConditionsMoveBetweenStates) {
  auto& a = goat();
  // Below the 0.1 that the transition to Walk asks for, so the goat must stay in Idle.
  a.setFloat("Forward", 0.05f);
  frame();
  EXPECT_EQ(a.currentState(), "Idle");
  a.setFloat("Forward", 0.8f);
  frame();
  EXPECT_EQ(a.currentState(), "Walk");
  EXPECT_FLOAT_EQ(a.getFloat("Forward"), 0.8f);
  a.setFloat("Forward", 0.0f);
  frame();
  EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimationControllerTest, ExitTimeWaitsForTheEndOfThePass) {
  auto& a = goat();
  a.play("Attack");
  frames(20);  // 0.4 s of 0.5 s
  EXPECT_EQ(a.currentState(), "Attack");
  EXPECT_NEAR(a.normalizedTime(), 0.8f, 1e-4);
  frames(6);
  EXPECT_EQ(a.currentState(), "Idle");
  // Idle counts its own time from its entry. Had it taken over Attack's time, the value would be
  // near 1.
  EXPECT_LT(a.normalizedTime(), 0.2f);
}

TEST_F(AnimationControllerTest, BoolConditionCutsAStateShort) {
  auto& a = goat();
  a.play("Attack");
  frame();
  // Attack has two ways to Idle. After two frames it is at 0.04 s of 0.5 s, far from its exit
  // time, so the bool alone can have ended it.
  a.setBool("Crouch", true);
  EXPECT_TRUE(a.getBool("Crouch"));
  frame();
  EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimationControllerTest, TriggerIsConsumedOnce) {
  auto& a = goat();
  a.setTrigger("Jump");
  EXPECT_TRUE(a.getTrigger("Jump"));
  frame();
  EXPECT_EQ(a.currentState(), "Jump");
  // The transition uses the trigger up. Left set, it would send the goat back into Jump, because
  // that transition starts from any state.
  EXPECT_FALSE(a.getTrigger("Jump"));
  // 15 frames are 0.3 s, longer than the jump; the 15 after them would show a second jump.
  frames(15);  // Jump lasts 0.2 s, then back to Idle, and it stays there
  EXPECT_EQ(a.currentState(), "Idle");
  frames(15);
  EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimationControllerTest, ResetTriggerCancelsIt) {
  auto& a = goat();
  a.setTrigger("Jump");
  // Both calls come before a frame runs, so no transition ever sees the trigger set.
  a.resetTrigger("Jump");
  frames(3);
  EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimationControllerTest, EventsFireOncePerPassOfALoopingState) {
  struct Case {
    float delta;
    int frames;
    int steps;  // two events a 0.5 s pass, at 0.1 and 0.35
  };
  // Fine and coarse frames see the same events; 0.7 s reaches 0.1 of the second pass, 0.95 s not its 0.35.
  const std::vector<Case> cases{{0.02f, 25, 2}, {0.02f, 50, 4}, {0.35f, 2, 3}, {0.25f, 4, 4}, {0.3f, 5, 6}};
  for (const Case& c : cases) {
    auto& a = goat();
    a.play("Walk");
    // Needed to stay in Walk: Forward starts at 0, and anything under 0.1 leads back to Idle.
    a.setFloat("Forward", 1.0f);
    frames(c.frames, c.delta);
    EXPECT_EQ(a.currentState(), "Walk");
    EXPECT_EQ(recorder().steps, c.steps) << c.delta << " × " << c.frames;
  }
  // Longer than a frame may be (the clock clamps those): every pass crossed still counts.
  auto& a = goat();
  a.play("Walk");
  a.setFloat("Forward", 1.0f);
  // Calls advance() directly to get past the clock's limit. Three passes with two events each are
  // crossed in a single step.
  a.advance(1.5f);
  EXPECT_EQ(recorder().steps, 6);
}

TEST_F(AnimationControllerTest, EventOfANonLoopingStateFiresOnceAndOneAtEntryFiresAtEntry) {
  auto& a = goat();
  a.play("Attack");
  a.speed = 0.2f;  // 0.4 s into its 0.5 s, long past its event at 0.25 s
  frames(100);
  EXPECT_EQ(recorder().hits, 1);
  a.speed = 1.0f;
  // Taken from Attack, since the transition to Jump starts from any state. It also ends Attack
  // before its exit time.
  a.setTrigger("Jump");
  frame();  // into Jump; its event at 0 s fires with its first frame
  EXPECT_EQ(recorder().hits, 1);
  frame();
  EXPECT_EQ(recorder().hits, 2);
  frames(20);
  // Jump is long over after 20 frames, and neither its end nor the return to Idle fires the event
  // again.
  EXPECT_EQ(recorder().hits, 2);
}

TEST_F(AnimationControllerTest, SpeedZeroHolds) {
  auto& a = goat();
  // Enters Attack behind its event, which lies at half of the pass. Events skipped by a late start
  // are not made up for, so the hits stay at 0.
  a.play("Attack", 0, 0.9f);
  a.speed = 0.0f;
  frames(50);
  EXPECT_EQ(a.currentState(), "Attack");
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.9f);
  EXPECT_EQ(recorder().hits, 0);
  a.speed = -1.0f;  // counts as 0
  frames(5);
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.9f);
  a.speed = 1.0f;
  // 0.05 s of Attack are left at 0.9. Four frames are 0.08 s, enough to reach the exit at normal
  // speed.
  frames(4);
  EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimationControllerTest, StateSpeedScalesItsTime) {
  auto& a = goat();
  a.play("Slow");
  a.speed = 2.0f;
  // The controller's speed and the state's own are multiplied, so 0.2 s of frames move Slow by 0.2
  // s of its 1 s.
  frames(10);  // 0.2 s × 2 × 0.5
  EXPECT_NEAR(a.normalizedTime(), 0.2f, 1e-4);
}

TEST_F(AnimationControllerTest, EventCallingPlayRestartsTheStateWithoutAnExtraTransition) {
  auto& a = goat(R"({"layers": [{"states": [{"name": "Attack", "length": 0.5}, {"name": "Idle"}],
                     "transitions": [{"from": "Attack", "to": "Idle", "exitTime": 0.5}],
                     "events": [{"state": "Attack", "time": 0.25, "operation": "Restart"}]}]})");
  a.play("Attack");
  // The event at 0.25 s and the exit at half of 0.5 s fall due in the same frame. The event goes
  // first and sets Attack back to its start, so the exit is no longer reached when it is tested.
  frames(13);  // 0.26 s: the event restarts Attack before the exit time is tested
  EXPECT_EQ(recorder().restarts, 1);
  EXPECT_EQ(a.currentState(), "Attack");
  EXPECT_LT(a.normalizedTime(), 0.1f);
}

TEST_F(AnimationControllerTest, PlayingTheCurrentStateContinuesItUnlessGivenATime) {
  auto& a = goat();
  struct Row {
    const char* state;
    float time;      // kContinue: none given
    float expected;  // normalised time after the call
  };
  // Each row follows 0.1 s in Attack (0.5 s long): 0.2 of a pass.
  const std::vector<Row> rows{{"Attack", AnimationController::kContinue, 0.2f},
                              {"Attack", 0.0f, 0.0f},
                              {"Attack", 0.5f, 0.5f},
                              {"Attack", -3.0f, 0.2f}};
  for (const Row& r : rows) {
    // An explicit 0 starts Attack over, so every row begins at the same point whatever the row
    // before left behind.
    a.play("Attack", 0, 0.0f);
    frames(5);
    a.play(r.state, 0, r.time);
    EXPECT_NEAR(a.normalizedTime(), r.expected, 1e-4f) << r.time;
  }
  // Played every frame, it plays through to its exit.
  a.play("Idle", 0, 0.0f);
  for (int i = 0; i < 20; ++i) {
    a.play("Attack");
    frame();
  }
  // 20 frames are 0.4 s of 0.5 s, so calling play() every frame did not set the state back. The
  // one hit is from this run: the rows above never played past 0.25 s.
  EXPECT_NEAR(a.normalizedTime(), 0.8f, 1e-4f);
  EXPECT_EQ(recorder().hits, 1);
}

TEST_F(AnimationControllerTest, LayersRunApartAndPlayPicksOne) {
  auto& a = goat();
  a.play("Wave", 1);
  frames(10);
  EXPECT_EQ(a.currentState(0), "Idle");
  EXPECT_EQ(a.currentState(1), "Wave");
  // Both layers ran the same 0.2 s in states of 1 s, one after play() and the other untouched
  // since the start.
  EXPECT_NEAR(a.normalizedTime(1), 0.2f, 1e-4);
  EXPECT_NEAR(a.normalizedTime(0), 0.2f, 1e-4);
  // An unknown state and an unknown layer are logged, and the current state is left as it was.
  a.play("Wave", 0);  // no such state on the base layer
  a.play("Idle", 7);
  EXPECT_EQ(a.currentState(0), "Idle");
  EXPECT_TRUE(log::captured("has no state 'Wave'"));
  EXPECT_TRUE(log::captured("no layer 7"));
}

TEST_F(AnimationControllerTest, SwitchedOffItStandsStillAndStartsOverWhenOn) {
  auto& a = goat();
  a.play("Walk");
  a.setFloat("Forward", 1.0f);
  a.setEnabled(false);
  frames(30);
  EXPECT_EQ(recorder().steps, 0);
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.0f);
  // Switching on again is a fresh start: the default state returns and the parameters go back to
  // their initial values, so Forward has to be set again.
  a.setEnabled(true);
  EXPECT_EQ(a.currentState(), "Idle");
  EXPECT_FLOAT_EQ(a.getFloat("Forward"), 0.0f);
}

TEST_F(AnimationControllerTest, MisusedParametersAreLoggedAndIgnored) {
  auto& a = goat();
  // The four ways to misuse a setter: a bool for a float, a name that is not declared, a trigger
  // for a bool, and a value that is not finite. None of them may change a stored value.
  a.setBool("Forward", true);
  a.setFloat("Nothing", 1.0f);
  a.setTrigger("Crouch");
  a.setFloat("Forward", NAN);
  EXPECT_FLOAT_EQ(a.getFloat("Forward"), 0.0f);
  EXPECT_FALSE(a.getBool("Crouch"));
  EXPECT_FALSE(a.getBool("Forward"));
  EXPECT_TRUE(log::captured("'Forward': it is a float parameter, not a bool"));
  EXPECT_TRUE(log::captured("'Nothing': no such parameter"));
  EXPECT_TRUE(log::captured("not a finite number"));
  EXPECT_FALSE(a.hasParameter("Nothing"));
  EXPECT_TRUE(a.hasParameter("Jump"));
}

TEST_F(AnimationControllerTest, EventWithoutAReceiverIsLoggedOnce) {
  auto& a = goat(R"({"layers": [{"states": [{"name": "Loop", "length": 0.1, "loop": true}],
                     "events": [{"state": "Loop", "time": 0.05, "operation": "Nobody"}]}]})");
  // 20 frames are 0.4 s, four passes of 0.1 s, so the event falls due again and again while the
  // log may get one line.
  frames(20);
  EXPECT_EQ(a.currentState(), "Loop");
  int lines = 0;
  // Adds 1 for each line that names the operation, since a true comparison counts as 1.
  for (const auto& l : log::capturedLines()) lines += l.find("'Nobody'") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(AnimationControllerTest, BadInlineDataIsAClearError) {
  // The graph to load and a part of the message expected for it; the rest of the wording may
  // change freely.
  struct Case {
    const char* data;
    const char* error;
  };
  // Caught by the scene loader (the file is rejected) or by the graph check (the controller stays still).
  const std::vector<Case> loaderCases{
      {R"({"layers": [{"states": []}]})", "at least one state"},
      {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}]})",
       "transition to 'B': no such state"},
      {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "seconds above 0"},
      {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "any", "to": "A"}]}]})",
       "needs conditions or an exitTime"},
      {R"({"layers": [{"states": [{"name": "A", "lenght": 1}]}]})", "unknown key 'lenght'"},
  };
  for (const Case& c : loaderCases) {
    nlohmann::json component = nlohmann::json::parse(c.data);
    component["type"] = "AnimationController";
    nlohmann::json scene = {{"objects", {{{"name", "Bad"}, {"components", {component}}}}}};
    // These faults reject the whole scene, so the message comes from the runtime and there is no
    // controller to ask.
    EXPECT_FALSE(rt().loadSceneFromText(scene.dump(), "bad.json", "Bad")) << c.data;
    EXPECT_NE(rt().lastLoadError().find(c.error), std::string::npos) << rt().lastLoadError();
  }
  const std::vector<Case> graphCases{
      {R"({"layers": [{"states": [{"name": "A"}, {"name": "B"}],
           "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "set": true}]}]}]})",
       "'Go', which is not a declared parameter"},
      {R"({"parameters": [{"name": "Go", "type": "bool"}], "layers": [{"states": [{"name": "A"}, {"name": "B"}],
           "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "greater": 1}]}]}]})",
       "need a float parameter"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1}],
           "events": [{"state": "A", "time": 2, "operation": "X"}]}]})",
       "past the end of state 'A'"},
      {R"({"parameters": [{"name": "P"}, {"name": "P"}], "layers": [{"states": [{"name": "A"}]}]})", "declared twice"},
  };
  for (const Case& c : graphCases) {
    // Here the scene itself loads, which goat() checks, and the fault is reported by the
    // controller's dataError().
    auto& a = goat(c.data);
    EXPECT_NE(a.dataError().find(c.error), std::string::npos) << a.dataError();
    EXPECT_EQ(a.currentState(), "");
    frames(2);  // stays still without crashing
    // Even a state that the rejected data does name cannot be played, because a controller with a
    // data error has no current state.
    a.play("A");
    EXPECT_EQ(a.currentState(), "");
  }
}

TEST_F(AnimationControllerTest, SpawnedCopiesRunTheirOwnMachines) {
  auto& source = rt().createTemplate("Walker");
  // Fills in the fields directly instead of going through JSON. The copies spawned below must
  // bring this data with them and start from it.
  auto& c = source.addComponent<AnimationController>();
  c.parameters = {{"Go", ParameterType::Trigger, 0.0f}};
  c.layers = {{"Base",
               "",
               {{"A", 1.0f, true, 1.0f}, {"B", 1.0f, true, 1.0f}},
               {{"A", "B", {{"Go", ConditionKind::TriggerSet, 0.0f, true}}, -1.0f}},
               {}}};
  auto* one = rt().spawn(source, math::Vec3(0.0f), math::kIdentity);
  auto* two = rt().spawn(source, math::Vec3(0.0f), math::kIdentity);
  auto* a1 = one->component<AnimationController>();
  auto* a2 = two->component<AnimationController>();
  // The copy is in its first state as soon as it is spawned, before a frame has run.
  EXPECT_EQ(a1->currentState(), "A");
  a1->setTrigger("Go");
  frame();
  EXPECT_EQ(a1->currentState(), "B");
  // The trigger was set on the first copy alone. The second has the same transition but neither
  // sees the trigger nor moves.
  EXPECT_EQ(a2->currentState(), "A");
}

// Data files live in content/animations/ of the runtime's content folder.
class AnimationFileTest : public ::testing::Test {
 protected:
  // The folder name holds the process id and the test's name, so tests running side by side do not
  // write into each other's files.
  AnimationFileTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("hw_anim_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(dir_ / "animations");
    log::setConsoleEnabled(false);
    log::clearCaptured();
  }
  ~AnimationFileTest() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a runtime reads it.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "animations" / name) << text; }
  std::unique_ptr<scene::SceneRuntime> runtime() {
    // The content folder is handed over when the runtime is made, and the services are installed
    // before a controller asks for its file.
    scene::SceneRuntime::Options o;
    o.contentDir = dir_;
    auto rt = std::make_unique<scene::SceneRuntime>(o);
    platform::installPlatformServices(*rt);
    return rt;
  }
  AnimationController& controllerOn(scene::SceneRuntime& rt, const std::string& file) {
    auto& c = rt.createObject("Goat").addComponent<AnimationController>();
    c.controller = file;
    // The component exists before its file name is set, so the controller has to be told to build
    // itself again from that name.
    c.rebuild();
    return c;
  }

  std::filesystem::path dir_;
};

TEST_F(AnimationFileTest, ReadsTheNamedFileOncePerRuntime) {
  write("goat.json", kGraph);
  auto rt = runtime();
  auto& a = controllerOn(*rt, "goat");
  auto& b = controllerOn(*rt, "goat");
  EXPECT_TRUE(a.dataError().empty()) << a.dataError();
  // Compares pointers, not contents: the second controller must get the graph already read for the
  // first.
  EXPECT_EQ(a.graph(), b.graph());  // shared
  a.setTrigger("Jump");
  rt->runFrame(0.02f);
  // Sharing the graph does not share the state: the trigger moves the first controller only.
  EXPECT_EQ(a.currentState(), "Jump");
  EXPECT_EQ(b.currentState(), "Idle");
}

TEST_F(AnimationFileTest, MissingOrDamagedFilesLeaveTheControllerStill) {
  write("broken.json", "{\"layers\": [");
  write("wrong.json", R"({"layers": [{"states": [{"name": "A"}]}], "extra": 1})");
  const std::vector<std::pair<std::string, std::string>> cases{
      {"absent", "absent.json: cannot read"},
      {"broken", "broken.json: not valid JSON"},
      {"wrong", "wrong.json: unknown key 'extra'"},
      {"../escape", "not a plain file name"},
  };
  // One runtime serves all the cases, so a file that failed must not get in the way of the next
  // one.
  auto rt = runtime();
  // The last name is refused for its form, as it would lead out of the animations folder. The
  // other three fail on reading, on the JSON and on an unknown key.
  for (const auto& [name, error] : cases) {
    auto& a = controllerOn(*rt, name);
    EXPECT_FALSE(a.dataError().empty()) << name;
    EXPECT_EQ(a.currentState(), "") << name;
    EXPECT_TRUE(log::captured(error)) << error;
  }
  // Runs a frame with all four failed controllers in the scene, to show that they stand still
  // without a crash.
  rt->runFrame(0.02f);
}

}  // namespace
}  // namespace hw::animation
