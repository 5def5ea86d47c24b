// Stand-ins of the ad networks' SDKs: one small interface per SDK, with exactly the calls
// and events the game uses, and the AdNetworks service that owns them.
//
// Two backends, chosen when the service is installed:
//   desktop    every call is recorded as an "adnet" event; nothing loads, nothing is ever
//              ready, a show does nothing, the back press is not taken.
//   simulated  the phone's networks as a Plan says (--ads): loads complete or fail after
//              `latency` frames, a show puts up a full-screen overlay naming the network,
//              and the banner is a strip in the top-left corner.
//
// Time: the service counts its own frames (one per beginFrame), so loads complete while
// the game is paused too. SDK events arrive at the start of a frame, never inside the call
// that caused them, and never for an object that was destroyed or disposed meanwhile.
// While a full-screen ad shows, the World is suspended (world.h): the game stands still
// until the ad closes (its close button, the back key, or `autoclose` frames).
//
// Ownership: SDK objects are shared between their user and the service; the service keeps
// only weak references for pending events. Main thread only. Must not touch: the game's
// objects (it adds its own overlay objects, kept across scene loads).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace farm::adnet {

enum class Network : int { AdMob, AudienceNetwork, Chartboost, StartApp, VideoAds };
// "AdMob", "Audience Network", "Chartboost", "StartApp", "Video ads".
const char* networkName(Network n);

// ---- the plan of the simulated phone

// What a network's loads do: fill after the latency, fail after it, or never answer.
enum class Fill : int { Ok, Fail, None };

struct Plan {
  Fill admob = Fill::Ok;
  Fill audience = Fill::Ok;
  Fill video = Fill::Ok;
  Fill chartboost = Fill::Ok;
  Fill startapp = Fill::Ok;
  bool startAppTakesBack = true;  // "startapp=decline" hands the back press back
  int latency = 60;               // frames from a load (or initialisation) to its answer
  // Frames a full-screen ad stays before it closes itself; 0 never. Unset: the run decides
  // (headless runs close after 90, a window waits for the player).
  std::optional<int> autoclose;
};

// "fill" (everything fills: the default), "none" (nothing answers), or a list of
// key=value items: admob, audience, video, chartboost = ok|fail|none; startapp =
// ok|decline|fail|none; latency = 1..100000 frames; autoclose = 0..100000 frames. A
// preset may lead the list ("none,admob=ok"). Returns nothing and sets `error` on a bad item.
std::optional<Plan> parsePlan(std::string_view text, std::string& error);

// ---- AdMob

struct AdRequest {};                 // the default request: no targeting
enum class AdSize : int { Banner };  // the standard 320 x 50 banner
enum class AdPosition : int { TopLeft };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Takes the banner off the screen for good; later calls do nothing.
  virtual void destroy() = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Shows it if loaded; otherwise nothing.
  virtual void show() = 0;
  virtual void destroy() = 0;

  // The closed event. A handler may unsubscribe itself, or destroy the ad, while it runs.
  using Handler = std::function<void(InterstitialAd& sender)>;
  int subscribeClosed(Handler h);
  void unsubscribeClosed(int token);

 protected:
  void raiseClosed();

 private:
  std::vector<std::pair<int, Handler>> closed_;
  int nextToken_ = 1;
};

class AdMob {
 public:
  virtual ~AdMob() = default;
  virtual void initialize(const std::string& appId) = 0;
  virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
};

// ---- Audience Network

class AudienceInterstitial {
 public:
  virtual ~AudienceInterstitial() = default;
  // Installed by the user before loadAd; each may be empty.
  struct Handlers {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> closed;
    std::function<void()> activityDestroyed;
  } handlers;
  // The scene object the ad reports its impressions for (by name).
  virtual void registerForImpression(const std::string& objectName) = 0;
  virtual void loadAd() = 0;
  virtual bool isLoaded() const = 0;
  // False when there is nothing loaded to show.
  virtual bool show() = 0;
  // No event reaches it after this; later calls do nothing.
  virtual void dispose() = 0;
};

class AudienceNetwork {
 public:
  virtual ~AudienceNetwork() = default;
  virtual bool isInitialized() const = 0;
  virtual void initialize() = 0;
  virtual std::shared_ptr<AudienceInterstitial> createInterstitial(const std::string& placementId) = 0;
};

// ---- Chartboost

class Chartboost {
 public:
  static constexpr const char* kDefaultLocation = "Default";
  virtual ~Chartboost() = default;
  virtual void cacheInterstitial(const std::string& location) = 0;
  // Shows the cached interstitial of `location`; without one the show fails (an event).
  virtual void showInterstitial(const std::string& location) = 0;
};

// ---- StartApp

class StartApp {
 public:
  enum class AdType : int { Automatic };
  virtual ~StartApp() = default;
  virtual void init() = 0;
  virtual void loadAd() = 0;
  virtual void showAd(AdType type) = 0;
  // The back key: true when the SDK takes the press (and shows its exit ad).
  virtual bool onBackPressed(const std::string& objectName) = 0;
};

// ---- the engine's video-ad service

enum class ShowResult : int { Failed, Skipped, Finished };

struct ShowOptions {
  std::function<void(ShowResult)> resultCallback;
};

class VideoAds {
 public:
  virtual ~VideoAds() = default;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isInitialized() const = 0;
  // An empty placement is the service's default one.
  virtual bool isReady(const std::string& placement = {}) const = 0;
  virtual void show(const std::string& placement = {}, ShowOptions options = {}) = 0;
};

// ---- the service

class Presenter;

class AdNetworks final : public Subsystem {
 public:
  // The world's networks; the desktop backend when none were installed.
  static AdNetworks& of(World& world);
  // The simulated phone's networks with `plan`. Before anything uses the networks: it
  // replaces what the world had, and SDK objects handed out before would dangle.
  static AdNetworks& simulate(World& world, const Plan& plan);

  AdNetworks(World& world, std::optional<Plan> plan);
  ~AdNetworks() override;

  bool simulated() const { return plan_.has_value(); }
  const std::optional<Plan>& plan() const { return plan_; }

  AdMob& admob() { return *admob_; }
  AudienceNetwork& audience() { return *audience_; }
  Chartboost& chartboost() { return *chartboost_; }
  StartApp& startApp() { return *startApp_; }
  VideoAds& video() { return *video_; }

  // A full-screen ad is on the screen (or closing this frame).
  bool showing() const;
  // The network of the ad showing and its caption line; empty when none shows.
  std::string showingTitle() const;
  std::string showingCaption() const;
  // Banners on the screen now.
  int bannersShown() const;

  // A full-screen ad shown while one is alive is captioned with `text` (the fallback the
  // caller took: "AdMob not loaded → Audience Network"). Nested notes: the innermost wins.
  class Caption {
   public:
    Caption(World& world, std::string text);
    ~Caption();
    Caption(const Caption&) = delete;
    Caption& operator=(const Caption&) = delete;

   private:
    AdNetworks& networks_;
    std::string previous_;
  };

  void beginFrame(World& world) override;

 private:
  friend class Presenter;
  World& world_;
  std::optional<Plan> plan_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<AdMob> admob_;
  std::unique_ptr<AudienceNetwork> audience_;
  std::unique_ptr<Chartboost> chartboost_;
  std::unique_ptr<StartApp> startApp_;
  std::unique_ptr<VideoAds> video_;
};

// One "adnet" event: "<network> <what> [details]".
void record(Network n, std::string_view what, std::string_view details = {});

}  // namespace farm::adnet
