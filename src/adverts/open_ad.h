#pragma once
// The advert bridge: every advert request is an action name, and the bridge asks the host to
// run its method of that name, with no arguments. The open-banner flag and the completion
// action stay in the game: a rewarded video's completion, a host answer, runs once the host
// reports the video watched.

#include "platform/host/host_bridge.h"
#include "platform/scene/service.h"

#include <array>
#include <string>

namespace hw::scene {
class SceneRuntime;
}

namespace hw::adverts {

class OpenAD : public scene::Service {
 public:
  static constexpr size_t kLockCount = 15;

  /// The run's bridge, created on first use.
  static OpenAD& Instance(scene::SceneRuntime& runtime);

  void YSAD(const std::string& actionName, bool openBanner);
  void ADVideo(const std::string& actionName, const host::RewardCompletion& completion);

  // Unused by the game; an index outside 0 ... 14 is logged and ignored.
  void UnLock(int index);
  bool IsUnLock(int index) const;
  void Lock(int index);

  std::array<bool, kLockCount> ADLock{};

  void installed(scene::SceneRuntime& runtime) override { runtime_ = &runtime; }

 private:
  void callHost(const std::string& actionName);
  scene::SceneRuntime* runtime_ = nullptr;
};

}  // namespace hw::adverts
