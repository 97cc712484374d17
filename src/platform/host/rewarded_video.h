#pragma once
// The desktop host's stand-in for a rewarded video: a full-screen panel over the game that
// counts down for a few seconds of unscaled time and then offers a Close button; closing it
// is the host's report that the video was watched. The panel is ordinary UI (scene objects
// under "HostVideo"), so it draws like the rest, keeps the taps of everything under it, and a
// script or a test closes it with "click HostVideo/Close".

#include "platform/scene/object_ref.h"

#include <functional>
#include <string>
#include <string_view>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::host {

class RewardedVideoPanel {
 public:
  static constexpr std::string_view kObjectName = "HostVideo";
  static constexpr std::string_view kCloseButton = "HostVideo/Close";

  /// Shows the panel for the video `method`, `seconds` long; `watched` runs when it is closed.
  void start(scene::SceneRuntime& runtime, const std::string& method, double seconds, std::function<void()> watched);
  /// Counts down (between frames) and shows the Close button at the end.
  void update(scene::SceneRuntime& runtime);
  /// The scene is going away, and the panel with it: nothing is reported.
  void drop();

  bool playing() const { return root_.get() != nullptr; }
  /// Seconds left of the video, 0 once it may be closed.
  double secondsLeft(const scene::SceneRuntime& runtime) const;

 private:
  void close(scene::SceneRuntime& runtime);

  scene::ObjectRef root_;
  scene::ObjectRef countdown_;
  scene::ObjectRef closeButton_;
  std::string method_;
  double endsAt_ = 0.0;  // unscaled seconds
  std::function<void()> watched_;
};

}  // namespace hw::host
