// The level's class-wide flags for worlds that build a level without the game's installation.
#pragma once

#include "level/game_controller.h"

namespace farm::test {

// In the game the flags go back to a scene load's when the world goes; a test world that
// sets them by hand, or runs a controller that does, holds one of these (as its first member,
// so the world's own teardown still sees the flags it ran with) to do the same.
class LevelFlagsReset {
 public:
  LevelFlagsReset() = default;
  LevelFlagsReset(const LevelFlagsReset&) = delete;
  LevelFlagsReset& operator=(const LevelFlagsReset&) = delete;
  ~LevelFlagsReset() { game::LevelFlags::reset(); }
};

}  // namespace farm::test
