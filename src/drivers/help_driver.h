// The scripted player of the help tutorial. It does what the shown arrow points at: taps the
// camera button, one tap at a time, until the arrow moves on; drags the pointed-at bar to
// one end, then the other, holds each a moment and lets go, until the arrow moves on. After
// the last step the tutorial itself returns to the menu.
//
// It reads only what the player sees: which arrow is shown. Must not touch: the game's state.
#pragma once

#include <string>

#include "drivers/drag_bar.h"
#include "drivers/hand.h"
#include "drivers/level_driver.h"

namespace farm::drivers {

class HelpDriver final : public LevelDriver {
 public:
  static constexpr int kSteps = 6;
  static constexpr int kTapGap = 12;  // frames between camera taps
  static constexpr int kHold = 15;    // frames at each end of a bar

  // Drag to this end only (a test of a half-done step); both ends when negative.
  float onlyEnd = -1;

  // The step whose arrow is shown, -1 when none is.
  static int shownStep(World& w);

 protected:
  void play(World& w) override;

 private:
  Hand hand_{"Canvas/Controls"};
  BarHand bar_;
  int step_ = -1;
  int frame_ = 0;  // frames into the current step
};

}  // namespace farm::drivers
