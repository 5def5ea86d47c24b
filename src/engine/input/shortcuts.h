// The key-to-button table's row: which keys and gamepad buttons press which on-screen
// control, through the same pointer events a finger makes. Rows are data, the same on every
// platform: whatever feeds Input's keys (a keyboard, a gamepad, an `--input` script, a
// browser) presses the same buttons. ui::KeyShortcuts (engine/ui/key_shortcuts.h) applies a
// table each frame; the game's own table is the app's.
//
// Names are Input key names; a gamepad button is the key "Pad" + its name ("PadStart").
// Must not touch: UI, scenes, objects (a row names its controls by object path only).
#pragma once

#include <string>
#include <vector>

namespace farm {

class Input;

struct Shortcut {
  std::string hint;                     // drawn small on the button ("W", "Space"); empty: none
  std::vector<std::string> keys;        // Input key names
  std::vector<std::string> padButtons;  // "RightTrigger", "LeftTrigger", "A", "B", "X", "Y", "Start", ...
  // Object paths of buttons, or of drag bars (below). The first that is shown and takes the
  // press gets it; with none, the row does nothing (the key still reaches Input).
  std::vector<std::string> paths;
  // At 0..1 the paths are scroll bars: held, the row presses the bar's handle and slides it
  // to this value, as a finger would; let go, it lifts.
  float dragTo = -1;

  // The Input key names this row answers to: its keys, then its pad buttons as "Pad" + name.
  std::vector<std::string> keyNames() const;
  // One of them is held, or went down this frame (a press and release between two frames
  // still counts once).
  bool down(const Input& input) const;
};

}  // namespace farm
