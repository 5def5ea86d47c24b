// The help tutorial: `Help` walks the player through the excavator's controls one at a
// time (camera button, throttle, body, boom, arm, bucket). Each step shows its picture and
// arrow, makes its control usable every frame, and waits for the player to use it: five
// presses of the camera button (`CameraScript::click`), a drag bar to both ends (the
// `Scroller`'s end flags; the throttle bar, which has none, by the values it is seen at).
// One second after the last step it loads the main menu (build index 0); the back button
// and the back key (on release, as the menu reads it) leave at any step.
//
// The tutorial scene has no level controller, so `Help` starts the class-wide level flag
// the camera button waits for, and time.
// Must not touch: the controls' values (only their interactable switch).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
namespace ui {
class Image;
class Scrollbar;
class Sprite;
}  // namespace ui
}  // namespace farm

namespace farm::game {

class Help final : public Behaviour {
 public:
  enum ButtonsType : int { camera = 0, enginethrottle = 1, bodyrotater = 2, elevator = 3, armbend = 4, scoob = 5, wait = 6 };
  static constexpr int kSteps = 6;
  static constexpr int kCameraPresses = 5;
  static constexpr float kThrottleHigh = 0.95f, kThrottleLow = 0.1f;
  static constexpr float kMenuDelay = 1.0f;

  std::vector<Ref<GameObject>> Buttons;
  std::vector<std::shared_ptr<ui::Sprite>> Images;
  Ref<ui::Image> renderImage;
  std::vector<Ref<GameObject>> arrows;
  // Optional: one mark per camera press to make, lit as the presses land.
  std::vector<Ref<ui::Image>> dots;
  Color dotLit{0.98f, 0.74f, 0.12f, 1}, dotDim{0.35f, 0.37f, 0.40f, 1};

  void start() override;
  void update() override;
  void LoadLevel();
  void BackButton();

  ButtonsType step() const { return buttontype; }
  int current() const { return currentHelp; }

 private:
  void advance();
  void steps();
  GameObject& control(int i) const;
  ui::Scrollbar& bar(int i) const;
  ButtonsType buttontype = camera;
  int currentHelp = 0;
  bool throttleHigh_ = false, throttleLow_ = false;
};

void registerHelpTypes(Registry& r);

}  // namespace farm::game
