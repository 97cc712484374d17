/*
 * Checks the shared utilities through what a caller can observe: a process-wide singleton, a
 * singleton kept per scene runtime, an event center keyed by name, and debug calls that must leave
 * the log empty. The scene tests drive a fixture's runtime, where adding a component registers it
 * and a frame completes pending removals. The event tests record each callback's tag in a list, so
 * both the order and the number of calls can be compared. The event center outlives a single test,
 * so its listeners are cleared around each one.
 */
#include "util/event_center.h"
#include "util/orvel_debug.h"
#include "util/singleton.h"
#include "util/stage_singleton.h"

#include "platform/log/log.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

namespace hw::util {
namespace {

class Counted : public Singleton<Counted> {
 public:
  static inline int constructed = 0;
  int value = 0;

 private:
  // The constructor is private, so the base needs friendship to build the one instance.
  friend class Singleton<Counted>;
  Counted() { ++constructed; }
};

TEST(Singleton, OneInstanceBuiltOnFirstUse) {
  Counted& a = Counted::Instance();
  a.value = 42;
  Counted& b = Counted::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(b.value, 42);
  EXPECT_EQ(Counted::constructed, 1);
}

class Stage : public StageSingleton<Stage> {
 public:
  static constexpr std::string_view kTypeName = "TestStageSingleton";
};

using StageSingletonTest = testing::SceneFixture;

TEST_F(StageSingletonTest, ASecondOneRemovesItsOwnObject) {
  EXPECT_EQ(Stage::Instance(rt()), nullptr);
  Stage& first = rt().createObject("First").addComponent<Stage>();
  EXPECT_EQ(Stage::Instance(rt()), &first);
  scene::SceneObject& second = rt().createObject("Second");
  second.addComponent<Stage>();
  // The duplicate never takes over the slot, even before the frame that removes its object.
  EXPECT_EQ(Stage::Instance(rt()), &first);
  frame();
  EXPECT_EQ(rt().findByName("Second"), nullptr);
  EXPECT_NE(rt().findByName("First"), nullptr);
  // Destroying the holder empties the slot at once, with no frame in between, so a third component
  // can claim it.
  rt().destroyNow(&first.object());
  EXPECT_EQ(Stage::Instance(rt()), nullptr);
  Stage& third = rt().createObject("Third").addComponent<Stage>();
  EXPECT_EQ(Stage::Instance(rt()), &third);
  rt().destroyNow(&third.object());
}

TEST_F(StageSingletonTest, EachRunHasItsOwn) {
  scene::SceneRuntime other;
  game::prepareRuntime(other);
  Stage& mine = rt().createObject("Mine").addComponent<Stage>();
  Stage& theirs = other.createObject("Theirs").addComponent<Stage>();
  // A slot shared between runtimes would make Theirs a duplicate, and this frame would remove it.
  other.runFrame(0.02f);
  EXPECT_EQ(Stage::Instance(rt()), &mine);
  EXPECT_EQ(Stage::Instance(other), &theirs);
  EXPECT_NE(other.findByName("Theirs"), nullptr) << "the first of its own run stays";
}

class EventCenterTest : public ::testing::Test {
 protected:
  EventCenterTest() {
    log::setConsoleEnabled(false);
    events.DeleteEventListener();
  }
  // Callbacks from make() capture this fixture, so they must leave the shared center before order
  // is destroyed.
  ~EventCenterTest() override { events.DeleteEventListener(); }
  EventCenter& events = EventCenter::Instance();
  std::vector<std::string> order;
  Callback<> make(const std::string& tag) {
    return Callback<>([this, tag] { order.push_back(tag); });
  }
};

TEST_F(EventCenterTest, ListenersRunInOrderAndRemoveOneCopyAtATime) {
  const Callback<> a = make("a"), b = make("b");
  events.TriggerEventListener("never");
  EXPECT_FALSE(events.EventExist("never"));
  events.AddEventListener("go", a);
  events.AddEventListener("go", b);
  events.AddEventListener("go", a);
  events.TriggerEventListener("go");
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a"}));
  order.clear();
  events.RemoveEventListener("go", a);
  events.TriggerEventListener("go");
  // Removing one copy from a, b, a leaves a, b: the last match goes, not the first, which would
  // give b, a.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  order.clear();
  events.RemoveEventListener("go", make("a"));  // another callback doing the same is another listener
  events.RemoveEventListener("go", a);
  events.RemoveEventListener("go", b);
  events.TriggerEventListener("go");
  EXPECT_TRUE(order.empty());
  // A name stays known with no listeners left; only clearing it makes it unknown.
  EXPECT_TRUE(events.EventExist("go"));
  events.ClearEventListener("go");
  EXPECT_FALSE(events.EventExist("go"));
  EXPECT_FALSE(events.EventExist("Go"));  // names are case-sensitive
}

TEST_F(EventCenterTest, ArgumentKindsDoNotMix) {
  events.argDic["kept"] = 3;
  int sum = 0;
  EXPECT_TRUE(events.AddEventListener("hit", Callback<int>([&](int x) { sum += x; })));
  // The first listener fixes the argument kinds of a name, so a listener or trigger of another
  // kind returns false and runs nothing.
  EXPECT_FALSE(events.AddEventListener("hit", make("plain")));
  EXPECT_FALSE(events.TriggerEventListener("hit"));
  EXPECT_TRUE(events.TriggerEventListener("hit", 5));
  EXPECT_EQ(sum, 5);
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(events.AddEventListener("pair", Callback<int, std::string>([&](int x, std::string s) { sum += x + static_cast<int>(s.size()); })));
  events.TriggerEventListener("pair", 1, std::string("abc"));
  // 5 from the hit, plus 1 and the length 3 of "abc", gives 9.
  EXPECT_EQ(sum, 9);
  events.DeleteEventListener();
  EXPECT_FALSE(events.EventExist("hit"));
  // Deleting all listeners leaves argDic untouched.
  EXPECT_EQ(events.argDic.count("kept"), 1u);
}

TEST_F(EventCenterTest, AListenerMayChangeTheListDuringATrigger) {
  Callback<> late = make("late");
  Callback<> adder([&] {
    order.push_back("adder");
    events.AddEventListener("go", late);
  });
  events.AddEventListener("go", adder);
  events.TriggerEventListener("go");
  EXPECT_EQ(order, std::vector<std::string>{"adder"});
  order.clear();
  events.TriggerEventListener("go");
  // The first trigger added one late, which runs now; the copy adder adds during this trigger
  // waits for the next.
  EXPECT_EQ(order, (std::vector<std::string>{"adder", "late"}));
}

TEST(OrvelDebug, WritesNothing) {
  log::setConsoleEnabled(false);
  // Lines captured by earlier tests would otherwise fail the final check.
  log::clearCaptured();
  OrvelDebug::Log("a");
  OrvelDebug::Log(1, nullptr);
  OrvelDebug::LogError(std::string("b"));
  OrvelDebug::LogError("c", nullptr);
  OrvelDebug::LogException(std::runtime_error("d"));
  OrvelDebug::LogWarning(2.5);
  OrvelDebug::LogWarning("e", nullptr);
  OrvelDebug::print("f");
  EXPECT_TRUE(log::capturedLines().empty());
}

}  // namespace
}  // namespace hw::util
