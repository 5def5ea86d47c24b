// A finger dragging a scroll bar's handle to a value, over a few frames as a player would:
// down on the handle, a few moves along the bar, up. Refuses a bar that is hidden or not
// interactable, like every other press of the drivers.
// Must not touch: the bar's value directly (the bar's own drag handling sets it).
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace farm::drivers {

class ScrollDrag {
 public:
  static constexpr int kMoves = 4;
  static constexpr int kFinger = 8;  // clear of the ids press() hands out and of the wheel's

  // Puts the finger on the handle of the bar at `path`; false (with error()) when there is
  // no live, interactable scroll bar there.
  bool begin(World& w, const std::string& path, float value);
  // One step a frame; true once the finger has been lifted. Then error() says whether the
  // bar reached the value (within half a percent).
  bool step(World& w);
  const std::string& error() const { return error_; }

 private:
  Vec2 pointFor(World& w, float value) const;
  std::string path_;
  float target_ = 0;
  int moves_ = -1;
  long long beganFrame_ = -1;
  Vec2 from_{0.0f}, to_{0.0f};
  std::string error_;
};

}  // namespace farm::drivers
