/*
 * Decides which levels can be opened and carries a chosen one to its scene, for two separate level
 * screens and a scroll-bar pager. Both screens read the unlocked count once in start() and use the
 * same playable() test for lock marks and for taps. Choosing and loading are split by a delayed
 * call made by name. NewLevelSelection hands the build index across that delay through the
 * progress store, while LevelSelectionScript keeps it in selectedLevel.
 */
#include "frontend/level_selection.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "ads/adstest.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/notice.h"
#include "level/progress_store.h"

namespace farm::game {

namespace {

// Throws when the object has no AudioSource. Handlers play their sound first, so in that case they
// stop before changing anything else.
void oneShot(Behaviour& b, const std::shared_ptr<AudioClip>& clip) {
  AudioSource* source = b.gameObject().getComponent<AudioSource>();
  if (!source) throw SceneFault(std::string("audio source (") + b.className() + "'s object has no AudioSource)");
  source->playOneShot(clip);
}

// Level k is open when it is unlocked and its scene is a real one.
bool playable(const World& w, int unlocked, int k) { return k >= 0 && k < unlocked && sceneBuilt(w, k + kFirstLevelScene); }

}  // namespace

// The range is tested before the file is asked for, and a world without a scene source counts as
// having nothing built. Only the file name is compared, so the placeholder is recognised in
// whatever folder it lies.
bool sceneBuilt(const World& world, int buildIndex) {
  const SceneSource* scenes = world.sceneSource();
  if (!scenes || buildIndex < 0 || buildIndex >= scenes->sceneCount()) return false;
  return std::filesystem::path(scenes->sceneFile(buildIndex)).filename() != kPlaceholderSceneFile;
}

// The result is at least 1 but has no upper limit; playable() copes with a count past the last
// level because sceneBuilt() rejects the index.
int readUnlockedLevels(World& world) {
  ProgressStore store(world);
  int levels = store.getInt(keys::levels, kLevelsDefaultAtSelection);
  if (levels <= 0) {
    // A negative value can only be damage; either way the first level is open.
    levels = 1;
    store.setInt(keys::levels, levels);
  }
  return levels;
}

// ---------------------------------------------------------------- NewLevelSelection

void NewLevelSelection::start() {
  invoke("playBrowseSound", kBrowseSoundDelay);
  // Must come before SetLock(): with unlocklevel still 0, every level would be marked locked.
  unlocklevel = readUnlockedLevels(world());
  SetLock();
}

void NewLevelSelection::playBrowseSound() {
  if (AudioSource* source = gameObject().getComponent<AudioSource>()) source->play();
  else throw SceneFault("audio source (NewLevelSelection's object has no AudioSource)");
}

void NewLevelSelection::playClick() { oneShot(*this, click); }

// Only switches marks on, so the scene must start with them off. With unlocklevel 2 and all scenes
// built, locks 0 and 1 are left alone and the rest are shown.
void NewLevelSelection::SetLock() {
  for (size_t k = 0; k < locks.size(); ++k)
    if (!playable(world(), unlocklevel, static_cast<int>(k))) locks[k]->setActive(true);
}

void NewLevelSelection::browse(int step) {
  invoke("playBrowseSound", kBrowseSoundDelay);
  const int n = static_cast<int>(Levels.size());
  // Also catches an empty list, where the modulo below would divide by zero.
  if (Counter >= n) return;
  Levels[static_cast<size_t>(Counter)]->gameObject().setActive(false);
  // Adding n keeps the left step from going negative: with 5 panels, 0 - 1 + 5 gives 4, and going
  // right from 4 gives 10 % 5 = 0.
  Counter = (Counter + step + n) % n;
  Levels[static_cast<size_t>(Counter)]->gameObject().setActive(true);
}

void NewLevelSelection::Leftbutton() { browse(-1); }
void NewLevelSelection::Rightbutton() { browse(1); }

void NewLevelSelection::SelectLevel() {
  i = 0;
  if (Levels.empty()) return;
  temp = 0;
  playClick();
  CheckLevelIslocked(0);
}

void NewLevelSelection::CheckLevelIslocked(int level) {
  playClick();
  if (!playable(world(), unlocklevel, level)) return;
  temp = level;
  ProgressStore store(world());
  // Level 4 is stored as build index 7. This must happen before the delayed call, since loadnow()
  // reads the index back from the store.
  store.setInt(keys::level, level + kFirstLevelScene);
  store.save();
  Loading->setActive(true);
  invoke("loadnow", kLoadDelay);
}

void NewLevelSelection::loadnow() { world().loadScene(ProgressStore(world()).getInt(keys::level)); }

void NewLevelSelection::selectButton() { playClick(); }

void NewLevelSelection::BackButton() {
  playClick();
  world().loadScene(0);
}

// ---------------------------------------------------------------- LevelsScroll

void LevelsScroll::start() {
  LevelsPostion = levels->getComponent<ui::RectTransform>();
  LevelsPostion.setLabel("LevelsPostion (levels has no RectTransform)");
}

// Maps the scroll value to one of four fixed panel positions: 0.4 gives 389 and 0.6 gives -644.
// Exactly 0.33, 0.5 or 0.8, or a value above 1, returns false and leaves x untouched.
bool LevelsScroll::pageX(float v, float& x) {
  if (v < 0.33f) x = 1283;
  else if (v > 0.33f && v < 0.5f) x = 389;
  else if (v > 0.5f && v < 0.8f) x = -644;
  else if (v > 0.8f && v <= 1.0f) x = -1453;
  else return false;
  return true;
}

void LevelsScroll::update() {
  float x = 0;
  // When pageX() gives nothing the panel keeps its last position, so crossing a boundary causes no
  // jump.
  if (pageX(scroller->value(), x)) LevelsPostion->setLocalPosition({x, kPanelY});
}

// ---------------------------------------------------------------- LevelSelectionScript

void LevelSelectionScript::start() {
  swaped = false;
  unlocklevel = readUnlockedLevels(world());
  SetLock();
  temp = 0;
  selectedLevel = 0;
}

void LevelSelectionScript::playTouch() { oneShot(*this, touch); }

void LevelSelectionScript::SetLock() {
  for (size_t k = 0; k < locks.size(); ++k)
    if (!playable(world(), unlocklevel, static_cast<int>(k))) locks[k]->gameObject().setActive(true);
}

void LevelSelectionScript::CheckLevelIslocked(int level) {
  playTouch();
  // Checked before any highlight changes, so a bad index leaves the picture as it was.
  if (level < 0 || static_cast<size_t>(level) >= images.size())
    throw SceneFault("images[" + std::to_string(level) + "] (the scene has " + std::to_string(images.size()) + " highlights)");
  for (auto& image : images) image->setActive(false);
  images[static_cast<size_t>(level)]->setActive(true);
  // A locked tile gets the highlight but leaves temp, selectedLevel and selected as they were.
  if (!playable(world(), unlocklevel, level)) return;
  playTouch();
  temp = level;
  selectedLevel = level + kFirstLevelScene;
  selected = true;
}

void LevelSelectionScript::selectLevel() {
  playTouch();
  // temp starts at 0 and level 0 counts as unlocked, so selected is what tells a real tap from the
  // starting value.
  if (temp < unlocklevel && selected) {
    Loading->setActive(true);
    invoke("delayLoad", kLoadDelay);
    return;
  }
  // A highlight alone (a locked tile) is no choice: show where a choice can be made.
  ui::notice(world(), kTapFirst);
  // Sizes are taken only while nothing pulses. A second press in mid-pulse just restarts the
  // clock; measuring then would take enlarged tiles as the base and leave them too big.
  if (pulse_ < 0) {
    tileSizes_.clear();
    for (const auto& t : Levels)
      if (auto* rt = t->gameObject().getComponent<ui::RectTransform>()) tileSizes_.push_back(rt->sizeDelta);
    // The open tiles may all be on the other page: then the way there pulses too.
    bool openShown = false;
    // activeInHierarchy matters because a tile can be active itself while the page holding it is
    // switched off.
    for (size_t k = 0; k < Levels.size(); ++k)
      openShown =
          openShown || (playable(world(), unlocklevel, static_cast<int>(k)) && Levels[k]->gameObject().activeInHierarchy());
    auto* swapRect = SwapButton ? SwapButton->getComponent<ui::RectTransform>() : nullptr;
    // True only when the button has a RectTransform, which lets pulse() use SwapButton without
    // testing it again.
    swapPulses_ = !openShown && swapRect;
    if (swapRect) swapSize_ = swapRect->sizeDelta;
  }
  pulse_ = 0;
}

void LevelSelectionScript::update() {
  if (pulse_ < 0) return;
  // Unscaled time keeps the pulse running even when the time scale is 0.
  pulse_ += world().time().unscaledDeltaTime();
  // Growth 0 puts back the exact base sizes before the pulse is marked as over. Ending here also
  // means a pulseSeconds of 0 never reaches the division below.
  if (pulse_ >= pulseSeconds) {
    pulse(0);
    pulse_ = -1;
    return;
  }
  // One full sine turn, squared, gives two beats that never shrink a tile below its base. With the
  // default 1.2 s the peaks fall at 0.3 s and 0.9 s, at 1.12 times the size.
  const float beat = std::sin(pulse_ / pulseSeconds * 2 * 3.14159265f);
  pulse(pulseGrow * beat * beat);
}

void LevelSelectionScript::pulse(float grow) {
  size_t sized = 0;
  for (size_t k = 0; k < Levels.size(); ++k) {
    auto* rt = Levels[k]->gameObject().getComponent<ui::RectTransform>();
    // tileSizes_ has entries only for tiles with a RectTransform, so it needs its own counter;
    // indexing by k would pair sizes with the wrong tiles after a skipped one.
    if (!rt || sized >= tileSizes_.size()) continue;
    const Vec2 base = tileSizes_[sized++];
    rt->sizeDelta = playable(world(), unlocklevel, static_cast<int>(k)) ? base * (1 + grow) : base;
  }
  if (swapPulses_)
    if (auto* rt = SwapButton->getComponent<ui::RectTransform>()) rt->sizeDelta = swapSize_ * (1 + grow);
}

void LevelSelectionScript::delayLoad() {
  ProgressStore store(world());
  // "tg" alternates the two kinds of ad from one load to the next. It flips even when reach()
  // returns nothing, and the level loads either way.
  if (store.getInt(keys::tg) != 0) {
    if (adstest* ads = adstest::reach("Show_Admob_InterstitialAd")) ads->Show_Admob_InterstitialAd();
    store.setInt(keys::tg, 0);
  } else {
    if (adstest* ads = adstest::reach("displayvideoads")) startRoutine(ads->displayvideoads());
    store.setInt(keys::tg, 1);
  }
  if (adstest* ads = adstest::reach("Hide_Admob_Banner")) ads->Hide_Admob_Banner();
  world().loadScene(selectedLevel);
}

// NOLINTNEXTLINE(bugprone-exception-escape): the page button's handler, not a value swap
void LevelSelectionScript::swap() {
  playTouch();
  // Uses the flag before flipping it: from false, set1 hides and set2 shows, so true means the
  // second page is up. start() only clears the flag, so the scene must begin with set1 showing.
  set1->setActive(swaped);
  set2->setActive(!swaped);
  swaped = !swaped;
}

void LevelSelectionScript::backButton() {
  playTouch();
  if (adstest* ads = adstest::reach("Hide_Admob_Banner")) ads->Hide_Admob_Banner();
  world().loadScene(0);
}

// The strings given to invoke ("playBrowseSound", "loadnow", "delayLoad") must match the method
// names registered here.
void registerLevelSelectionTypes(Registry& r) {
  r.add<NewLevelSelection, Behaviour>("NewLevelSelection")
      .field("Levels", &NewLevelSelection::Levels)
      .field("Loading", &NewLevelSelection::Loading)
      .required()
      .field("i", &NewLevelSelection::i)
      .field("locks", &NewLevelSelection::locks)
      .field("click", &NewLevelSelection::click)
      .method("SetLock", &NewLevelSelection::SetLock)
      .method("Leftbutton", &NewLevelSelection::Leftbutton)
      .method("Rightbutton", &NewLevelSelection::Rightbutton)
      .method("SelectLevel", &NewLevelSelection::SelectLevel)
      .method("CheckLevelIslocked", &NewLevelSelection::CheckLevelIslocked)
      .method("loadnow", &NewLevelSelection::loadnow)
      .method("selectButton", &NewLevelSelection::selectButton)
      .method("BackButton", &NewLevelSelection::BackButton)
      .method("playBrowseSound", &NewLevelSelection::playBrowseSound);
  r.add<LevelsScroll, Behaviour>("LevelsScroll")
      .field("levels", &LevelsScroll::levels)
      .field("scroller", &LevelsScroll::scroller);
  // "BackButton" is an object field and "backButton" a method; they differ only in case, so scene
  // bindings must spell them exactly.
  r.add<LevelSelectionScript, Behaviour>("LevelSelectionScript")
      .field("Levels", &LevelSelectionScript::Levels)
      .field("i", &LevelSelectionScript::i)
      .field("locks", &LevelSelectionScript::locks)
      .field("BackButton", &LevelSelectionScript::BackButton)
      .field("touch", &LevelSelectionScript::touch)
      .field("Loading", &LevelSelectionScript::Loading)
      .required()
      .field("images", &LevelSelectionScript::images)
      .field("set1", &LevelSelectionScript::set1)
      .field("set2", &LevelSelectionScript::set2)
      .field("pulseSeconds", &LevelSelectionScript::pulseSeconds)
      .field("pulseGrow", &LevelSelectionScript::pulseGrow)
      .field("SwapButton", &LevelSelectionScript::SwapButton)
      .method("SetLock", &LevelSelectionScript::SetLock)
      .method("CheckLevelIslocked", &LevelSelectionScript::CheckLevelIslocked)
      .method("selectLevel", &LevelSelectionScript::selectLevel)
      .method("delayLoad", &LevelSelectionScript::delayLoad)
      .method("swap", &LevelSelectionScript::swap)
      .method("backButton", &LevelSelectionScript::backButton);
}

}  // namespace farm::game
