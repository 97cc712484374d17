/*
 * Passes advert requests by name to the runtime's host bridge and keeps a table of lock flags
 * beside them. Requests need the runtime pointer that installed sets; without it they do nothing.
 */
#include "adverts/open_ad.h"

#include "platform/host/host_bridge.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"

namespace hw::adverts {

namespace {

// Guards each access to the table: with 15 flags, index 14 passes, while 15 and -1 are logged and
// refused.
bool lockIndexOk(int index) {
  if (index >= 0 && static_cast<size_t>(index) < OpenAD::kLockCount) return true;
  log::warn("OpenAD: lock index {} is outside 0 ... {}; ignored", index, OpenAD::kLockCount - 1);
  return false;
}

}  // namespace

OpenAD& OpenAD::Instance(scene::SceneRuntime& runtime) { return runtime.emplaceService<OpenAD>(); }

void OpenAD::YSAD(const std::string& actionName, bool /*openBanner: not passed on*/) { callHost(actionName); }

void OpenAD::ADVideo(const std::string& actionName, const host::RewardCompletion& completion) {
  if (runtime_) runtime_->emplaceService<host::HostBridge>().requestReward(actionName, completion);
}

void OpenAD::callHost(const std::string& actionName) {
  if (!runtime_) return;
  runtime_->emplaceService<host::HostBridge>().call(actionName);
}

void OpenAD::UnLock(int index) {
  if (lockIndexOk(index)) ADLock[static_cast<size_t>(index)] = true;
}

// A refused index reads as not unlocked.
bool OpenAD::IsUnLock(int index) const { return lockIndexOk(index) && ADLock[static_cast<size_t>(index)]; }

void OpenAD::Lock(int index) {
  if (lockIndexOk(index)) ADLock[static_cast<size_t>(index)] = false;
}

}  // namespace hw::adverts
