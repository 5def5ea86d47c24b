/*
 * Sets up the main menu and answers its buttons. At start-up the help button is matched to what
 * the build can load, and then the ads are started, on Android only. From then on the code runs
 * when a button is pressed: the handler plays the click, then loads a scene, opens a store address
 * or quits.
 */
#include "frontend/main_menu.h"

#include "ads/adstest.h"
#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/elements.h"
#include "frontend/level_selection.h"

namespace farm::game {

void MainMenuScene::start() {
  if (HelpButton) {
    // A negative index stands for no help scene, and a world without a scene source gets the same.
    // The && keeps sceneBuilt from being asked about index -1.
    const SceneSource* scenes = world().sceneSource();
    const int help = scenes ? scenes->indexOf(kHelpScene) : -1;
    HelpButton->interactable = help >= 0 && sceneBuilt(world(), help);
  }
  // Other platforms leave here, so work meant for them has to stay above this line.
  if (world().application().platform() != PlatformCode::Android) return;
  adstest* ads = adstest::reach("the main menu's start-up");
  // Without an ads object the menu carries on and merely skips the ad start-up.
  if (ads) startAds(*ads);
}

void MainMenuScene::startAds(adstest& ads) {
  ads.InitializeGoogleAdmobSDK();
  ads.Show_Admob_Banner();
  ads.Load_Admob_InterstitialAd();
  ads.InitChartboost();
  ads.InitializeVideoAds(false);
  ads.LoadFacebookInterstitial();
}

void MainMenuScene::playClick() {
  AudioSource* source = gameObject().getComponent<AudioSource>();
  if (!source) throw SceneFault("audio source (MainMenuScene's object has no AudioSource)");
  source->playOneShot(click);
}

void MainMenuScene::Playbutton() {
  playClick();
  world().loadScene(kLevelSelectionScene);
}

void MainMenuScene::Exitbutton() {
  playClick();
  world().application().quit();
}

std::string MainMenuScene::rateAddress() const {
  if (world().application().platform() == PlatformCode::Android) return std::string("market://details?id=") + kPackageId;
  return std::string("https://") + kStoreHost + "/store/apps/details?id=" + kPackageId;
}

std::string MainMenuScene::moreAppsAddress() {
  return std::string("https://") + kStoreHost + "/store/apps/developer?id=" + kDeveloperId;
}

void MainMenuScene::Button_Rateus() {
  playClick();
  world().application().openURL(rateAddress());
}

void MainMenuScene::MoreAppsLink() {
  playClick();
  world().application().openURL(moreAppsAddress());
}

void MainMenuScene::Shopbutton() {
  playClick();
  world().loadScene(kShopScene);
}

void MainMenuScene::Helpbutton() {
  playClick();
  // Loads by name, unlike the shop and level buttons, which use fixed build indexes, so the help
  // scene may move within the build order.
  world().loadScene(std::string_view(kHelpScene));
}

void registerMainMenuTypes(Registry& r) {
  r.add<MainMenuScene, Behaviour>("MainMenuScene")
      .field("click", &MainMenuScene::click)
      .field("HelpButton", &MainMenuScene::HelpButton)
      .method("Playbutton", &MainMenuScene::Playbutton)
      .method("Exitbutton", &MainMenuScene::Exitbutton)
      .method("Button_Rateus", &MainMenuScene::Button_Rateus)
      .method("MoreAppsLink", &MainMenuScene::MoreAppsLink)
      .method("Shopbutton", &MainMenuScene::Shopbutton)
      .method("Helpbutton", &MainMenuScene::Helpbutton);
}

}  // namespace farm::game
