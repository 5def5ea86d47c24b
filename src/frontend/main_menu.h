// The main menu (build index 0): `MainMenuScene` starts the ad networks on the phone and
// serves the menu's buttons. The store addresses are settings of the build; on the desktop
// the rate link takes the store's web form, since no desktop opens the phone's market
// scheme. Every button plays `click` on the own object's audio source first; without one
// the button is a scene fault and does nothing else.
// Must not touch: the progress store.
#pragma once

#include <memory>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class AudioClip;
class Registry;
namespace ui {
class Button;
}
}  // namespace farm

namespace farm::game {

class adstest;

class MainMenuScene final : public Behaviour {
 public:
  static constexpr const char* kPackageId = "com.farmvalley.tractordriving";
  static constexpr const char* kDeveloperId = "Farm+Valley+Games";
  static constexpr const char* kStoreHost = "play.google.com";
  static constexpr const char* kHelpScene = "help";
  static constexpr int kShopScene = 1;
  static constexpr int kLevelSelectionScene = 2;

  std::shared_ptr<AudioClip> click;
  // Optional: switched off while the build holds no playable help scene, so the button
  // never promises what it cannot load.
  Ref<ui::Button> HelpButton;

  void start() override;
  // The phone's ad start-up, in order: the networks' SDKs, the banner, the first
  // interstitials and the video ads.
  static void startAds(adstest& ads);

  void Playbutton();
  void Exitbutton();
  void Button_Rateus();
  void MoreAppsLink();
  void Shopbutton();
  void Helpbutton();

  // The addresses the two links open on the running platform.
  std::string rateAddress() const;
  static std::string moreAppsAddress();

 private:
  void playClick();
};

void registerMainMenuTypes(Registry& r);

}  // namespace farm::game
