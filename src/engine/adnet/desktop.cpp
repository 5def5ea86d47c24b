// The desktop backend: no network answers. Each call is recorded, nothing ever loads or
// is ready, a show does nothing and the back press is handed back.
#include "engine/adnet/backends.h"
#include "engine/core/log.h"

namespace farm::adnet {

namespace {

// Holds no state: calls are accepted in any order and any number of times, each leaving just its
// event.
class DesktopBanner final : public BannerView {
 public:
  void loadAd(const AdRequest&) override { record(Network::AdMob, "banner.load"); }
  void show() override { record(Network::AdMob, "banner.show"); }
  void hide() override { record(Network::AdMob, "banner.hide"); }
  void destroy() override { record(Network::AdMob, "banner.destroy"); }
};

// Nothing here calls raiseClosed, so handlers can be subscribed and removed as usual but don't
// run. Code that continues from the closed event must check isLoaded() first.
class DesktopInterstitial final : public InterstitialAd {
 public:
  void loadAd(const AdRequest&) override { record(Network::AdMob, "interstitial.load"); }
  bool isLoaded() const override { return false; }
  void show() override { record(Network::AdMob, "interstitial.show", "not-loaded"); }
  void destroy() override { record(Network::AdMob, "interstitial.destroy"); }
};

class DesktopAdMob final : public AdMob {
 public:
  void initialize(const std::string&) override { record(Network::AdMob, "initialize"); }
  // Returns a real object rather than null, so callers can use the banner without a special case
  // for the desktop. The unit id, size and position are not recorded.
  std::shared_ptr<BannerView> createBanner(const std::string&, AdSize, AdPosition) override {
    record(Network::AdMob, "banner.create");
    return std::make_shared<DesktopBanner>();
  }
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string&) override {
    record(Network::AdMob, "interstitial.create");
    return std::make_shared<DesktopInterstitial>();
  }
};

// None of the handlers is called, not even `failed` after a load, so a caller can't count on an
// answer.
class DesktopAudienceInterstitial final : public AudienceInterstitial {
 public:
  // The one call on this object that changes something in the simulated sense but leaves no event
  // here.
  void registerForImpression(const std::string&) override {}
  void loadAd() override { record(Network::AudienceNetwork, "interstitial.load"); }
  bool isLoaded() const override { return false; }
  // Agrees with isLoaded(): false tells the caller that no ad went up, so it can go on to another
  // network.
  bool show() override {
    record(Network::AudienceNetwork, "interstitial.show", "not-loaded");
    return false;
  }
  void dispose() override { record(Network::AudienceNetwork, "interstitial.dispose"); }
};

class DesktopAudience final : public AudienceNetwork {
 public:
  // Stays false even after initialize(), so waiting for it to turn true would not end.
  bool isInitialized() const override { return false; }
  void initialize() override { record(Network::AudienceNetwork, "initialize"); }
  std::shared_ptr<AudienceInterstitial> createInterstitial(const std::string&) override {
    record(Network::AudienceNetwork, "interstitial.create");
    return std::make_shared<DesktopAudienceInterstitial>();
  }
};

class DesktopChartboost final : public Chartboost {
 public:
  void cacheInterstitial(const std::string& location) override { record(Network::Chartboost, "cache", location); }
  void showInterstitial(const std::string& location) override { record(Network::Chartboost, "show", location); }
};

class DesktopStartApp final : public StartApp {
 public:
  void init() override { record(Network::StartApp, "init"); }
  void loadAd() override { record(Network::StartApp, "load"); }
  void showAd(AdType) override { record(Network::StartApp, "show"); }
  // False leaves the back press to the caller. The object name goes through Log::escape before it
  // joins the event's space-separated line.
  bool onBackPressed(const std::string& objectName) override {
    record(Network::StartApp, "back", Log::escape(objectName) + " declined");
    return false;
  }
};

class DesktopVideo final : public VideoAds {
 public:
  void initialize(const std::string&, bool testMode) override {
    record(Network::VideoAds, "initialize", testMode ? "test" : "live");
  }
  bool isInitialized() const override { return false; }
  bool isReady(const std::string&) const override { return false; }
  // The options are dropped and resultCallback is not run, so a caller must not hold up the game
  // for a result. An empty placement is recorded as "default", which keeps the event's details
  // from being left out.
  void show(const std::string& placement, ShowOptions) override {
    record(Network::VideoAds, "show", placement.empty() ? "default" : placement);
  }
};

}  // namespace

// Every member must be set: AdNetworks moves them into its own pointers, and its accessors
// dereference those without a check.
Backend desktopBackend() {
  Backend b;
  b.admob = std::make_unique<DesktopAdMob>();
  b.audience = std::make_unique<DesktopAudience>();
  b.chartboost = std::make_unique<DesktopChartboost>();
  b.startApp = std::make_unique<DesktopStartApp>();
  b.video = std::make_unique<DesktopVideo>();
  return b;
}

}  // namespace farm::adnet
