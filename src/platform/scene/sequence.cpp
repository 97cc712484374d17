/*
 * Records in the promise what a suspended sequence waits for, and logs exceptions that escape its
 * body.
 */
#include "platform/scene/sequence.h"

#include "platform/log/log.h"
#include "platform/scene/scheduler.h"

#include <exception>

namespace hw::scene {

void Sequence::promise_type::unhandled_exception() {
  try {
    // Rethrown to learn its type; as nothing leaves here, the coroutine reaches its final suspend
    // and counts as done.
    throw;
  } catch (const std::exception& e) {
    log::error("a timed sequence stopped on an error: {}", e.what());
  } catch (...) {
    log::error("a timed sequence stopped on an unknown error");
  }
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.wait = Sequence::promise_type::Wait::Time;
  p.due = p.scheduler->now() + static_cast<double>(seconds);
}

void WaitNextFrame::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.wait = Sequence::promise_type::Wait::Frame;
  // A wait begun in frame 7 stores 8, so passes within frame 7 skip it.
  p.frame = p.scheduler->frame() + 1;
}

}  // namespace hw::scene
