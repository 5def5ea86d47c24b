// The level selection (build index 2). Level index k is build index k + 3 and is playable
// while k < "levels" and its scene is built (a row of the build that still holds the
// placeholder stays locked whatever "levels" says).
//   NewLevelSelection     one level panel at a time, browsed left and right; choosing a
//                         level stores "level", saves, shows the loading panel and loads
//                         after 2.5 s.
//   LevelsScroll          pages a wide panel of level buttons by a scroll bar's value.
//   LevelSelectionScript  two pages of level buttons with a highlight of the tapped one; the
//                         confirm shows the loading panel, and 3 s later the "tg" ad, hides
//                         the banner and loads. Play before any open level was
//                         tapped says so and makes the open tiles pulse.
// A stored "levels" of 0 or below counts as 1 (and is stored so); past the number of levels
// everything built is open. Sounds are one-shots on the own object's audio source.
// Must not touch: progress-store keys other than "levels", "level" and "tg".
#pragma once

#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class AudioClip;
class Registry;
class World;
namespace ui {
class RectTransform;
class Scrollbar;
}  // namespace ui
}  // namespace farm

namespace farm::game {

// The build holds a playable scene at this build index: one inside the build that is not the
// placeholder of a level still to be made (the row whose file is "not_built.json").
bool sceneBuilt(const World& world, int buildIndex);
inline constexpr const char* kPlaceholderSceneFile = "not_built.json";
inline constexpr int kFirstLevelScene = 3;

// "levels" as the level screens read it at start: stored as 1 when it reads 0 or less.
int readUnlockedLevels(World& world);

class NewLevelSelection final : public Behaviour {
 public:
  static constexpr float kBrowseSoundDelay = 0.5f;
  static constexpr float kLoadDelay = 2.5f;

  std::vector<Ref<Transform>> Levels;
  Ref<GameObject> Loading;
  int i = 0;
  std::vector<Ref<GameObject>> locks;
  std::shared_ptr<AudioClip> click;

  void start() override;
  void SetLock();
  void Leftbutton();
  void Rightbutton();
  void SelectLevel();
  void CheckLevelIslocked(int temp);
  void loadnow();
  void selectButton();
  void BackButton();
  // The delayed play of the audio source's own clip (the browsing sound).
  void playBrowseSound();

  int counter() const { return Counter; }
  int unlocked() const { return unlocklevel; }

 private:
  void playClick();
  void browse(int step);
  int unlocklevel = 0;
  int Counter = 0;
  int temp = 0;
};

class LevelsScroll final : public Behaviour {
 public:
  static constexpr float kPanelY = 43.5f;

  Ref<GameObject> levels;
  Ref<ui::Scrollbar> scroller;

  void start() override;
  void update() override;
  // The panel's x for scroll value v; nothing where v sits exactly on a page boundary.
  static bool pageX(float v, float& x);

 private:
  Ref<ui::RectTransform> LevelsPostion;
};

class LevelSelectionScript final : public Behaviour {
 public:
  static constexpr float kLoadDelay = 3.0f;
  static constexpr const char* kTapFirst = "Tap a level first";

  std::vector<Ref<Transform>> Levels;  // the tiles, which pulse
  float pulseSeconds = 1.2f;           // two beats
  float pulseGrow = 0.12f;             // of the tile's size at the beat's top
  // Optional: the page button, which pulses with them when no open tile is on the page shown.
  Ref<GameObject> SwapButton;
  int i = 0;
  std::vector<Ref<Transform>> locks;
  Ref<GameObject> BackButton;
  std::shared_ptr<AudioClip> touch;
  Ref<GameObject> Loading;
  std::vector<Ref<GameObject>> images;
  Ref<GameObject> set1, set2;

  void start() override;
  void update() override;
  void SetLock();
  void CheckLevelIslocked(int temp);
  void selectLevel();
  void delayLoad();
  void swap();
  void backButton();

  int unlocked() const { return unlocklevel; }
  int selectedBuildIndex() const { return selectedLevel; }
  bool isSelected() const { return selected; }
  bool isSwapped() const { return swaped; }
  bool pulsing() const { return pulse_ >= 0; }

 private:
  void playTouch();
  void pulse(float grow);
  float pulse_ = -1;  // seconds into the open tiles' pulse; below 0 while still
  std::vector<Vec2> tileSizes_;
  Vec2 swapSize_{0.0f};
  bool swapPulses_ = false;
  int unlocklevel = 0;
  int temp = 0;
  int selectedLevel = 0;
  bool selected = false;
  bool swaped = false;
};

void registerLevelSelectionTypes(Registry& r);

}  // namespace farm::game
