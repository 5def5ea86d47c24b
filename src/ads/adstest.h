// The ad facade: the one persistent `adstest` behaviour every ad request of the game goes
// through, reached through the class-wide Instance().
//
// Lifetime: the first facade to come alive becomes the Instance and is kept across scene
// loads; any later one (each return to the main menu brings one) destroys its own object
// at once. Instance() reads null once the facade's object is gone (the handle is
// generational), never a dangling pointer.
//
// The networks are not wired in yet: every operation records itself as the event
// "ad <operation> [argument]" and shows nothing, so tests and --log-events see the order
// of the requests. Must not touch: the level flags or the progress store.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace farm {
class Registry;
class World;
}  // namespace farm

namespace farm::game {

// What the video-ad service reports when a rewarded video ends.
enum class ShowResult : int { Failed, Skipped, Finished };

// The arguments of a network's "closed" event (none are read).
struct AdEventArgs {};

class adstest final : public Behaviour {
 public:
  static constexpr const char* RewardedPlacementId = "rewardedVideo";

  // Settings of the build, empty by default.
  std::string AdmobAppID;
  std::string AdmobBannerId;
  std::string AdmobIntertestialID;
  std::string VideoAdId;
  std::string interstitial_AudienceNetwork;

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

 private:
  bool created_ = false;
};

// Puts a facade in the world the way the main menu scene does (the app calls this before
// the first scene, so a mission started directly finds one). Returns it.
adstest& createAdFacade(World& world);

void registerAdsTypes(Registry& r);

}  // namespace farm::game
