// `--input FILE` scripts: timed input actions read from JSON, checked in full before the
// first frame. The player that applies them lives in engine/ui (it needs hit-testing).
//
//   {"actions": [{"frame": 10, "tap": "Canvas/Controls/Race"},
//                {"frame": 11, "press": "Canvas/Controls/Race"},
//                {"frame": 90, "release": "Canvas/Controls/Race"},
//                {"frame": 95, "touch": "began", "index": 0, "x": 120, "y": 200},
//                {"frame": 120, "key": "down", "name": "Escape"},
//                {"frame": 130, "axis": "Horizontal", "value": 0.5}]}
//
// Frames are scene frame numbers (0 is a scene's first frame). Actions run in file order;
// a frame number lower than the one before it belongs to the next scene, so that action
// waits for a scene load. Positions are screen pixels, origin bottom left.
//
// Every rejection says "action N: what is wrong", N being the index of the action being
// read (or the next one, for faults outside any action).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace farm {

struct ScriptAction {
  enum class Kind { Tap, Press, Release, Touch, Key, Axis };
  Kind kind = Kind::Tap;
  long long frame = 0;
  int scene = 0;                         // 0 for the first scene, +1 after each drop in frame numbers
  std::string path;                      // tap, press, release: the element's object path
  TouchPhase phase = TouchPhase::Began;  // touch
  int index = 0;                         // touch: the finger id (0..kMaxTouchIndex)
  Vec2 position{0.0f};                   // touch
  bool down = false;                     // key
  std::string name;                      // key name, axis name
  float value = 0.0f;                    // axis, in [-1, 1]
};

struct InputScript {
  static constexpr int kMaxTouchIndex = 31;
  std::vector<ScriptAction> actions;
};

// nullopt with `error` set ("action 3: 'x' must be a finite number") when rejected.
std::optional<InputScript> parseInputScript(std::string_view json, std::string& error);
// Reads the file first; an unreadable file is an error naming it.
std::optional<InputScript> loadInputScript(const std::string& file, std::string& error);

}  // namespace farm
