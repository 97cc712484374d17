/*
 * Files delayed calls, sequences and destroys under the time its owner last set, for the header's
 * templates to drain, and owns each started coroutine until it finishes, is stopped or is cleared.
 */
#include "platform/scene/scheduler.h"

namespace hw::scene {

Scheduler::~Scheduler() { clearSequences(); }

void Scheduler::callLater(ObjectRef object, Behaviour* behaviour, int operation, float delaySeconds) {
  calls_.push({now_ + static_cast<double>(delaySeconds), nextOrder_++, object, behaviour, operation});
}

void Scheduler::startSequence(Sequence::Handle handle, ObjectRef owner) {
  if (!handle) return;
  // Waits read the clock through this pointer, so it is set before the first resume.
  handle.promise().scheduler = this;
  sequences_.push_back({handle, owner, false});
  size_t index = sequences_.size() - 1;
  // The body may start other sequences and reallocate the vector, so the entry is found again by
  // index.
  handle.resume();  // runs to its first wait
  freeFinished(index);
}

bool Scheduler::ready(const Sequence::promise_type& p) const {
  using Wait = Sequence::promise_type::Wait;
  switch (p.wait) {
    case Wait::None: return true;
    case Wait::Time: return isDue(p.due);
    case Wait::Frame: return frame_ >= p.frame;
    case Wait::Until: return p.until && p.until();
  }
  return false;
}

void Scheduler::freeFinished(size_t index) {
  RunningSequence& s = sequences_[index];
  if (s.handle && (s.handle.done() || s.stopped)) {
    s.handle.destroy();
    // The emptied slot stays until resumeSequences ends a pass, which keeps indexes held there
    // valid.
    s.handle = {};
  }
}

void Scheduler::clearSequences() {
  for (auto& s : sequences_)
    if (s.handle) s.handle.destroy();
  sequences_.clear();
}

void Scheduler::destroyLater(ObjectRef object, float delaySeconds) {
  destroys_.push_back({now_ + static_cast<double>(delaySeconds), object});
}

void Scheduler::dropDeadDestroys() {
  std::erase_if(destroys_, [](const TimedDestroy& d) { return !d.object; });
}

}  // namespace hw::scene
