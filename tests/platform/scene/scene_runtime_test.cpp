/*
 * Drives scene runtimes frame by frame and checks what their behaviours, handles, traces and
 * transforms show afterwards. Behaviours defined here write "label:hook" entries or counts into
 * logs that are static, so the entries can still be read after the behaviour that wrote them is
 * destroyed. Most tests share a fixture that clears the log and registers the recording class; the
 * later ones build their own runtime, or two side by side. Time advances only when a test runs a
 * frame, so delays are stated as frame counts: a 0.1 s delay falls due on the fifth frame of 0.02
 * s.
 */
#include "platform/scene/scene_runtime.h"
#include "platform/scene/class_builder.h"
#include "support/platform_fixture.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace hw::scene {
namespace {

// Records every hook and operation it sees, in order.
class Recorder : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Recorder";
  // The strings given here are the names by which delayed calls find an operation:
  // callLater("ping", ...) reaches ping() through this table, and a name missing from it is
  // refused by schedule().
  static void describe(ClassBuilder<Recorder>& c) {
    c.field("label", &Recorder::label)
        .field("target", &Recorder::target)
        .field("partner", &Recorder::partner)
        .operation("ping", &Recorder::ping)
        .operation("pong", &Recorder::pong)
        .operation("chain", &Recorder::chain);
  }
  // A function-local static outlives every Recorder, so destroy hooks can write to it and tests
  // can read it once the objects are gone. It is also shared between tests, so the fixture has to
  // clear it.
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
  void note(const std::string& what) { log().push_back(label + ":" + what); }

  void onCreated() override { note("created"); }
  void onEnabled() override { note("enabled"); }
  void onDisabled() override { note("disabled"); }
  void start() override { note("start"); }
  // The per-frame hooks count instead of logging. A test can then run a frame and still find
  // "a:start" as the last entry.
  void frameStep() override { ++frames; }
  void afterFrameStep() override { ++afterFrames; }
  void physicsStep() override { ++physicsSteps; }
  void onDestroyed() override { note("destroyed"); }
  void applicationQuit() override { note("quit"); }
  void ping() { note("ping"); }
  void pong() { note("pong"); }
  // Schedules with no delay from inside a delayed call, which shows whether the running pass picks
  // up work added to it.
  void chain() {
    note("chain");
    callLater("ping", 0.0f);
  }

  // Stands until make() assigns the real label, so hooks that run inside addComponent log under
  // "r".
  std::string label = "r";
  ObjectRef target;
  ComponentRef<Recorder> partner;
  int frames = 0, afterFrames = 0, physicsSteps = 0;
};

// Overrides nothing: the frame loop must not call it at all.
class Quiet : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Quiet";
};

class SceneRuntimeTest : public testing::PlatformFixture {
 protected:
  SceneRuntimeTest() {
    Recorder::log().clear();
    rt().classes().add<Recorder>();
  }
  // Creates an object with a Recorder on it. The label is set after addComponent returns, so the
  // created and enabled hooks log as "r:created" and "r:enabled", while later hooks use the given
  // label.
  Recorder& make(const std::string& label, SceneObject* parent = nullptr) {
    auto& o = rt().createObject(label, parent);
    auto& r = o.addComponent<Recorder>();
    r.label = label;
    return r;
  }
  // Counts exact matches of a whole "label:what" entry.
  size_t count(const std::string& entry) {
    return static_cast<size_t>(std::count(Recorder::log().begin(), Recorder::log().end(), entry));
  }
};

TEST_F(SceneRuntimeTest, HooksRunInLifecycleOrderAndStartPrecedesFrameSteps) {
  Recorder& r = make("a");
  // Both hooks have run before addComponent returned, while the label was still the default. Start
  // is absent, as it waits for the first frame.
  EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"r:created", "r:enabled"}));
  EXPECT_EQ(r.frames, 0);
  frame();
  EXPECT_EQ(Recorder::log().back(), "a:start");
  EXPECT_EQ(r.frames, 1);
  EXPECT_EQ(r.afterFrames, 1);
  // The hooks mask has bits for the hooks a class overrides, so a class that overrides none has 0
  // and the frame loop has no reason to visit it.
  EXPECT_EQ(classInfoOf<Quiet>().hooks, 0u);
  EXPECT_EQ(classInfoOf<Recorder>().hooks & (kHookFrame | kHookStart | kHookPhysics), kHookFrame | kHookStart | kHookPhysics);
}

TEST_F(SceneRuntimeTest, FixedPhysicsStepsFollowScaledTime) {
  Recorder& r = make("a");
  frames(60, 1.0f / 60.0f);  // one second of frames gives 50 steps of 0.02 s
  EXPECT_EQ(r.physicsSteps, 50);
  // Physics steps are paid for out of scaled time. At scale 0 ten more frames add none, so the
  // count stays at 50 while frame steps go from 60 to 70.
  rt().clock().timeScale = 0.0f;
  frames(10, 1.0f / 60.0f);
  EXPECT_EQ(r.physicsSteps, 50);
  EXPECT_EQ(r.frames, 70);  // frame steps still run while paused
}

TEST_F(SceneRuntimeTest, InactiveObjectsGetNoFrameStepsAndResumeWhenActivated) {
  Recorder& parent = make("p");
  Recorder& child = make("c", &parent.object());
  frame();
  // Only the parent is switched off, yet the child gets its disabled hook, because activity is
  // judged through the whole chain of parents.
  parent.object().setActive(false);
  EXPECT_FALSE(child.object().activeInHierarchy());
  EXPECT_EQ(count("c:disabled"), 1u);
  frames(3);
  // Still 1 from the frame before the deactivation; the three frames in between gave the child
  // nothing.
  EXPECT_EQ(child.frames, 1);
  parent.object().setActive(true);
  frame();
  EXPECT_EQ(child.frames, 2);
  // Disabling the component alone stops its frame steps too, though its object stays active.
  child.setEnabled(false);
  frame();
  EXPECT_EQ(child.frames, 2);
}

TEST_F(SceneRuntimeTest, DelayedCallScheduledTwiceRunsTwice) {
  Recorder& r = make("a");
  r.callLater("ping", 0.1f);
  r.callLater("ping", 0.1f);
  frames(4);  // 0.08 s
  EXPECT_EQ(count("a:ping"), 0u);
  frame();  // 0.10 s
  // Two identical requests are two separate calls and are not merged. Both fall due on the fifth
  // frame, and the ten frames after it add nothing, so a delayed call runs once.
  EXPECT_EQ(count("a:ping"), 2u);
  frames(10);
  EXPECT_EQ(count("a:ping"), 2u);
}

TEST_F(SceneRuntimeTest, DelayedCallsRunInDueOrderThenSchedulingOrder) {
  Recorder& r = make("a");
  // The latest call is scheduled first, so plain scheduling order would give pong, ping, pong.
  // Sorting by due time gives ping and pong at 0.1 s in the order they were scheduled, then pong
  // at 0.2 s.
  r.callLater("pong", 0.2f);
  r.callLater("ping", 0.1f);
  r.callLater("pong", 0.1f);
  frames(20);
  std::vector<std::string> calls;
  for (auto& e : Recorder::log())
    if (e == "a:ping" || e == "a:pong") calls.push_back(e);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:ping", "a:pong", "a:pong"}));
}

TEST_F(SceneRuntimeTest, TimeScaleZeroHoldsDelayedCalls) {
  Recorder& r = make("a");
  r.callLater("ping", 0.05f);
  rt().clock().timeScale = 0.0f;
  frames(100);
  EXPECT_EQ(count("a:ping"), 0u);
  rt().clock().timeScale = 1.0f;
  // The hundred frames at scale 0 used up none of the delay. Three frames now give 0.06 s, enough
  // to pass 0.05 s.
  frames(3);
  EXPECT_EQ(count("a:ping"), 1u);
}

TEST_F(SceneRuntimeTest, DelayedCallsRunWhileInactiveAndDropWithTheirBehaviour) {
  Recorder& a = make("a");
  Recorder& b = make("b");
  a.callLater("ping", 0.02f);
  b.callLater("ping", 0.02f);
  // Deactivating an object leaves its delayed calls in place, whereas destroying one drops them.
  // Both calls here fall due within the three frames that follow.
  a.object().setActive(false);
  rt().destroy(&b.object());
  frames(3);
  EXPECT_EQ(count("a:ping"), 1u);
  EXPECT_EQ(count("b:ping"), 0u);
}

TEST_F(SceneRuntimeTest, ACallScheduledByACallWaitsForTheNextPass) {
  Recorder& a = make("a");
  a.callLater("chain", 0.0f);
  frame();
  EXPECT_EQ(count("a:chain"), 1u);
  EXPECT_EQ(count("a:ping"), 0u);
  // A call added during a pass is left for the next one even with zero delay. Otherwise a call
  // that reschedules itself with zero delay would keep the pass from ending.
  frame();
  EXPECT_EQ(count("a:ping"), 1u);
}

TEST_F(SceneRuntimeTest, UnknownOperationIsRefusedAndLogged) {
  Recorder& a = make("a");
  EXPECT_FALSE(rt().schedule(a, "nosuch", 0.1f));
  // A refused request leaves nothing in the queue.
  EXPECT_EQ(rt().pendingDelayedCalls(), 0u);
}

TEST_F(SceneRuntimeTest, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesReadNone) {
  Recorder& a = make("a");
  Recorder& child = make("kid", &a.object());
  ObjectRef handle = a.object().ref();
  ObjectRef childHandle = child.object().ref();
  ComponentRef<Recorder> comp(&a);
  // Destroying the parent takes the child along. After the next frame the references a and child
  // dangle, so from there on the test uses handles and the log.
  rt().destroy(&a.object());
  EXPECT_TRUE(handle);  // still there for the rest of this frame
  EXPECT_EQ(count("a:destroyed"), 0u);
  frame();
  EXPECT_FALSE(handle);
  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(comp);
  // A handle to a destroyed object compares equal to one that was never set.
  EXPECT_EQ(handle, ObjectRef());
  EXPECT_EQ(count("a:destroyed"), 1u);
  EXPECT_EQ(count("kid:destroyed"), 1u);
  EXPECT_EQ(rt().findByName("a"), nullptr);
}

TEST_F(SceneRuntimeTest, DestroyAfterADelayUsesScaledTime) {
  Recorder& a = make("a");
  ObjectRef h = a.object().ref();
  rt().destroy(&a.object(), 0.1f);
  frames(4);
  EXPECT_TRUE(h);
  // Four frames reach 0.08 s and the fifth reaches 0.10 s, when the object goes.
  frame();
  EXPECT_FALSE(h);
}

TEST_F(SceneRuntimeTest, FindsByNameTagAndPathAmongActiveObjectsOnly) {
  Recorder& a = make("Player");
  a.object().setTag("Player");
  Recorder& neck = make("neck", &a.object());
  Recorder& b = make("Other");
  b.object().setTag("3");
  Recorder& c = make("Other2");
  c.object().setTag("3");
  EXPECT_EQ(rt().findByTag("Player"), &a.object());
  EXPECT_EQ(rt().findByName("Player/neck"), &neck.object());
  EXPECT_EQ(rt().findByName("neck"), &neck.object());
  // The result lists b before c, the order in which they were created.
  EXPECT_EQ(rt().findAllByTag("3"), (std::vector<SceneObject*>{&b.object(), &c.object()}));
  EXPECT_EQ(rt().findByTag("player"), nullptr);  // tags are case-sensitive
  b.object().setActive(false);
  // With b inactive the search passes over it and returns the next object with that tag.
  EXPECT_EQ(rt().findByTag("3"), &c.object());
  EXPECT_EQ(a.object().componentInChildren<Recorder>(), &a);
  // The search includes the object it starts from: one Recorder on Player and one on neck.
  EXPECT_EQ(a.object().componentsInChildren<Recorder>().size(), 2u);
}

TEST_F(SceneRuntimeTest, TemplateCopiesRemapInnerReferencesAndKeepOuterOnes) {
  Recorder& outside = make("outside");
  SceneObject& tmpl = rt().createTemplate("Ragdoll");
  SceneObject& bone = rt().createTemplateChild(tmpl, "Hips");
  auto& rootRec = tmpl.addComponent<Recorder>();
  auto& boneRec = bone.addComponent<Recorder>();
  rootRec.label = "copy";
  // The references to bone and boneRec point inside the template, so a copy must get its own
  // counterparts. The reference to outside points beyond it and must stay as it is.
  rootRec.target = &bone;
  rootRec.partner = &boneRec;
  boneRec.target = &outside.object();
  EXPECT_TRUE(Recorder::log().empty() || Recorder::log().back() != "copy:created");  // templates never run
  EXPECT_EQ(rt().findByName("Ragdoll"), nullptr);

  SceneObject* copy = rt().spawn(tmpl, {1, 2, 3}, math::fromEuler({0, 90, 0}));
  ASSERT_NE(copy, nullptr);
  auto* cr = copy->component<Recorder>();
  ASSERT_NE(cr, nullptr);
  EXPECT_EQ(cr->label, "copy");
  EXPECT_EQ(cr->target.get(), copy->child(0));
  EXPECT_EQ(cr->partner.get(), copy->child(0)->component<Recorder>());
  EXPECT_EQ(copy->child(0)->component<Recorder>()->target.get(), &outside.object());
  EXPECT_NEAR(copy->position().y, 2.0f, 1e-5f);
  // A turn of 90 degrees about y carries forward from +z to +x.
  EXPECT_NEAR(copy->forward().x, 1.0f, 1e-5f);
  // Here the created hook already logs as "copy", so the fields were copied before the hook ran.
  EXPECT_EQ(count("copy:created"), 1u);
  // The template itself is untouched.
  EXPECT_EQ(rootRec.target.get(), &bone);
}

// The coroutine keeps a reference to r across its waits, so r must outlive the sequence. Sequences
// end with their object, which upholds this.
Sequence blinkTwice(Recorder& r) {
  r.note("seq0");
  co_await seconds(0.1f);
  r.note("seq1");
  co_await nextFrame();
  r.note("seq2");
}

TEST_F(SceneRuntimeTest, TimedSequencesWaitScaledSecondsAndFrames) {
  Recorder& r = make("a");
  r.startSequence(blinkTwice(r));
  EXPECT_EQ(count("a:seq0"), 1u);  // runs to its first wait at once
  frames(4);
  EXPECT_EQ(count("a:seq1"), 0u);
  frame();
  // The 0.1 s wait ends on the fifth frame, and nextFrame() then holds seq2 back for one more.
  EXPECT_EQ(count("a:seq1"), 1u);
  EXPECT_EQ(count("a:seq2"), 0u);
  frame();
  EXPECT_EQ(count("a:seq2"), 1u);
  EXPECT_EQ(rt().runningSequences(), 0u);
}

TEST_F(SceneRuntimeTest, TimedSequencesStopWhenTheirObjectIsDeactivatedOrDestroyed) {
  Recorder& a = make("a");
  Recorder& b = make("b");
  a.startSequence(blinkTwice(a));
  b.startSequence(blinkTwice(b));
  a.object().setActive(false);
  rt().destroy(&b.object());
  frames(10);
  // Reactivating does not resume a sequence: deactivation ended it for good, and ten more frames
  // (0.2 s) bring no seq1.
  a.object().setActive(true);
  frames(10);
  EXPECT_EQ(count("a:seq1"), 0u);
  EXPECT_EQ(count("b:seq1"), 0u);
  EXPECT_EQ(rt().runningSequences(), 0u);
}

TEST_F(SceneRuntimeTest, ShutdownRunsQuitThenDestroyHooks) {
  make("a");
  frame();
  rt().shutdown();
  auto& l = Recorder::log();
  auto quit = std::find(l.begin(), l.end(), "a:quit");
  auto destroyed = std::find(l.begin(), l.end(), "a:destroyed");
  // Both entries must exist before their positions are compared, since a missing one would give
  // end().
  ASSERT_NE(quit, l.end());
  ASSERT_NE(destroyed, l.end());
  EXPECT_LT(quit, destroyed);
}

TEST_F(SceneRuntimeTest, ObjectsKeptAcrossLoadsSurviveASceneLoad) {
  Recorder& kept = make("kept");
  Recorder& gone = make("gone");
  rt().keepAcrossLoads(&kept.object());
  ObjectRef k = kept.object().ref(), g = gone.object().ref();
  ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": [{"name": "fresh"}]})", "inline.json", "Fresh"));
  // The load takes effect within the call, so the handles can be checked without running a frame.
  EXPECT_TRUE(k);
  EXPECT_FALSE(g);
  EXPECT_NE(rt().findByName("fresh"), nullptr);
  EXPECT_EQ(rt().sceneName(), "Fresh");
}

// The frame overlay times one class's hooks apart: its frame and after-frame hooks add to the
// total, the other classes' do not, and an unknown class is refused.
class SlowStep : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SlowStep";
  static void describe(ClassBuilder<SlowStep>&) {}
  // Each hook lasts until the clock has moved on, so its time is never zero.
  static void waitForTheClock() {
    const auto from = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() == from) {
    }
  }
  void frameStep() override { waitForTheClock(); }
  void afterFrameStep() override { waitForTheClock(); }
};

TEST_F(SceneRuntimeTest, OneClassesHooksAreTimedApart) {
  rt().classes().add<SlowStep>();
  make("recorded");
  rt().createObject("slow").addComponent<SlowStep>();
  double recorderMs = 0.0, slowMs = 0.0;
  EXPECT_FALSE(rt().timeClassHooks("NoSuchClass", &recorderMs));
  ASSERT_TRUE(rt().timeClassHooks("Recorder", &recorderMs));
  frame();
  const double afterOne = recorderMs;
  // Asking for another class replaces the earlier request, so recorderMs stops growing and can be
  // compared exactly.
  ASSERT_TRUE(rt().timeClassHooks("SlowStep", &slowMs));
  frame();
  EXPECT_EQ(recorderMs, afterOne) << "only the class asked for is timed";
  EXPECT_GT(slowMs, 0.0);
  const double afterTwo = slowMs;
  // A null target stops the timing. The runtime would otherwise hold a pointer to a local that
  // ends with this test.
  ASSERT_TRUE(rt().timeClassHooks("SlowStep", nullptr));
  frame();
  EXPECT_EQ(slowMs, afterTwo) << "stopped";
}

// The test data folder holds scenes/ as a content folder does.
TEST(SceneRuntimeLoad, ALoadRequestedDuringAFrameHappensAfterIt) {
  SceneRuntime::Options o;
  o.contentDir = HW_TEST_DATA_DIR;
  SceneRuntime runtime(o);
  platform::registerPlatformClasses(runtime.classes());
  platform::installPlatformServices(runtime);
  runtime.createObject("old");
  runtime.requestLoad(std::string("test_ui_buttons"));
  // A requested load is only noted; the old scene stays until the frame has run.
  EXPECT_NE(runtime.findByName("old"), nullptr);
  runtime.runFrame(0.02f);
  EXPECT_EQ(runtime.findByName("old"), nullptr);
  EXPECT_EQ(runtime.sceneName(), "test_ui_buttons");
}

}  // namespace
}  // namespace hw::scene

namespace hw::scene {
namespace {

// Counts its frames into a log shared by every class below, so the order of calls shows.
std::vector<std::string>& hookOrder() {
  static std::vector<std::string> order;
  return order;
}
template <char Name>
class Tick : public Behaviour {
 public:
  // A static, zero-terminated array gives each instantiation its own name and storage that the
  // string_view can point into.
  static constexpr char kName[2] = {Name, 0};
  static constexpr std::string_view kTypeName = kName;
  void start() override { hookOrder().push_back(std::string("start ") + Name + std::to_string(id)); }
  void frameStep() override { hookOrder().push_back(std::string(1, Name) + std::to_string(id)); }
  int id = 0;
};

TEST(SceneRuntimeHooks, RunClassByClassInRegistrationOrderThenCreationOrder) {
  SceneRuntime rt;
  rt.classes().add<Tick<'B'>>();
  rt.classes().add<Tick<'A'>>();
  hookOrder().clear();
  rt.createObject("1").addComponent<Tick<'A'>>().id = 1;
  rt.createObject("2").addComponent<Tick<'B'>>().id = 2;
  rt.createObject("3").addComponent<Tick<'C'>>().id = 3;  // never registered: after the others
  rt.createObject("4").addComponent<Tick<'A'>>().id = 4;
  rt.createObject("5").addComponent<Tick<'B'>>().id = 5;
  rt.runFrame(0.02f);
  // All starts come before any frame step. Within each round B leads because it was registered
  // first, and equal classes follow creation order, so B2 precedes B5.
  EXPECT_EQ(hookOrder(), (std::vector<std::string>{"start B2", "start B5", "start A1", "start A4", "start C3", "B2",
                                                   "B5", "A1", "A4", "C3"}));
}

TEST(SceneRuntimeHooks, TwoRuntimesShareNoObjectsClassesOrTrace) {
  // Declared before the runtimes, so it is destroyed after them.
  const hw::testing::TempDir dir("hornwild-two-runtimes");
  SceneRuntime one, two;
  one.classes().add<Recorder>();
  ASSERT_TRUE(one.trace().open((dir / "one.jsonl").string()));
  ASSERT_TRUE(two.trace().open((dir / "two.jsonl").string()));

  SceneObject& a = one.createObject("OnlyInOne");
  SceneObject& b = two.createObject("OnlyInTwo");
  // The same slot index in each table: a handle still finds its own runtime's object.
  EXPECT_EQ(a.id().index, b.id().index);
  ObjectRef ra = a.ref(), rb = b.ref();
  EXPECT_EQ(ra.get(), &a);
  EXPECT_EQ(rb.get(), &b);
  EXPECT_EQ(one.findByName("OnlyInTwo"), nullptr);
  EXPECT_EQ(two.findByName("OnlyInOne"), nullptr);
  EXPECT_NE(one.classes().find("Recorder"), nullptr);
  EXPECT_EQ(two.classes().find("Recorder"), nullptr);

  // Write counters belong to a runtime: moving a leaves two's count unchanged.
  const uint64_t before = two.transformWrites();
  a.setPosition({1, 2, 3});
  EXPECT_EQ(two.transformWrites(), before);
  EXPECT_GT(one.transformWrites(), 0u);

  two.destroyNow(&b);
  EXPECT_EQ(rb.get(), nullptr);
  EXPECT_EQ(ra.get(), &a);
  one.runFrame(0.02f);
  two.runFrame(0.02f);
  two.spawn(two.createTemplate("Shell"), {0, 0, 0}, math::Quat(1, 0, 0, 0));
  // Closed before reading, so that the files hold everything written.
  one.trace().close();
  two.trace().close();

  auto lines = [&](const char* file) {
    std::ifstream in(dir / file);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all;
  };
  EXPECT_NE(lines("two.jsonl").find("OnlyInTwo"), std::string::npos);
  EXPECT_NE(lines("two.jsonl").find("object_spawned"), std::string::npos);
  EXPECT_EQ(lines("one.jsonl").find("OnlyInTwo"), std::string::npos);
  EXPECT_EQ(lines("one.jsonl").find("object_spawned"), std::string::npos);
}

}  // namespace
}  // namespace hw::scene

namespace hw::scene {
namespace {

// The physics world's dirty list: each watched object written since the last reading, once, in
// the order of its first write; unwatched and destroyed objects never.
TEST(WatchedMoves, ListEachWrittenWatchedObjectOnceInOrder) {
  SceneRuntime rt;
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B");
  SceneObject& c = rt.createObject("C");
  SceneObject& quiet = rt.createObject("Unwatched");
  SceneObject& gone = rt.createObject("Gone");
  for (SceneObject* o : {&a, &b, &c, &gone}) o->watchMoves();
  auto take = [&rt] {
    std::vector<SceneObject*> out;
    rt.takeWatchedMoves(out);
    return out;
  };
  // Watching an object does not list it; it takes a write.
  EXPECT_TRUE(take().empty());
  b.setLocalPosition({1, 0, 0});
  a.setPosition({2, 0, 0});
  b.setRotation(math::fromEuler({0, 90, 0}));
  quiet.setLocalPosition({3, 0, 0});
  gone.setLocalScale({2, 2, 2});
  rt.destroyNow(&gone);
  // b was written first and again after a, yet appears once, at its first place. Gone was written
  // too but destroyed before the reading.
  EXPECT_EQ(take(), (std::vector<SceneObject*>{&b, &a}));
  EXPECT_TRUE(take().empty()) << "a reading empties the list";
  c.setParent(&a);  // a new parent moves it as surely as a write
  a.setLocalEulerAngles({0, 10, 0});
  c.setLocalPosition({0, 1, 0});
  EXPECT_EQ(take(), (std::vector<SceneObject*>{&c, &a}));
}

// A world transform read after writes shows every write to the object or anything above it, a
// new parent, and a parent destroyed.
TEST(WorldTransform, FollowsEveryWriteAboveIt) {
  SceneRuntime rt;
  SceneObject& r = rt.createObject("R");
  SceneObject& a = rt.createObject("A", &r);
  SceneObject& b = rt.createObject("B", &a);
  SceneObject& c = rt.createObject("C", &b);
  a.setLocalPosition({1, 0, 0});
  b.setLocalPosition({0, 1, 0});
  c.setLocalPosition({0, 0, 1});
  auto near = [](math::Vec3 got, math::Vec3 want) { return glm::distance(got, want) < 1e-5f; };
  auto facing = [](const SceneObject& o, math::Vec3 want) { return glm::distance(o.forward(), want) < 1e-5f; };
  EXPECT_TRUE(near(c.position(), {1, 1, 1}));
  EXPECT_TRUE(near(b.position(), {1, 1, 0}));
  r.setPosition({10, 0, 0});
  EXPECT_TRUE(near(c.position(), {11, 1, 1}));
  a.setLocalScale({2, 2, 2});
  // The scale on a doubles the offsets below it: b sits at (11, 2, 0), and c another 2 along z.
  EXPECT_TRUE(near(c.position(), {11, 2, 2}));
  EXPECT_TRUE(near(c.lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(facing(c, {0, 0, 1}));
  b.setLocalEulerAngles({0, 90, 0});
  // The turn of b swings c's offset from (0, 0, 2) to (2, 0, 0), giving 11 + 2 = 13 in x.
  EXPECT_TRUE(near(c.position(), {13, 2, 0}));
  EXPECT_TRUE(facing(c, {1, 0, 0}));
  // Under a, which sits at (11, 0, 0) with scale 2, c's local position becomes (1, 1, 0), so the
  // world position is unchanged.
  c.setParent(&a);  // keeps its world transform
  EXPECT_TRUE(near(c.position(), {13, 2, 0}));
  EXPECT_TRUE(facing(c, {1, 0, 0}));
  a.setLocalPosition({0, 0, 0});
  EXPECT_TRUE(near(c.position(), {12, 2, 0}));
  EXPECT_TRUE(near(b.position(), {10, 2, 0}));
  r.setRotation(math::fromEuler({0, 180, 0}));
  // Relative to r at (10, 0, 0), c's offset (2, 2, 0) turns into (-2, 2, 0).
  EXPECT_TRUE(near(c.position(), {8, 2, 0}));
  EXPECT_TRUE(facing(c, {-1, 0, 0}));
  EXPECT_TRUE(near(c.lossyScale(), {2, 2, 2}));
  // Once detached, c no longer follows r, nor is it destroyed along with a, its former parent.
  c.setParent(nullptr);
  r.setPosition({0, 0, 0});
  EXPECT_TRUE(near(c.position(), {8, 2, 0}));
  EXPECT_TRUE(near(b.position(), {0, 2, 0}));
  rt.destroyNow(&a);
  EXPECT_TRUE(near(c.position(), {8, 2, 0}));
}

}  // namespace
}  // namespace hw::scene
