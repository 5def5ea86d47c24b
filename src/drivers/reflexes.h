// A new player's hands: what a driver decides in a frame takes effect `lateness` seconds
// later, and its amounts (a wheel's turn, a bar's or a stick's push, how long a pedal or a
// button is held) are off by up to `noise` either way, from a seeded draw. The driver sees
// the world as it is and corrects by looking again; it never learns the error.
//
// One mechanism for every control: each hand keeps its decisions in a Late<T> and, once a
// frame, applies the one that has come due (Reflexes::play runs every hand's settle).
// Times are unscaled seconds since the game started (a pause does not stop a reaction).
// Must not touch: the game's state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "engine/core/world.h"

namespace farm::drivers {

class Reflexes {
 public:
  explicit Reflexes(uint32_t seed, double lateness = 0.3, float noise = 0.2f) : lateness_(lateness), noise_(noise), rng_(seed) {}

  double lateness() const { return lateness_; }
  static double now(const World& w) { return w.time().unscaledTime(); }
  // A fresh factor within 1 +- noise.
  float gain() { return 1 + noise_ * std::uniform_real_distribution<float>(-1, 1)(rng_); }

  // A hand's once-a-frame application of what has come due.
  void onFrame(std::function<void(World&)> settle) { settles_.push_back(std::move(settle)); }
  void play(World& w) {
    for (auto& s : settles_) s(w);
  }

 private:
  double lateness_;
  float noise_;
  std::mt19937 rng_;
  std::vector<std::function<void(World&)>> settles_;
};

// What a player makes of a speed they watch change: where it will be once their foot acts,
// from how fast it was seen to change (smoothed over a few frames). Without Reflexes it is
// the speed as it is.
class Foresight {
 public:
  void use(Reflexes& r) { reflexes_ = &r; }
  float speed(const World& w, float v) {
    if (!reflexes_) return v;
    const double t = Reflexes::now(w);
    if (seenAt_ >= 0 && t > seenAt_) {
      const float rate = (v - seen_) / static_cast<float>(t - seenAt_);
      rate_ += (rate - rate_) * 0.3f;
      fastest_ = std::max(fastest_, std::abs(rate_));
    }
    seen_ = v;
    seenAt_ = t;
    return v + rate_ * static_cast<float>(reflexes_->lateness());
  }
  // The fastest change seen so far, a second.
  float fastest() const { return fastest_; }

 private:
  Reflexes* reflexes_ = nullptr;
  float seen_ = 0, rate_ = 0, fastest_ = 0;
  double seenAt_ = -1;
};

// One control's decisions in the order made, each due `lateness` after its frame. A second
// decision in the same frame replaces the first. With `held` the control is a press that
// lasts (a pedal, a button): each state then lasts its decided time times a fresh gain, so
// a press comes out a little long or short and the next state starts that much off.
template <class T>
class Late {
 public:
  void decide(const World& w, Reflexes& r, T value, bool held = false) {
    const double t = Reflexes::now(w);
    double due = t + r.lateness();
    if (held) {
      if (!started_ || !(value == state_)) {
        // The state before this one lasts its decided time times a gain: this one starts
        // that much off, at least half a reaction after it was decided and at most a
        // reaction more, and at least a frame after the last began, so every press is felt
        // (what was still to come of the last is dropped).
        const double shift = started_ ? std::clamp((t - stateDecided_) * (r.gain() - 1), -r.lateness() / 2, r.lateness()) : 0;
        stateDue_ = started_ ? std::max(due + shift, stateDue_ + w.time().unscaledDeltaTime()) : due;
        stateDecided_ = t;
        state_ = value;
        started_ = true;
      }
      due = stateDue_ + (t - stateDecided_);
    }
    if (!queue_.empty() && queue_.back().decided == t) queue_.pop_back();
    // A state that starts early supersedes what was still to come of the one before.
    while (!queue_.empty() && queue_.back().due > due) queue_.pop_back();
    queue_.push_back({t, due, std::move(value)});
  }
  // The latest decision come due by now, once; nothing when none has since the last call.
  std::optional<T> take(const World& w) {
    const double t = Reflexes::now(w) + 1e-6;
    std::optional<T> out;
    while (!queue_.empty() && queue_.front().due <= t) {
      out = std::move(queue_.front().value);
      queue_.pop_front();
    }
    return out;
  }
  void clear() { queue_.clear(); }

 private:
  struct Entry {
    double decided, due;
    T value;
  };
  std::deque<Entry> queue_;
  bool started_ = false;
  T state_{};
  double stateDecided_ = 0, stateDue_ = 0;
};

}  // namespace farm::drivers
