#pragma once
// A lazily created process-wide instance of T (T derives from Singleton<T> and may keep its
// parameterless constructor private, befriending Singleton<T>). It lives to the end of the
// process. Main thread only: the first Instance() must not race.

#include <memory>

namespace hw::util {

template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (!instance()) instance().reset(new T());
    return *instance();
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;

 private:
  static std::unique_ptr<T>& instance() {
    static std::unique_ptr<T> slot;
    return slot;
  }
};

}  // namespace hw::util
