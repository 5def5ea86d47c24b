// One finger on a drag bar (a UI scroll bar): put it on the handle, slide it along the bar
// to the point of a value, hold it there, lift it. It acts by injected touches through the
// pointer event system, as a player's finger does, so it needs the touch path (a phone
// platform). Positions are screen pixels, origin bottom left; values 0..1 along the bar.
// Given Reflexes, each hold comes late and lasts its decided time times a gain.
// Must not touch: the bar's value (the bar sets it from the finger).
#pragma once

#include <string>

#include "drivers/reflexes.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace farm::drivers {

class BarHand {
 public:
  static constexpr int kFinger = 7;  // clear of the ids press() hands out and of the wheel's

  explicit BarHand(int finger = kFinger) : finger_(finger) {}

  // On the bar at `path`: the first call puts the finger on the handle, later ones slide it
  // to `value` and keep it there. A finger on another bar is lifted first (that call does
  // nothing more). False with `error` set when there is no scroll bar at `path`.
  bool dragTo(World& w, const std::string& path, float value);
  // Lifts the finger where it is; nothing when it is up.
  void release(World& w);

  void useReflexes(Reflexes& r);

  bool holding() const { return down_; }
  const std::string& bar() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  int finger_;
  bool down_ = false;
  bool moved_ = false;  // since it went down
  std::string path_;
  Vec2 at_{0.0f};
  std::string error_;
  bool dragNow(World& w, const std::string& path, float value);
  void releaseNow(World& w);
  struct Push {
    std::string path;  // empty: the finger up
    float value = 0;
    bool operator==(const Push& o) const { return path == o.path && value == o.value; }
  };
  Reflexes* reflexes_ = nullptr;
  Late<Push> late_;
  Push due_;
};

}  // namespace farm::drivers
