#pragma once
// A registry of named events: listeners are added and removed by name and called in the order
// they were added. Listeners are Callback values: copies of one Callback are the same
// listener, so the one that was added is the one that can be removed.

#include "util/singleton.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hw::util {

template <class... Args>
class Callback {
 public:
  Callback() = default;
  explicit Callback(std::function<void(Args...)> fn) : fn_(std::make_shared<std::function<void(Args...)>>(std::move(fn))) {}
  void operator()(Args... args) const {
    if (fn_ && *fn_) (*fn_)(args...);
  }
  bool operator==(const Callback& o) const { return fn_ == o.fn_; }

 private:
  std::shared_ptr<std::function<void(Args...)>> fn_;
};

class IEventInfo {
 public:
  virtual ~IEventInfo() = default;
};

/// The combined listeners of one event name, for events with the arguments Args.
template <class... Args>
class EventInfo : public IEventInfo {
 public:
  explicit EventInfo(Callback<Args...> action) { this->action.push_back(std::move(action)); }
  std::vector<Callback<Args...>> action;
};

class EventCenter : public Singleton<EventCenter> {
 public:
  /// Adds a listener; false (logged) when the name holds a record of other arguments.
  template <class... Args>
  bool AddEventListener(const std::string& actionName, Callback<Args...> action);
  /// Removes the last-added copy of the listener; the record stays even when empty.
  template <class... Args>
  void RemoveEventListener(const std::string& actionName, const Callback<Args...>& action);
  /// Calls the listeners in the order they were added; false (logged) when the name holds a
  /// record of other arguments.
  template <class... Args>
  bool TriggerEventListener(const std::string& actionName, Args... args);
  void ClearEventListener(const std::string& actionName) { actionDic.erase(actionName); }
  bool EventExist(const std::string& actionName) const { return actionDic.count(actionName) != 0; }
  /// Removes every record; argDic is left alone.
  void DeleteEventListener() { actionDic.clear(); }

  std::map<std::string, std::unique_ptr<IEventInfo>> actionDic;
  std::map<std::string, std::any> argDic;

 private:
  friend class Singleton<EventCenter>;
  EventCenter() = default;
  static void kindMismatch(const std::string& actionName);
};

template <class... Args>
bool EventCenter::AddEventListener(const std::string& actionName, Callback<Args...> action) {
  auto it = actionDic.find(actionName);
  if (it == actionDic.end()) {
    actionDic.emplace(actionName, std::make_unique<EventInfo<Args...>>(std::move(action)));
    return true;
  }
  auto* info = dynamic_cast<EventInfo<Args...>*>(it->second.get());
  if (!info) {
    kindMismatch(actionName);
    return false;
  }
  info->action.push_back(std::move(action));
  return true;
}

template <class... Args>
void EventCenter::RemoveEventListener(const std::string& actionName, const Callback<Args...>& action) {
  auto it = actionDic.find(actionName);
  if (it == actionDic.end()) return;
  auto* info = dynamic_cast<EventInfo<Args...>*>(it->second.get());
  if (!info) return;
  for (auto a = info->action.rbegin(); a != info->action.rend(); ++a)
    if (*a == action) {
      info->action.erase(std::next(a).base());
      return;
    }
}

template <class... Args>
bool EventCenter::TriggerEventListener(const std::string& actionName, Args... args) {
  auto it = actionDic.find(actionName);
  if (it == actionDic.end()) return true;
  auto* info = dynamic_cast<EventInfo<Args...>*>(it->second.get());
  if (!info) {
    kindMismatch(actionName);
    return false;
  }
  // A copy: a listener may add or remove listeners of this name.
  const auto listeners = info->action;
  for (const auto& l : listeners) l(args...);
  return true;
}

}  // namespace hw::util
