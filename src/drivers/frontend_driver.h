// The scripted player of the whole game: from the main menu through the UI only. Play,
// the first level whose lock is off and that it has not finished, select, wait for the
// level to load, hand over to that level's driver (driverFor), and after a success the
// dialog's Next (or, where the dialog offers none, its main-menu button, then Play again).
// It stops when no open level is left to play, or when a level fails or a step cannot be
// taken. Every wait is on a state (a scene loaded, a control on show), with a generous
// cap so that a broken scene ends the run instead of hanging it.
//
// It reads what a player sees: which scene is up, which locks and dialogs show. The level
// selection's layout it relies on is "Canvas/Levels/Set1/Level 1" .. "Set2/Level 10", each
// with a "Lock" child, and "Canvas/Swap", "Canvas/Select"; the menu's "Canvas/Buttons/Play".
// Must not touch: the progress store or any component's state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/autoplay.h"
#include "engine/core/world.h"

namespace farm::drivers {

struct FrontEndRun {
  std::vector<LevelOutcome> levels;  // in the order played
  std::string error;                 // why the run stopped early (empty: nothing left to play)

  bool ok() const;
};

class FrontEndDriver {
 public:
  static constexpr int kMenuScene = 0;
  static constexpr int kSelectionScene = 2;
  static constexpr int kLevels = 10;
  static constexpr int kLevelsPerPage = 5;
  // Longest wait for one state, in frames (a minute of game time).
  static constexpr long long kWaitCap = 60 * 60;

  // Loads the main menu and plays on from there. `maxLevelFrames` caps each level's run
  // (-1: the level's limit and a minute more).
  FrontEndRun run(World& w, long long maxLevelFrames = -1);

  static std::string levelButton(int level);

  // The driver that plays each level once it has loaded (the built-in ones by default).
  std::function<std::unique_ptr<LevelDriver>(int level)> driverOf = driverFor;

 private:
  bool waitFor(World& w, const std::string& what, const std::function<bool()>& done);
  bool tapWhenReady(World& w, const std::string& path);
  bool chooseLevel(World& w, int level);
  int nextLevel(World& w) const;
  bool leaveResult(World& w);
  FrontEndRun result_;
  std::vector<bool> finished_ = std::vector<bool>(kLevels, false);
};

// The path of `o` from its scene root ("Canvas/ResultDialog/Next").
std::string pathOf(const GameObject& o);

}  // namespace farm::drivers
