// What each level's win leaves behind, checked once per level and vehicle by the one play
// that wins it: the every-control play-through (every_control_test.cpp). Each level's check
// lives beside that level's other play-throughs, where its objects are known.
//
// `eachFrame` (may be empty) looks at the world before each of the play's frames, where the
// way to the win matters and not only its end; `atEnd` runs once the win is shown.
#pragma once

#include <functional>

#include "drivers/autoplay.h"
#include "drivers/level_driver.h"
#include "playthrough/play_world.h"

namespace farm::test {

struct WinCheck {
  std::function<void(PlayWorld&)> eachFrame;
  std::function<void(PlayWorld&, const drivers::LevelOutcome&, drivers::LevelDriver&)> atEnd;
};

// One a level, by level number; each call starts afresh.
WinCheck trailerLevelWon();    // 0: at the crossing (traffic_level_test.cpp)
WinCheck ploughLevelWon();     // 1
WinCheck harvestLevelWon();    // 2
WinCheck loadingLevelWon();    // 3
WinCheck excavatorLevelWon();  // 4
WinCheck forkliftLevelWon();   // 5
WinCheck carLevelWon();        // 6
WinCheck silageLevelWon();     // 7
WinCheck unloadingLevelWon();  // 8
WinCheck silageUnloadWon();    // 9

}  // namespace farm::test
