// A crossing's light: `SignalController` runs red 8 s, yellow 1.5 s, green 13 s on the
// signal image and shows that image only while a collider tagged "Truck" (the player's
// vehicle) is in its trigger volume; traffic cars read the same image. `PassCheck` runs
// the same cycle without an image and sends "GameOverMessage" 3 to "Main Camera" once when
// a "Truck" collider enters its volume on anything but green.
//
// The two are not linked: they stay in phase because both start with red in the scene's
// first frame and count the same scaled-time delays (a paused level freezes both).
// Must not touch: the traffic cars (they only read the image).
#pragma once

#include <memory>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
namespace ui {
class Image;
class Sprite;
}  // namespace ui
}  // namespace farm

namespace farm::game {

// The light cycle, in scaled seconds.
inline constexpr float kRedTime = 8.0f;
inline constexpr float kYellowTime = 1.5f;
inline constexpr float kGreenTime = 13.0f;

class SignalController final : public Behaviour {
 public:
  Ref<ui::Image> signal;
  std::shared_ptr<ui::Sprite> redSignal;  // must be the "Help/Red" sprite: traffic compares by identity
  std::shared_ptr<ui::Sprite> yellowSignal;
  std::shared_ptr<ui::Sprite> greenSignal;

  // Green turns straight to red, so its last seconds blink (the picture and the post's
  // green lamp): a player on the approach is warned. Phase and sprite stay as they are, so
  // traffic and the check see nothing of it.
  static constexpr double kGreenWarning = 3.0;
  static constexpr double kBlinkPeriod = 0.5;

  void start() override;
  void update() override;
  void isRed();
  void isYellow();
  void isGreen();
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  bool isRedNow() const { return red; }
  bool isYellowNow() const { return yellow; }
  bool isGreenNow() const { return green; }
  // In the dark half of a blink of the ending green.
  bool greenBlinkDark() const;

 private:
  bool red = false, yellow = false, green = false;
  double greenAt_ = 0;  // scaled time the green came on
  float litAlpha_ = 1;  // the picture's own alpha
};

class PassCheck final : public Behaviour {
 public:
  void start() override;
  void isRed();
  void isYellow();
  void isGreen();
  void onTriggerEnter(Collider& other) override;

  bool isRedNow() const { return red; }
  bool isYellowNow() const { return yellow; }
  bool isGreenNow() const { return green; }
  bool reported() const { return gameOver; }

 private:
  bool red = false, yellow = false, green = false;
  bool gameOver = false;
};

void registerSignalTypes(Registry& r);

}  // namespace farm::game
