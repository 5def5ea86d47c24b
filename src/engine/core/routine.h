// Waiting routines: C++20 coroutines that run in steps across frames.
//
//   Routine Typer::typeAll() {
//     while (count < text.size()) {
//       co_await WaitSeconds{0.1f};   // scaled seconds; stands still at time scale 0
//       ...
//     }
//   }
//   startRoutine(typeAll());
//
// A routine is owned by the behaviour that started it and stops (its frame destroyed) when
// that behaviour's object is deactivated or destroyed. It runs to its first wait at once.
// A SceneFault thrown inside ends the routine and is logged like any other fault.
#pragma once

#include <exception>
#include "engine/core/coroutine.h"

namespace farm {

struct WaitSeconds {
  float seconds;
};
struct NextFrame {};

class Routine {
 public:
  struct promise_type;
  using Handle = co::coroutine_handle<promise_type>;

  struct promise_type {
    // What the routine waits for after its last suspension.
    enum class Wait { None, Seconds, Frame } wait = Wait::None;
    float seconds = 0;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    co::suspend_always await_transform(WaitSeconds w) {
      wait = Wait::Seconds;
      seconds = w.seconds;
      return {};
    }
    co::suspend_always await_transform(NextFrame) {
      wait = Wait::Frame;
      return {};
    }
  };

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  // Hands the coroutine frame over (the scheduler owns it from then on).
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

}  // namespace farm
