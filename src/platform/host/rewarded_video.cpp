/*
 * Builds and runs the countdown panel out of ordinary scene objects. start creates the objects and
 * fixes an end time on the unscaled clock; update, called each frame by the bridge, rewrites the
 * label and reveals the button once that time has passed. The button's handler leads to close,
 * which removes the panel and runs the stored callback, while drop forgets everything without
 * running it. Whether a video is playing is read from the root reference alone.
 */
#include "platform/host/rewarded_video.h"

#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"

#include <algorithm>
#include <cmath>

namespace hw::host {

namespace {

ui::UiLabel& addLabel(scene::SceneRuntime& runtime, scene::SceneObject& parent, const char* name, std::string text,
                      float y, int fontSize) {
  scene::SceneObject& o = runtime.createObject(name, &parent);
  auto& label = o.addComponent<ui::UiLabel>();
  label.rect.anchor = {0.5f, 0.5f};
  label.rect.pivot = {0.5f, 0.5f};
  label.rect.offset = {0.0f, y};
  label.rect.size = {1000.0f, 80.0f};
  label.fontSize = fontSize;
  label.text = std::move(text);
  return label;
}

}  // namespace

void RewardedVideoPanel::start(scene::SceneRuntime& runtime, const std::string& method, double seconds,
                               std::function<void()> watched) {
  method_ = method;
  watched_ = std::move(watched);
  // An absolute end time rather than a running remainder, so the length does not depend on how
  // often update is called.
  endsAt_ = runtime.clock().unscaledTime + seconds;

  // A new root draws after every other one: on top of the whole UI.
  scene::SceneObject& root = runtime.createObject(std::string(kObjectName));
  auto& panel = root.addComponent<ui::UiPanel>();
  panel.rect.size = {6000.0f, 6000.0f};  // past every edge of any window shape
  panel.color = {0.0f, 0.0f, 0.0f, 0.96f};
  addLabel(runtime, root, "Title", "Advert", -120.0f, 64);
  addLabel(runtime, root, "Method", "rewarded video \"" + method + "\" (desktop stand-in)", -50.0f, 28);
  countdown_ = &addLabel(runtime, root, "Countdown", "", 40.0f, 40).object();

  scene::SceneObject& closeObject = runtime.createObject("Close", &root);
  auto& button = closeObject.addComponent<ui::UiButton>();
  button.rect.anchor = {0.5f, 0.5f};
  button.rect.pivot = {0.5f, 0.5f};
  button.rect.offset = {0.0f, 150.0f};
  button.rect.size = {260.0f, 72.0f};
  button.label = "Close";
  button.fontSize = 34;
  button.color = {0.22f, 0.66f, 0.3f, 0.97f};
  // The handler keeps `this` and the runtime by reference, so both must outlive the button.
  button.addHandler([this, &runtime] { close(runtime); });
  closeObject.setActive(false);  // the video is skippable only once it has ended
  closeButton_ = &closeObject;
  root_ = &root;
  log::info("host: rewarded video '{}' playing ({:.0f} s)", method, seconds);
  // The countdown label was created empty; this fills it without waiting for the next endFrame.
  update(runtime);
}

double RewardedVideoPanel::secondsLeft(const scene::SceneRuntime& runtime) const {
  return std::max(0.0, endsAt_ - runtime.clock().unscaledTime);
}

void RewardedVideoPanel::update(scene::SceneRuntime& runtime) {
  if (!playing()) return;
  const double left = secondsLeft(runtime);
  if (scene::SceneObject* c = countdown_.get())
    if (auto* label = c->component<ui::UiLabel>())
      label->setText(left > 0.0 ? "Your reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                                : "Reward earned: close the advert");
  if (scene::SceneObject* b = closeButton_.get(); b && left <= 0.0 && !b->activeSelf()) b->setActive(true);
}

// Checks the time again instead of relying on the button being hidden, so an early call changes
// nothing.
void RewardedVideoPanel::close(scene::SceneRuntime& runtime) {
  if (!playing() || secondsLeft(runtime) > 0.0) return;
  runtime.destroy(root_.get());
  // Makes playing() false before the callback runs; otherwise a video requested from there would
  // be refused.
  root_ = nullptr;
  log::info("host: rewarded video '{}' watched", method_);
  // Moved out first: the completion may ask for the next video.
  std::function<void()> watched = std::move(watched_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly, and before
  // the call, because the callback may start a video that stores a new one.
  watched_ = nullptr;
  if (watched) watched();
}

// Only lets go of the references; the objects themselves go with their scene.
void RewardedVideoPanel::drop() {
  if (playing()) log::info("host: rewarded video '{}' ended with its scene; nothing was earned", method_);
  root_ = nullptr;
  countdown_ = nullptr;
  closeButton_ = nullptr;
  watched_ = nullptr;
}

}  // namespace hw::host
