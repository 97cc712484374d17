// The scheduler on its own, with the time handed to it by hand.

#include "platform/scene/scheduler.h"

#include "platform/scene/scene_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hw::scene {
namespace {

// Makes one pass and returns the operation numbers in the order they were handed over, so a test
// can check which calls ran and in what order. An empty result means nothing was due.
std::vector<int> runDue(Scheduler& s) {
  std::vector<int> ran;
  s.runDueCalls([&](const Scheduler::DelayedCall& c) { ran.push_back(c.operation); });
  return ran;
}

TEST(Scheduler, DueRuleCountsAMicrosecondShortAsDue) {
  struct Row {
    double due, now;
    bool expected;
  };
  // The second and third rows bracket the tolerance: 0.9 microseconds early is due, 1.1 is not.
  const Row rows[] = {
      {0.1, 0.1, true},
      {0.1, 0.1 - 0.9e-6, true},   // float delays on a double clock fall a few ulps short
      {0.1, 0.1 - 1.1e-6, false},
      {0.1, 0.2, true},
      {0.0, 0.0, true},
  };
  for (const Row& r : rows) EXPECT_EQ(Scheduler::isDue(r.due, r.now), r.expected) << r.due << " at " << r.now;
  // Five frames of 0.02f reach a delay of 0.1f.
  double clock = 0.0;
  // Widened to double, 0.02f is about 0.01999999955, so five frames add up to about 0.0999999978,
  // while 0.1f is about 0.1000000015. A bare now >= due would miss by some 4e-9 and fire one frame
  // late.
  for (int i = 0; i < 5; ++i) clock += 0.02f;
  EXPECT_TRUE(Scheduler::isDue(0.0 + 0.1f, clock));
}

TEST(Scheduler, DelayedCallsRunInDueOrderThenSchedulingOrder) {
  Scheduler s;
  s.setTime(1.0, 0);
  s.callLater({}, nullptr, 3, 0.5f);
  s.callLater({}, nullptr, 1, 0.2f);
  s.callLater({}, nullptr, 2, 0.2f);  // same due time: after the one scheduled first
  s.callLater({}, nullptr, 4, 0.2f);
  EXPECT_TRUE(runDue(s).empty());
  // The delays count from the 1.0 set above, so operations 1, 2 and 4 come due at 1.2 and
  // operation 3 at 1.5.
  s.setTime(1.2, 1);
  EXPECT_EQ(runDue(s), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(s.pendingCalls(), 1u);
  s.setTime(1.49, 2);
  EXPECT_TRUE(runDue(s).empty());
  s.setTime(1.5, 3);
  EXPECT_EQ(runDue(s), (std::vector<int>{3}));
  EXPECT_EQ(s.pendingCalls(), 0u);
}

TEST(Scheduler, ACallScheduledWhileCallsRunWaitsForTheNextPass) {
  Scheduler s;
  s.callLater({}, nullptr, 1, 0.0f);
  std::vector<int> ran;
  // Each run adds its successor until 3, so three passes run one call each. A pass that also took
  // new calls would run all three at the first runDueCalls.
  auto run = [&](const Scheduler::DelayedCall& c) {
    ran.push_back(c.operation);
    if (c.operation < 3) s.callLater({}, nullptr, c.operation + 1, 0.0f);  // due at once, yet next pass
  };
  s.runDueCalls(run);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  s.runDueCalls(run);
  s.runDueCalls(run);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// The count shows how far the body got: 1 on start, 2 after the second, 3 one frame later. The
// coroutine keeps a reference to steps, so the caller's variable must outlive every resume.
Sequence waitThenCount(int& steps) {
  ++steps;
  co_await seconds(1.0f);
  ++steps;
  co_await nextFrame();
  ++steps;
}

TEST(Scheduler, SequencesWaitForTheirTimeAndFrame) {
  SceneRuntime rt;  // only to own the object the sequence follows
  SceneObject& owner = rt.createObject("Owner");
  Scheduler s;
  int steps = 0;
  s.setTime(0.0, 10);
  s.startSequence(waitThenCount(steps).release(), owner.ref());
  EXPECT_EQ(steps, 1);  // ran to its first wait
  auto runs = [](const SceneObject& o) { return o.activeInHierarchy(); };
  s.setTime(0.99, 11);
  s.resumeSequences(runs);
  EXPECT_EQ(steps, 1);
  s.setTime(1.0, 12);
  s.resumeSequences(runs);
  EXPECT_EQ(steps, 2);
  s.resumeSequences(runs);  // same frame: the next frame has not come
  EXPECT_EQ(steps, 2);
  // The new frame number ends this wait; the 0.02 s that passed do not matter to nextFrame().
  s.setTime(1.02, 13);
  s.resumeSequences(runs);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(s.runningSequences(), 0u);
}

TEST(Scheduler, SequencesStopWithTheirOwner) {
  SceneRuntime rt;
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B");
  Scheduler s;
  int stepsA = 0, stepsB = 0;
  s.startSequence(waitThenCount(stepsA).release(), a.ref());
  s.startSequence(waitThenCount(stepsB).release(), b.ref());
  // Stopping comes before the first resume, so A stays at its first wait. B goes on to its
  // nextFrame() wait and is the one sequence still running at the end.
  s.stopSequences([&](const SceneObject& o) { return &o == &a; });
  s.setTime(1.0, 1);
  s.resumeSequences([](const SceneObject&) { return true; });
  EXPECT_EQ(stepsA, 1);
  EXPECT_EQ(stepsB, 2);
  EXPECT_EQ(s.runningSequences(), 1u);
}

TEST(Scheduler, TimedDestroysComeDueInOrderAndForgetTheDead) {
  SceneRuntime rt;
  SceneObject& a = rt.createObject("A");
  SceneObject& b = rt.createObject("B");
  SceneObject& c = rt.createObject("C");
  Scheduler s;
  s.destroyLater(b.ref(), 0.3f);
  s.destroyLater(a.ref(), 0.1f);
  s.destroyLater(c.ref(), 0.1f);
  std::vector<std::string> taken;
  auto take = [&](SceneObject& o) { taken.push_back(o.name()); };
  s.setTime(0.1, 1);
  // A and C share a due time and come in scheduling order, although B was scheduled before both.
  s.takeDueDestroys(take);
  EXPECT_EQ(taken, (std::vector<std::string>{"A", "C"}));
  // B dies before its 0.3 s are up, so its entry must go without ever being handed to take.
  rt.destroyNow(&b);
  s.dropDeadDestroys();
  EXPECT_EQ(s.pendingDestroys(), 0u);
}

}  // namespace
}  // namespace hw::scene
