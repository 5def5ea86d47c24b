#include "ads/adstest.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace farm::game {
namespace {

Ref<adstest> _instance;
// A missing facade is reported once, not on every pause or result.
bool missingReported = false;

void record(std::string_view operation, std::string_view argument = {}) {
  std::string details(operation);
  if (!argument.empty()) {
    details += ' ';
    details += argument;
  }
  Log::event("ad", details);
}

}  // namespace

adstest* adstest::Instance() { return _instance.get(); }

adstest* adstest::reach(std::string_view operation) {
  adstest* ads = Instance();
  if (!ads && !missingReported) {
    missingReported = true;
    Log::warning("no ad facade in the world: " + std::string(operation) +
                 " skipped (further ad calls are skipped silently)");
  }
  return ads;
}

void adstest::onEnable() {
  if (created_) return;
  created_ = true;
  if (adstest* live = Instance(); live && live != this && !live->gameObject().isDestroyed()) {
    world().destroy(gameObject());
    return;
  }
  adstest* found = world().findComponentOfType<adstest>();
  _instance = found ? found : this;
  missingReported = false;
  world().keepOnLoad(_instance->gameObject());
}

void adstest::InitializeGoogleAdmobSDK() { record("InitializeGoogleAdmobSDK"); }
void adstest::InitializeVideoAds(bool testmode) { record("InitializeVideoAds", testmode ? "true" : "false"); }
void adstest::Show_Admob_Banner() { record("Show_Admob_Banner"); }
void adstest::Hide_Admob_Banner() { record("Hide_Admob_Banner"); }
void adstest::Load_Admob_InterstitialAd() { record("Load_Admob_InterstitialAd"); }
void adstest::Show_Admob_InterstitialAd() { record("Show_Admob_InterstitialAd"); }
void adstest::HandleOnAdClosed(const void*, const AdEventArgs&) {
  record("HandleOnAdClosed");
  // Every closed interstitial is replaced by a freshly loading one.
  Load_Admob_InterstitialAd();
}
void adstest::LoadFacebookInterstitial() { record("LoadFacebookInterstitial"); }
void adstest::ShowFacebookInterstitial() { record("ShowFacebookInterstitial"); }
void adstest::InitChartboost() { record("InitChartboost"); }
void adstest::ShowChartboost() { record("ShowChartboost"); }
void adstest::Show_startApp() { record("Show_startApp"); }

Routine adstest::displayvideoads() {
  record("displayvideoads");
  co_return;
}

Routine adstest::ShowRewardedAd(std::function<void(ShowResult)> callback) {
  record("ShowRewardedAd", RewardedPlacementId);
  // No video service yet: nothing is shown, so the callback never hears a result.
  (void)callback;
  co_return;
}

adstest& createAdFacade(World& world) {
  GameObject& o = world.createObject("adstest");
  return o.addComponent<adstest>();
}

void registerAdsTypes(Registry& r) {
  r.add<adstest, Behaviour>("adstest")
      .field("AdmobAppID", &adstest::AdmobAppID)
      .field("AdmobBannerId", &adstest::AdmobBannerId)
      .field("AdmobIntertestialID", &adstest::AdmobIntertestialID)
      .field("VideoAdId", &adstest::VideoAdId)
      .field("interstitial_AudienceNetwork", &adstest::interstitial_AudienceNetwork)
      .method("InitializeGoogleAdmobSDK", &adstest::InitializeGoogleAdmobSDK)
      .method("InitializeVideoAds", &adstest::InitializeVideoAds)
      .method("Show_Admob_Banner", &adstest::Show_Admob_Banner)
      .method("Hide_Admob_Banner", &adstest::Hide_Admob_Banner)
      .method("Load_Admob_InterstitialAd", &adstest::Load_Admob_InterstitialAd)
      .method("Show_Admob_InterstitialAd", &adstest::Show_Admob_InterstitialAd)
      .method("LoadFacebookInterstitial", &adstest::LoadFacebookInterstitial)
      .method("ShowFacebookInterstitial", &adstest::ShowFacebookInterstitial)
      .method("InitChartboost", &adstest::InitChartboost)
      .method("ShowChartboost", &adstest::ShowChartboost)
      .method("Show_startApp", &adstest::Show_startApp);
}

}  // namespace farm::game
