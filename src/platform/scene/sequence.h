#pragma once
// Timed sequences: C++20 coroutines that wait for seconds of scaled time, the next frame, or
// a condition (a web request), and resume between frames on the main thread.
//
//   Sequence blink() { co_await seconds(1.1f); panel->setActive(true); co_await nextFrame(); }
//   startSequence(blink());

#include <coroutine>
#include <functional>
#include <utility>

namespace hw::scene {

class Scheduler;

class Sequence {
 public:
  struct promise_type {
    enum class Wait { None, Time, Frame, Until };
    Wait wait = Wait::None;
    double due = 0.0;          // scaled time, for Wait::Time
    long long frame = 0;       // frame count, for Wait::Frame
    std::function<bool()> until;
    Scheduler* scheduler = nullptr;  // set when started

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  explicit Sequence(Handle h) : handle_(h) {}
  Handle handle_;
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> ready;
  bool await_ready() const { return ready(); }
  void await_suspend(Sequence::Handle h) const {
    h.promise().wait = Sequence::promise_type::Wait::Until;
    h.promise().until = ready;
  }
  void await_resume() const noexcept {}
};

/// Waits `s` seconds of scaled time (held while the time scale is 0).
inline WaitSeconds seconds(float s) { return WaitSeconds{s}; }
/// Waits until the next frame's turn.
inline WaitNextFrame nextFrame() { return WaitNextFrame{}; }
/// Waits until `ready` returns true; checked once per frame.
inline WaitUntil until(std::function<bool()> ready) { return WaitUntil{std::move(ready)}; }

}  // namespace hw::scene
