// The ad facade: the one persistent `adstest` behaviour every ad request of the game goes
// through, reached through the class-wide Instance(), with its two companions:
// InterstitialAdScene (the Audience Network interstitial, on the facade's object) and
// StartAppBackPlugin (the back key's exit ad, on an object of the main menu only, so the
// back key never quits from inside a mission).
//
// Lifetime: the first facade to come alive becomes the Instance and is kept across scene
// loads; any later one (each return to the main menu brings one) destroys its own object
// at once. Instance() reads null once the facade's object is gone (the handle is
// generational), never a dangling pointer.
//
// The networks are the engine's SDK stand-ins (engine/adnet): on the desktop nothing ever
// loads; the simulated phone answers as its plan says. Each operation also records itself
// as the event "ad <operation> [argument]", and a fallback it takes as "adfallback <operation>
// ShowFacebookInterstitial". No operation throws or fails: a network with
// nothing to show shows nothing. Must not touch: the level flags or the progress store.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/adnet/adnet.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace farm {
class Registry;
class World;
}  // namespace farm

namespace farm::game {

// What the video-ad service reports when a rewarded video ends.
using ShowResult = adnet::ShowResult;

// The arguments of a network's "closed" event (none are read).
struct AdEventArgs {};

// The five ids of the build. A facade takes them for each field its scene left empty, so
// the menu's facade and the one the app makes for a direct start carry the same ones.
struct AdSettings {
  std::string AdmobAppID;
  std::string AdmobBannerId;
  std::string AdmobIntertestialID;
  std::string VideoAdId;
  std::string interstitial_AudienceNetwork;
};
void setBuildAdSettings(AdSettings settings);
const AdSettings& buildAdSettings();
// Reads the ids from a JSON object of those five keys (strings; missing keys stay empty).
// False with `error` naming the file and key when the file is not such an object.
bool loadAdSettings(const std::string& path, AdSettings& out, std::string& error);

class InterstitialAdScene;

class adstest final : public Behaviour {
 public:
  static constexpr const char* RewardedPlacementId = "rewardedVideo";

  // Settings of the build, empty by default.
  std::string AdmobAppID;
  std::string AdmobBannerId;
  std::string AdmobIntertestialID;
  std::string VideoAdId;
  std::string interstitial_AudienceNetwork;

  // The AdMob interstitial currently loaded or loading, the banner created last, and the
  // request it was loaded with.
  std::shared_ptr<adnet::InterstitialAd> interstitial;
  std::shared_ptr<adnet::BannerView> bannerView;
  std::optional<adnet::AdRequest> request;

  // The one live facade; nullptr when there is none.
  static adstest* Instance();
  // Instance() for a caller about to run `operation`: when there is no facade the call is
  // to be skipped, which is logged (once, until a facade appears) naming the operation.
  static adstest* reach(std::string_view operation);

  void InitializeGoogleAdmobSDK();
  void InitializeVideoAds(bool testmode);
  void Show_Admob_Banner();
  void Hide_Admob_Banner();
  void Load_Admob_InterstitialAd();
  void Show_Admob_InterstitialAd();
  void HandleOnAdClosed(const void* sender, const AdEventArgs& args);
  void LoadFacebookInterstitial();
  void ShowFacebookInterstitial();
  void InitChartboost();
  void ShowChartboost();
  void Show_startApp();
  // Waiting routines: the caller starts them on one of its own behaviours.
  Routine displayvideoads();
  Routine ShowRewardedAd(std::function<void(ShowResult)> callback);

  // Creation runs when the facade first comes alive, before any start of its scene, so
  // behaviours starting beside it already find the Instance.
  void onEnable() override;
  void onDestroy() override;

 private:
  adnet::AdNetworks& networks();
  InterstitialAdScene* companion(std::string_view operation);
  // The Audience Network interstitial in place of what `from` could not show.
  void fallBack(std::string_view from, std::string caption);
  bool created_ = false;
  int closedToken_ = 0;
};

// Keeps one Audience Network interstitial loaded and shows it on request; every SDK event
// it receives goes to the engine's log with a fixed message.
class InterstitialAdScene final : public Behaviour {
 public:
  std::shared_ptr<adnet::AudienceInterstitial> interstitialAd;
  bool isLoaded = false;
  bool didClose = false;

  void LoadFaceBookInterstitial();
  void ShowFaceBookInterstitial();

  void onEnable() override;
  void onDestroy() override;

 private:
  bool created_ = false;
};

// Hands the back key (Escape) to the StartApp SDK, which may show its exit ad; when the
// SDK does not take the press, the application quits.
class StartAppBackPlugin final : public Behaviour {
 public:
  void start() override;
  void update() override;
  void exit();
};

// Puts a facade with its Audience Network companion in the world, as the main menu scene
// holds it (the app calls this before the first scene, so a mission started directly
// finds one). Returns it.
adstest& createAdFacade(World& world);

void registerAdsTypes(Registry& r);

}  // namespace farm::game
