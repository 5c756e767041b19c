#pragma once
// Timed routines: C++20 coroutines resumed by the frame loop.
//
//   Routine Blink(Node& n) {
//     co_await Wait(0.5f);          // seconds of scaled game time
//     co_await NextFrame();
//     co_await WaitUntil([&] { return ready; });
//     co_await OtherRoutine();      // runs a nested routine to its end
//   }
//   component.StartRoutine(Blink(node));
//
// With g++ 12, give WaitUntil a named variable when its predicate captures objects with a
// destructor (`WaitUntil ready(pred); co_await ready;`): the compiler destroys a lambda
// temporary of a co_await expression twice.
//
// A routine runs at once until its first wait. The host resumes waiting routines after the
// components' OnUpdate (end-of-frame waits after drawing). A routine belongs to the component
// that started it and ends when that component's node is deactivated or it is destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace jollop::engine {

class Component;
struct RoutineTask;

enum class WaitKind { None, Seconds, RealtimeSeconds, NextFrame, EndOfFrame, Until };

class Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  bool valid() const { return static_cast<bool>(handle_); }
  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it as a child; the parent resumes when the child ends, and an
  // exception of the child is rethrown in the parent.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume();

 private:
  Handle handle_;
};

// Waits `seconds` of scaled game time; 0 or less waits until the next frame.
struct Wait {
  explicit Wait(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Waits `seconds` of unscaled (real) time.
struct WaitRealtime {
  explicit WaitRealtime(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Always suspends; then checked once per frame after the components' updates, resuming the
// first time it holds.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// One started routine as the scheduler sees it.
class RoutineScheduler;

struct RoutineTask {
  RoutineScheduler* scheduler = nullptr;
  std::uint64_t id = 0;
  Component* owner = nullptr;
  Routine::Handle root;
  std::coroutine_handle<> current;  // the innermost suspended coroutine
  WaitKind wait = WaitKind::None;
  double until = 0;            // Seconds/RealtimeSeconds: resume when the clock reaches it
  std::uint64_t frame = 0;     // NextFrame/Seconds: frame of suspension
  std::function<bool()> predicate;
  bool running = false;
  bool stopRequested = false;
  bool done = false;
};

}  // namespace jollop::engine
