/*
 * Merges all sources into one frame of input and derives key edges and smoothed axes from it.
 * beginFrame must run once per frame before any query, since the queries read only what it stored.
 */
#include "platform/input/input.h"

#include "platform/input/input_recorder.h"
#include "platform/log/log.h"

#include <algorithm>

namespace hw::input {

void Input::addSource(InputSource* source) {
  if (source == nullptr) return;
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Input::removeSource(InputSource* source) { std::erase(sources_, source); }

void Input::beginFrame(long long frameNumber, float unscaledDelta) {
  // Saved before the frame is cleared; comparing old and new state is what yields the edges.
  const std::bitset<kMaxKeyCode> lastHeld = frame_.held;
  lastPointerHeld_ = frame_.pointerHeld;
  frameNumber_ = frameNumber;

  frame_.clear();
  for (InputSource* source : sources_) source->poll(frameNumber, frame_);
  // Recorded after all sources have been polled, so the recorder gets the merged frame.
  if (recorder_) recorder_->record(frameNumber, unscaledDelta, frame_);

  pressed_ = frame_.held & ~lastHeld;
  released_ = lastHeld & ~frame_.held;
  if (frame_.pointerReported) pointer_ = frame_.pointer;

  // A 0.02 s frame gives a step of 0.2. A negative delta counts as 0, so it cannot push a value
  // away from its target.
  const float step = kSmoothingRate * std::max(unscaledDelta, 0.0f);
  for (int i = 0; i < kAxisCount; ++i) {
    if (!isSmoothed(static_cast<Axis>(i))) continue;
    const float raw = frame_.axes[i];
    float& value = smoothed_[i];
    // Reversing a stick should not first crawl back through the dead middle.
    if (raw * value < 0.0f) value = 0.0f;
    value = math::moveTowards(value, raw, step);
  }
}

float Input::axis(std::string_view name) const {
  if (std::optional<Axis> a = axisFromName(name)) return axis(*a);
  warnUnknownAxis(name);
  return 0.0f;
}

float Input::axisRaw(std::string_view name) const {
  if (std::optional<Axis> a = axisFromName(name)) return axisRaw(*a);
  warnUnknownAxis(name);
  return 0.0f;
}

// Remembers each unknown name, so a query repeated every frame logs once. The set is mutable
// because the axis queries are const.
void Input::warnUnknownAxis(std::string_view name) const {
  if (warnedAxes_.contains(name)) return;
  warnedAxes_.emplace(name);
  log::warn("input: unknown axis '{}' reads 0; the axes are Horizontal, Vertical, Mouse X, Mouse Y",
            name);
}

}  // namespace hw::input
