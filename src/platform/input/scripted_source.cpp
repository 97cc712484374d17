/*
 * Turns a list of timed script events into the input state of each polled frame. A poll first
 * advances a cursor through the events that are due, folding them into lasting state and one-frame
 * state, then merges both into the caller's frame. The cursor only moves forward, so going back in
 * time means resetting and replaying from the first event.
 */
#include "platform/input/scripted_source.h"

#include <utility>

namespace hw::input {

ScriptedSource::ScriptedSource(InputScript script, long long firstFrame)
    : script_(std::move(script)), firstFrame_(firstFrame) {}

void ScriptedSource::restart() {
  next_ = 0;
  held_.reset();
  axes_.fill(0.0f);
  pointer_ = {0.0f, 0.0f};
  pointerHeld_ = false;
  pointerKnown_ = false;
  taps_.reset();
  clicks_.clear();
  focusLost_ = focusGained_ = false;
}

void ScriptedSource::poll(long long frameNumber, InputFrame& frame) {
  const long long scriptFrame = frameNumber - firstFrame_;
  if (started_ && frameNumber < lastFrame_) restart();

  // A second poll of the same frame applies no events but reports the same state again, taps and
  // clicks included.
  if (!started_ || frameNumber != lastFrame_) {
    taps_.reset();
    clicks_.clear();
    focusLost_ = focusGained_ = false;
    const std::vector<InputScript::Event>& events = script_.events();
    // Stops at the first event still to come, so events must be ordered by frame. With firstFrame_
    // 100, polling frame 105 applies events up to script frame 5.
    while (next_ < events.size() && events[next_].frame <= scriptFrame) {
      const InputScript::Event& event = events[next_++];
      const auto key = static_cast<size_t>(event.key);
      switch (event.command) {
        case InputScript::Command::Down: held_.set(key); break;
        case InputScript::Command::Up: held_.reset(key); break;
        case InputScript::Command::Tap: taps_.set(key); break;
        case InputScript::Command::SetAxis: axes_[static_cast<int>(event.axis)] = event.value; break;
        case InputScript::Command::Click: clicks_.push_back(event.target); break;
        case InputScript::Command::Focus: (event.value > 0.5f ? focusGained_ : focusLost_) = true; break;
        case InputScript::Command::Pointer:
          pointer_ = {event.x, event.y};
          pointerKnown_ = true;
          if (event.pointerChange == InputScript::PointerChange::Press) pointerHeld_ = true;
          if (event.pointerChange == InputScript::PointerChange::Release) pointerHeld_ = false;
          break;
      }
    }
    started_ = true;
    lastFrame_ = frameNumber;
  }

  // Merged rather than assigned, so keys already held in the frame stay held.
  frame.held |= held_;
  frame.held |= taps_;
  for (int i = 0; i < kAxisCount; ++i) frame.offerAxis(static_cast<Axis>(i), axes_[i]);
  if (pointerKnown_) frame.reportPointer(pointer_, pointerHeld_);
  for (const std::string& target : clicks_) frame.click(target);
  frame.focusLost = frame.focusLost || focusLost_;
  frame.focusGained = frame.focusGained || focusGained_;
}

}  // namespace hw::input
