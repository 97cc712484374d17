#pragma once
// Delayed calls, timed sequences and timed destroys: the work a frame loop does later. The
// scheduler owns no clock of its own; its owner hands it the time (scaled seconds) and the
// frame count each frame, so tests can drive it by hand.
//
// The due rule lives here once: delays are floats added to a double clock, and five frames of
// 0.02f fall a few ulps short of 0.1f, so anything due within a microsecond of now is due.

#include "platform/scene/object_ref.h"
#include "platform/scene/sequence.h"

#include <cstdint>
#include <queue>
#include <vector>

namespace hw::scene {

class Behaviour;

class Scheduler {
 public:
  static constexpr double kDueSlack = 1e-6;  // seconds
  static bool isDue(double due, double now) { return due <= now + kDueSlack; }

  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void setTime(double now, long long frame) {
    now_ = now;
    frame_ = frame;
  }
  double now() const { return now_; }
  long long frame() const { return frame_; }
  bool isDue(double due) const { return isDue(due, now_); }

  struct DelayedCall {
    double due;
    uint64_t order;  // scheduling order: equal due times run first-scheduled first
    ObjectRef object;
    Behaviour* behaviour;
    int operation;
    bool operator>(const DelayedCall& o) const { return due != o.due ? due > o.due : order > o.order; }
  };

  /// Adds a pending call `delaySeconds` from now; scheduling the same again adds another.
  void callLater(ObjectRef object, Behaviour* behaviour, int operation, float delaySeconds);
  size_t pendingCalls() const { return calls_.size(); }
  /// Hands every due call to `run` in due order. Calls scheduled while these run wait for the
  /// next pass even when already due, so a call that reschedules itself with 0 s cannot spin.
  template <class F>
  void runDueCalls(F&& run);

  /// Runs a sequence to its first wait; keeps it when it waits. `owner` is the object whose
  /// activity it follows.
  void startSequence(Sequence::Handle handle, ObjectRef owner);
  size_t runningSequences() const { return sequences_.size(); }
  /// Resumes the sequences whose wait is over; `runs(object)` tells whether an owner may still
  /// run (active and not destroyed); the others are stopped and freed.
  template <class F>
  void resumeSequences(F&& runs);
  /// Marks the sequences whose owner matches `pred` (or is gone) as stopped.
  template <class F>
  void stopSequences(F&& pred);
  /// Frees every sequence (the owner is going away).
  void clearSequences();

  /// Destroys `object` `delaySeconds` from now.
  void destroyLater(ObjectRef object, float delaySeconds);
  size_t pendingDestroys() const { return destroys_.size(); }
  /// Hands every object whose timed destroy is due to `destroy`, in scheduling order.
  template <class F>
  void takeDueDestroys(F&& destroy);
  /// Forgets timed destroys of objects that are already gone.
  void dropDeadDestroys();

 private:
  struct RunningSequence {
    Sequence::Handle handle;
    ObjectRef owner;
    bool stopped = false;  // freed only when not running, so a sequence may stop itself
  };
  struct TimedDestroy {
    double due;
    ObjectRef object;
  };
  bool ready(const Sequence::promise_type& p) const;
  void freeFinished(size_t index);

  double now_ = 0.0;
  long long frame_ = 0;
  std::priority_queue<DelayedCall, std::vector<DelayedCall>, std::greater<DelayedCall>> calls_;
  uint64_t nextOrder_ = 0;
  std::vector<DelayedCall> later_;  // scratch of runDueCalls, kept for its capacity
  std::vector<RunningSequence> sequences_;
  std::vector<TimedDestroy> destroys_;
};

template <class F>
void Scheduler::runDueCalls(F&& run) {
  const uint64_t limit = nextOrder_;
  later_.clear();
  while (!calls_.empty() && isDue(calls_.top().due)) {
    DelayedCall c = calls_.top();
    calls_.pop();
    if (c.order >= limit) {
      later_.push_back(c);
      continue;
    }
    run(c);
  }
  for (const auto& c : later_) calls_.push(c);
}

template <class F>
void Scheduler::resumeSequences(F&& runs) {
  const size_t n = sequences_.size();  // sequences started by these resumes wait for the next pass
  for (size_t i = 0; i < n; ++i) {
    Sequence::Handle h = sequences_[i].handle;
    if (!h) continue;
    SceneObject* o = sequences_[i].owner.get();
    if (sequences_[i].stopped || !o || !runs(*o)) {
      h.destroy();
      sequences_[i].handle = {};
      continue;
    }
    auto& p = h.promise();
    if (!ready(p)) continue;
    p.wait = Sequence::promise_type::Wait::None;
    p.until = nullptr;
    h.resume();
    freeFinished(i);
  }
  std::erase_if(sequences_, [](const RunningSequence& s) { return !s.handle; });
}

template <class F>
void Scheduler::stopSequences(F&& pred) {
  for (auto& s : sequences_) {
    SceneObject* o = s.owner.get();
    if (!o || pred(*o)) s.stopped = true;
  }
}

template <class F>
void Scheduler::takeDueDestroys(F&& destroy) {
  if (destroys_.empty()) return;
  // Collected first: a destroy may schedule more.
  std::vector<ObjectRef> due;
  std::erase_if(destroys_, [&](const TimedDestroy& d) {
    if (!isDue(d.due)) return false;
    due.push_back(d.object);
    return true;
  });
  for (const ObjectRef& r : due)
    if (SceneObject* o = r.get()) destroy(*o);
}

}  // namespace hw::scene
