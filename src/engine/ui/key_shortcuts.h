// Keys that press on-screen controls: applies a table of Shortcut rows (engine/input/
// shortcuts.h) to the World's Input each frame, so every source of keys (the desktop's
// keyboard and gamepads, `--input` scripts, the browser, tests) presses the same buttons.
//
// A row goes down when one of its keys does: the first of its paths that is shown and takes
// pointers is pressed as a finger would (ui::press), and held until the row's last key goes
// up. A held button clicks at that release. A held control hidden under the key (the pause
// hides the panel) lets go; shown again while the key is still down, a pedal, lever or drag
// bar is pressed anew, a one-click button is not. A drag-bar row slides the bar's handle to
// its value from the frame after the press.
//
// A key whose press went to a control is claimed (Input::claimKey): its down and up edges
// no longer read as a plain key, so the back key that closed a panel or paused a level
// never reaches the back-key rule as well. While the World is suspended (a full-screen ad)
// rows do nothing and let go of what they held: the key is the ad's then.
//
// step() runs once a frame, whoever calls it first: the EventSystem calls it before it
// dispatches, after the script player, so a scripted key presses in its own frame.
// Must not touch: devices (it reads Input only), drawing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/shortcuts.h"

namespace farm::ui {

class KeyShortcuts final : public Subsystem {
 public:
  explicit KeyShortcuts(std::vector<Shortcut> table);

  // The World's shortcuts with `table` (replacing the table of any already there).
  static KeyShortcuts& install(World& world, std::vector<Shortcut> table);
  const std::vector<Shortcut>& table() const { return table_; }

  void step(World& world);
  // Lets go of every control a row holds.
  void releaseAll(World& world);

  void beginFrame(World& world) override { step(world); }
  void suspendChanged(World& world, bool suspended) override {
    if (suspended) releaseAll(world);
  }

 private:
  struct Held {
    bool down = false;        // one of the row's keys is down
    std::string path;         // the control it pressed
    bool pressedNow = false;  // this frame: the slide waits for the next
    bool rePress = false;     // its held control was hidden under the key: press it when shown
  };
  bool pressFirstShown(World& world, size_t i);
  std::vector<Shortcut> table_;
  std::vector<Held> held_;
  long long steppedFrame_ = -1;
};

}  // namespace farm::ui
