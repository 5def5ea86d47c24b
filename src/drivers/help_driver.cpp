/*
 * Plays the help tutorial by looking up which arrow is active each frame and working the control
 * at the same index in kControls, with a frame count that restarts whenever that index changes.
 */
#include "drivers/help_driver.h"

#include <array>

namespace farm::drivers {

namespace {

const std::array<const char*, HelpDriver::kSteps> kControls = {
    "Canvas/Controls/Camera",         "Canvas/Controls/Excavator/Throttle", "Canvas/Controls/Excavator/Body",
    "Canvas/Controls/Excavator/Boom", "Canvas/Controls/Excavator/Arm",      "Canvas/Controls/Excavator/Bucket",
};

}  // namespace

int HelpDriver::shownStep(World& w) {
  for (int i = 0; i < kSteps; ++i)
    if (GameObject* a = w.findByPath("Canvas/Arrows/Arrow " + std::to_string(i)); a && a->activeInHierarchy()) return i;
  return -1;
}

void HelpDriver::play(World& w) {
  const int shown = shownStep(w);
  // A changed arrow, or none, spends this frame only on lifting the finger off the old bar, so the
  // next step begins at frame 0.
  if (shown != step_) {
    bar_.release(w);
    step_ = shown;
    frame_ = 0;
    return;
  }
  if (step_ < 0) return;
  const int f = frame_++;
  const std::string path = kControls[static_cast<size_t>(step_)];
  if (step_ == 0) {
    if (f % kTapGap == 0 && !hand_.tap(w, path)) fail(hand_.error());
    return;
  }
  // One round: press, slide to the far end and hold, then to the near end and hold, lift.
  const int round = 2 * kHold + 4;
  // With kHold at 15 a round is 34 frames: 0-14 at the first end, 15-29 at the second, 30-33
  // released.
  const int t = f % round;
  const float first = onlyEnd >= 0 ? onlyEnd : 1.0f;
  const float second = onlyEnd >= 0 ? onlyEnd : 0.0f;
  bool ok = true;
  if (t < kHold) ok = bar_.dragTo(w, path, first);
  else if (t < 2 * kHold) ok = bar_.dragTo(w, path, second);
  else bar_.release(w);
  if (!ok) fail(bar_.error());
}

}  // namespace farm::drivers
