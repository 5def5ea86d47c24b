#include "drivers/frontend_driver.h"

#include "ads/adstest.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"

namespace farm::drivers {

namespace {
constexpr double kFrame = 1.0 / 60.0;

bool shown(World& w, const std::string& path) {
  const GameObject* o = w.findByPath(path);
  return o && o->activeInHierarchy();
}

// The button under `root` whose click runs `method`, shown or not.
const GameObject* buttonRunning(const GameObject& root, std::string_view method) {
  for (ui::Button* b : root.getComponentsInChildren<ui::Button>(true))
    for (const ui::Binding& binding : b->onClick)
      if (binding.method == method) return &b->gameObject();
  return nullptr;
}
}  // namespace

bool FrontEndRun::ok() const {
  if (!error.empty()) return false;
  for (const LevelOutcome& o : levels)
    if (!o.completed()) return false;
  return true;
}

std::string pathOf(const GameObject& o) {
  std::string path = o.name();
  for (const Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
  return path;
}

std::string FrontEndDriver::levelButton(int level) {
  const int page = level < kLevelsPerPage ? 1 : 2;
  return "Canvas/Levels/Set" + std::to_string(page) + "/Level " + std::to_string(level + 1);
}

bool FrontEndDriver::waitFor(World& w, const std::string& what, const std::function<bool()>& done) {
  for (long long f = 0; f < kWaitCap; ++f) {
    if (done()) return true;
    w.runFrame(kFrame);
  }
  if (done()) return true;
  result_.error = "waited a minute for " + what + " in build index " + std::to_string(w.buildIndex());
  return false;
}

// A control that is on its way (a dialog fading in, a button made interactable, an ad
// over it) is tapped as soon as a finger can reach it.
bool FrontEndDriver::tapWhenReady(World& w, const std::string& path) {
  std::string why = "a full-screen ad stayed up";
  for (long long f = 0; f < kWaitCap; ++f) {
    // A player waits for the ad covering the screen to go (headless runs close it).
    if (!w.suspended() && ui::tap(w, path, &why)) {
      w.runFrame(kFrame);
      // An ad that came up while the finger was down cancelled the tap: tap again once it
      // has gone. (One coming up with the release came after the click.)
      const bool cancelled = w.suspended();
      w.runFrame(kFrame);
      if (!cancelled) return true;
      why = "a full-screen ad kept coming up under the tap";
    }
    w.runFrame(kFrame);
  }
  result_.error = "could not tap " + path + ": " + why;
  return false;
}

// The first level with its lock off that this run has not finished; -1 when none is left.
int FrontEndDriver::nextLevel(World& w) const {
  for (int k = 0; k < kLevels; ++k) {
    if (finished_[static_cast<size_t>(k)]) continue;
    const GameObject* button = w.findByPath(levelButton(k));
    const GameObject* lock = w.findByPath(levelButton(k) + "/Lock");
    if (button && lock && !lock->activeSelf()) return k;
  }
  return -1;
}

bool FrontEndDriver::chooseLevel(World& w, int level) {
  const std::string button = levelButton(level);
  if (!shown(w, button) && !tapWhenReady(w, "Canvas/Swap")) return false;
  if (!waitFor(w, button + " on show", [&] { return shown(w, button); })) return false;
  if (!tapWhenReady(w, button) || !tapWhenReady(w, "Canvas/Select")) return false;
  const int scene = level + 3;
  return waitFor(w, "level " + std::to_string(level) + " to load", [&] { return w.buildIndex() == scene; });
}

// After a success: Next where the dialog has it, else the main menu and Play.
bool FrontEndDriver::leaveResult(World& w) {
  GameObject* cam = w.find("Main Camera");
  auto* gc = cam ? cam->getComponent<game::GameController>() : nullptr;
  const GameObject* dialog = gc ? gc->GameOverDialoge.get() : nullptr;
  if (!dialog) {
    result_.error = "the level has no result dialog to leave by";
    return false;
  }
  const GameObject* next = buttonRunning(*dialog, "NextButton");
  if (next && w.buildIndex() < 10) {
    if (!waitFor(w, "the Next button", [&] { return next->activeInHierarchy(); })) return false;
    if (!tapWhenReady(w, pathOf(*next))) return false;
    return waitFor(w, "the level selection", [&] { return w.buildIndex() == kSelectionScene; });
  }
  const GameObject* menu = buttonRunning(*dialog, "MainMenuButton");
  if (!menu) {
    result_.error = "the result dialog has neither Next nor a main-menu button";
    return false;
  }
  if (!tapWhenReady(w, pathOf(*menu))) return false;
  if (!waitFor(w, "the main menu", [&] { return w.buildIndex() == kMenuScene; })) return false;
  if (!tapWhenReady(w, "Canvas/Buttons/Play")) return false;
  return waitFor(w, "the level selection", [&] { return w.buildIndex() == kSelectionScene; });
}

FrontEndRun FrontEndDriver::run(World& w, long long maxLevelFrames) {
  result_ = {};
  finished_.assign(kLevels, false);
  if (!w.loadSceneNow(kMenuScene)) {
    result_.error = "the main menu did not load";
    return result_;
  }
  if (!game::adstest::Instance()) game::createAdFacade(w);
  w.runFrame(kFrame);
  if (!tapWhenReady(w, "Canvas/Buttons/Play")) return result_;
  if (!waitFor(w, "the level selection", [&] { return w.buildIndex() == kSelectionScene; })) return result_;
  for (;;) {
    // The selection's start sets its locks (after any ad that came up over it).
    if (!waitFor(w, "the ad over the level selection to close", [&] { return !w.suspended(); })) break;
    w.runFrame(kFrame);
    const int level = nextLevel(w);
    if (level < 0) break;
    std::unique_ptr<LevelDriver> driver = driverOf ? driverOf(level) : nullptr;
    if (!driver) {
      result_.error = "level " + std::to_string(level) + " is open but has no driver";
      break;
    }
    if (!chooseLevel(w, level)) break;
    LevelOutcome o = runLevel(w, driver.get(), maxLevelFrames);
    o.level = level;
    result_.levels.push_back(o);
    if (!o.completed()) break;
    finished_[static_cast<size_t>(level)] = true;
    if (!leaveResult(w)) break;
  }
  return result_;
}

}  // namespace farm::drivers
