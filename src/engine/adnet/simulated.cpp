// The simulated phone: every network answers as the plan says, after `latency` frames.
#include <map>

#include "engine/adnet/backends.h"
#include "engine/core/log.h"

namespace farm::adnet {

namespace {

// The texts failed loads report. The Audience Network one also goes to the user's failed handler;
// the other two are only recorded.
constexpr const char* kAdMobError = "Network Error";
constexpr const char* kAudienceError = "No fill";
constexpr const char* kChartboostError = "Internet unavailable";

// The token an object's pending events hold: gone once it is destroyed or disposed.
class Alive {
 public:
  std::weak_ptr<const void> watch() const { return token_; }
  // Drops the only strong reference, since watch() hands out weak ones. Pending events and shows
  // then find their owner expired.
  void end() { token_.reset(); }
  bool ended() const { return !token_; }

 private:
  // Only the token's lifetime matters, its value is not read. As a member it also expires when the
  // object holding it is destroyed without end() being called.
  std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

// Load and show may come in either order: loaded_ and visible_ are kept apart, and the strip is on
// the screen only when both are true.
class SimBanner final : public BannerView, public std::enable_shared_from_this<SimBanner> {
 public:
  SimBanner(Presenter& p, Fill fill) : p_(p), fill_(fill), strip_(p.addBanner("AdMob banner \xC2\xB7 test ad")) {}
  ~SimBanner() override { p_.removeBanner(strip_); }

  void loadAd(const AdRequest&) override {
    if (alive_.ended()) return;
    record(Network::AdMob, "banner.load");
    // With no answer planned the load is recorded and nothing follows, so loaded_ stays as it was.
    if (fill_ == Fill::None) return;
    // Capturing the bare pointer works because the token is a member: once the banner is gone the
    // presenter skips the event.
    p_.post(p_.latency(), alive_.watch(), [this] {
      if (fill_ == Fill::Fail) {
        record(Network::AdMob, "banner.failed", Log::escape(kAdMobError));
        return;
      }
      loaded_ = true;
      record(Network::AdMob, "banner.loaded");
      // Applies a show() made while the load was under way: shown at frame 5 with the answer due
      // at 60, the strip appears at 60.
      p_.setBannerVisible(strip_, visible_);
    });
  }
  void show() override {
    if (alive_.ended()) return;
    record(Network::AdMob, "banner.show");
    visible_ = true;
    p_.setBannerVisible(strip_, loaded_);
  }
  void hide() override {
    if (alive_.ended()) return;
    record(Network::AdMob, "banner.hide");
    visible_ = false;
    p_.setBannerVisible(strip_, false);
  }
  void destroy() override {
    if (alive_.ended()) return;
    record(Network::AdMob, "banner.destroy");
    alive_.end();
    p_.removeBanner(strip_);
  }

 private:
  Presenter& p_;
  Fill fill_;
  int strip_;
  Alive alive_;
  bool loaded_ = false, visible_ = false;
};

// One load serves one show: Idle, Loading, Loaded, Showing, Used, with Failed as the other end of
// a load. A new loadAd starts again from Loading.
class SimInterstitial final : public InterstitialAd, public std::enable_shared_from_this<SimInterstitial> {
 public:
  SimInterstitial(Presenter& p, Fill fill) : p_(p), fill_(fill) {}

  void loadAd(const AdRequest&) override {
    if (alive_.ended()) return;
    record(Network::AdMob, "interstitial.load");
    state_ = State::Loading;
    if (fill_ == Fill::None) return;
    p_.post(p_.latency(), alive_.watch(), [this] {
      // Two loads in a row post two answers, and only the first counts. Loads at frames 0 and 10
      // with a latency of 60 give Loaded at 60; the answer at 70 finds the state changed and
      // returns.
      if (state_ != State::Loading) return;
      if (fill_ == Fill::Fail) {
        state_ = State::Failed;
        record(Network::AdMob, "interstitial.failed", Log::escape(kAdMobError));
        return;
      }
      state_ = State::Loaded;
      record(Network::AdMob, "interstitial.loaded");
    });
  }
  bool isLoaded() const override { return state_ == State::Loaded && !alive_.ended(); }
  void show() override {
    if (alive_.ended()) return;
    if (state_ != State::Loaded) {
      record(Network::AdMob, "interstitial.show", "not-loaded");
      return;
    }
    Presenter::Show s;
    s.network = Network::AdMob;
    s.title = "AdMob interstitial";
    s.owner = alive_.watch();
    s.shown = [] { record(Network::AdMob, "interstitial.opened"); };
    // Weak, so a show held by the presenter does not keep an ad alive that its user has dropped.
    std::weak_ptr<SimInterstitial> self = weak_from_this();
    s.closed = [self](CloseWay) {
      // Kept alive through its own handlers, which may drop the last reference to it.
      if (auto keep = self.lock()) {
        // Set before the handlers run: one of them may call loadAd, and its Loading state must not
        // be overwritten afterwards.
        keep->state_ = State::Used;
        record(Network::AdMob, "interstitial.closed");
        keep->raiseClosed();
      }
    };
    // A refused show leaves the state at Loaded, so the same ad can be shown later without another
    // load.
    if (!p_.present(std::move(s))) {
      record(Network::AdMob, "interstitial.show", "busy");
      return;
    }
    record(Network::AdMob, "interstitial.show");
    // From here isLoaded() is false, although the ad itself comes up only at the next frame.
    state_ = State::Showing;
  }
  void destroy() override {
    if (alive_.ended()) return;
    record(Network::AdMob, "interstitial.destroy");
    alive_.end();
  }

 private:
  enum class State { Idle, Loading, Loaded, Failed, Showing, Used };
  Presenter& p_;
  Fill fill_;
  State state_ = State::Idle;
  Alive alive_;
};

class SimAdMob final : public AdMob {
 public:
  SimAdMob(Presenter& p, Fill fill) : p_(p), fill_(fill) {}
  void initialize(const std::string&) override { record(Network::AdMob, "initialize"); }
  std::shared_ptr<BannerView> createBanner(const std::string&, AdSize, AdPosition) override {
    record(Network::AdMob, "banner.create");
    // Made as shared objects because the service's contract shares them with the user. Banner and
    // interstitial follow the same fill of the plan.
    return std::make_shared<SimBanner>(p_, fill_);
  }
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string&) override {
    record(Network::AdMob, "interstitial.create");
    return std::make_shared<SimInterstitial>(p_, fill_);
  }

 private:
  Presenter& p_;
  Fill fill_;
};

// Events go to the user's handlers through a locked shared pointer, so the ad lives through a
// handler that drops the last outside reference to it.
class SimAudienceInterstitial final : public AudienceInterstitial, public std::enable_shared_from_this<SimAudienceInterstitial> {
 public:
  SimAudienceInterstitial(Presenter& p, Fill fill) : p_(p), fill_(fill) {}

  void registerForImpression(const std::string& objectName) override {
    if (!alive_.ended()) record(Network::AudienceNetwork, "interstitial.register", Log::escape(objectName));
  }
  void loadAd() override {
    if (alive_.ended()) return;
    record(Network::AudienceNetwork, "interstitial.load");
    if (fill_ == Fill::None) return;
    std::weak_ptr<SimAudienceInterstitial> self = weak_from_this();
    p_.post(p_.latency(), alive_.watch(), [self] {
      auto keep = self.lock();
      if (!keep) return;
      if (keep->fill_ == Fill::Fail) {
        record(Network::AudienceNetwork, "interstitial.failed", Log::escape(kAudienceError));
        // The handler is copied before the call because it may dispose the ad, which clears
        // handlers and would destroy the function while it runs. The other events do the same.
        if (auto h = keep->handlers.failed) h(kAudienceError);
        return;
      }
      keep->loaded_ = true;
      record(Network::AudienceNetwork, "interstitial.loaded");
      if (auto h = keep->handlers.loaded) h();
    });
  }
  bool isLoaded() const override { return loaded_ && !alive_.ended(); }
  bool show() override {
    if (alive_.ended()) return false;
    // Reports the missing ad through the return value as well as the record; the failed handler is
    // for loads and is not called here.
    if (!loaded_) {
      record(Network::AudienceNetwork, "interstitial.show", "not-loaded");
      return false;
    }
    std::weak_ptr<SimAudienceInterstitial> self = weak_from_this();
    Presenter::Show s;
    s.network = Network::AudienceNetwork;
    s.title = "Audience Network interstitial";
    s.owner = alive_.watch();
    s.shown = [self] {
      if (auto keep = self.lock()) {
        record(Network::AudienceNetwork, "interstitial.impression");
        if (auto h = keep->handlers.impression) h();
      }
    };
    s.clicked = [self] {
      if (auto keep = self.lock()) {
        record(Network::AudienceNetwork, "interstitial.clicked");
        if (auto h = keep->handlers.clicked) h();
      }
    };
    // The button and the timer give closed followed by activityDestroyed; the back key gives
    // activityDestroyed alone. A user who needs to hear of every ending therefore has to listen to
    // both.
    s.closed = [self](CloseWay how) {
      auto keep = self.lock();
      if (!keep) return;
      // The back key takes the ad's activity down without the close callback.
      if (how != CloseWay::BackKey) {
        record(Network::AudienceNetwork, "interstitial.closed");
        if (auto h = keep->handlers.closed) h();
      }
      if (keep->alive_.ended()) return;  // disposed on close: its activity's end goes unheard
      record(Network::AudienceNetwork, "interstitial.activity-destroyed");
      if (auto h = keep->handlers.activityDestroyed) h();
    };
    if (!p_.present(std::move(s))) {
      record(Network::AudienceNetwork, "interstitial.show", "busy");
      return false;
    }
    record(Network::AudienceNetwork, "interstitial.show");
    // The load is spent once the presenter accepts the show. A busy presenter returns above with
    // the ad still loaded.
    loaded_ = false;
    return true;
  }
  void dispose() override {
    if (alive_.ended()) return;
    record(Network::AudienceNetwork, "interstitial.dispose");
    alive_.end();
    // Releases whatever the handlers captured, and leaves none to be called by a show still
    // unwinding.
    handlers = {};
  }

 private:
  Presenter& p_;
  Fill fill_;
  bool loaded_ = false;
  Alive alive_;
};

class SimAudience final : public AudienceNetwork {
 public:
  SimAudience(Presenter& p, Fill fill) : p_(p), fill_(fill) {}
  bool isInitialized() const override { return initialized_; }
  void initialize() override {
    record(Network::AudienceNetwork, "initialize");
    // Takes effect at once, without the latency. A plan of Fail still initialises and only its
    // loads fail; None leaves the network uninitialised.
    initialized_ = fill_ != Fill::None;
  }
  std::shared_ptr<AudienceInterstitial> createInterstitial(const std::string&) override {
    record(Network::AudienceNetwork, "interstitial.create");
    return std::make_shared<SimAudienceInterstitial>(p_, fill_);
  }

 private:
  Presenter& p_;
  Fill fill_;
  bool initialized_ = false;
};

// Keeps one cached flag per location, so caching or showing one location does not touch another.
class SimChartboost final : public Chartboost {
 public:
  SimChartboost(Presenter& p, Fill fill) : p_(p), fill_(fill) {}
  void cacheInterstitial(const std::string& location) override {
    record(Network::Chartboost, "cache", Log::escape(location));
    if (fill_ == Fill::None) return;
    p_.post(p_.latency(), alive_.watch(), [this, location] {
      if (fill_ == Fill::Fail) {
        record(Network::Chartboost, "failed", Log::escape(location) + " " + Log::escape(kChartboostError));
        return;
      }
      cached_[location] = true;
      record(Network::Chartboost, "cached", Log::escape(location));
    });
  }
  void showInterstitial(const std::string& location) override {
    record(Network::Chartboost, "show", Log::escape(location));
    // A location that was not cached before gets a false entry here and counts as empty.
    if (!cached_[location]) {
      // The failure is posted for the next frame, so it does not arrive inside the caller's own
      // call.
      p_.post(1, alive_.watch(),
              [location] { record(Network::Chartboost, "failed", Log::escape(location) + " " + Log::escape("No ad cached")); });
      return;
    }
    Presenter::Show s;
    s.network = Network::Chartboost;
    s.title = "Chartboost interstitial";
    s.owner = alive_.watch();
    s.shown = [location] { record(Network::Chartboost, "displayed", Log::escape(location)); };
    s.closed = [this, location](CloseWay) {
      record(Network::Chartboost, "closed", Log::escape(location));
      cacheInterstitial(location);  // the SDK caches the next one by itself
    };
    // The cached ad is used up only when the presenter takes it; if another ad is up or on its
    // way, it stays cached.
    if (p_.present(std::move(s))) cached_[location] = false;
  }

 private:
  Presenter& p_;
  Fill fill_;
  std::map<std::string, bool> cached_;
  Alive alive_;
};

class SimStartApp final : public StartApp {
 public:
  SimStartApp(Presenter& p, Fill fill, bool takesBack) : p_(p), fill_(fill), takesBack_(takesBack) {}
  void init() override { record(Network::StartApp, "init"); }
  void loadAd() override {
    record(Network::StartApp, "load");
    if (fill_ == Fill::None) return;
    p_.post(p_.latency(), alive_.watch(), [this] {
      // Each answer overwrites the flag, so a failed load also clears an earlier success.
      loaded_ = fill_ == Fill::Ok;
      record(Network::StartApp, loaded_ ? "loaded" : "failed");
    });
  }
  void showAd(AdType) override {
    record(Network::StartApp, "show");
    if (!loaded_) return;
    // Cleared only when the ad was accepted, so a show refused as busy can be tried again with the
    // same load.
    if (present("StartApp ad")) loaded_ = false;
  }
  bool onBackPressed(const std::string& objectName) override {
    // Depends on the plan alone: whether a load has completed plays no part, and Fail or None
    // declines the press even if the plan lets StartApp take it.
    const bool take = takesBack_ && fill_ == Fill::Ok;
    record(Network::StartApp, "back", Log::escape(objectName) + (take ? " taken" : " declined"));
    if (take) present("StartApp exit ad");
    return take;
  }

 private:
  bool present(const char* title) {
    Presenter::Show s;
    s.network = Network::StartApp;
    s.title = title;
    s.owner = alive_.watch();
    // Both the normal and the exit ad start a new load when they close, so the next one is ready
    // after the latency.
    s.closed = [this](CloseWay) {
      record(Network::StartApp, "closed");
      loadAd();
    };
    return p_.present(std::move(s));
  }
  Presenter& p_;
  Fill fill_;
  bool takesBack_;
  bool loaded_ = false;
  Alive alive_;
};

class SimVideo final : public VideoAds {
 public:
  SimVideo(Presenter& p, Fill fill) : p_(p), fill_(fill) {}
  void initialize(const std::string&, bool testMode) override {
    record(Network::VideoAds, "initialize", testMode ? "test" : "live");
    // Once the service is up, a further call is recorded but posts nothing.
    if (fill_ == Fill::None || initialized_) return;
    // The service comes up with its first video at hand (when it has any to give).
    p_.post(p_.latency(), alive_.watch(), [this] {
      initialized_ = true;
      record(Network::VideoAds, "initialized");
      // A plan of Fail brings the service up without a video: isInitialized() turns true while
      // isReady() stays false.
      ready_ = fill_ == Fill::Ok;
      if (ready_) record(Network::VideoAds, "ready");
    });
  }
  bool isInitialized() const override { return initialized_; }
  // The placement is ignored, as one video serves all placements.
  bool isReady(const std::string&) const override { return initialized_ && ready_; }
  void show(const std::string& placement, ShowOptions options) override {
    const std::string name = placement.empty() ? "default" : placement;
    record(Network::VideoAds, "show", Log::escape(name));
    // Holds its own copies of the name and callback, since the result arrives in a later frame,
    // when show() has long returned.
    auto answer = [name, cb = options.resultCallback](ShowResult r) {
      // Indexed by the value of ShowResult, so the order must match the enum: Failed 0, Skipped 1,
      // Finished 2.
      static const char* names[] = {"failed", "skipped", "finished"};
      record(Network::VideoAds, "result", Log::escape(name) + " " + names[static_cast<int>(r)]);
      if (cb) cb(r);
    };
    if (!isReady(placement)) {
      p_.post(1, alive_.watch(), [answer] { answer(ShowResult::Failed); });
      return;
    }
    Presenter::Show s;
    s.network = Network::VideoAds;
    s.title = placement == "rewardedVideo" ? "Rewarded video" : "Video ad";
    s.owner = alive_.watch();
    // The result goes out first and the refill starts after it, so the user's callback still finds
    // isReady() false.
    s.closed = [this, answer](CloseWay how) {
      // Left to play out, a video is watched to its end; closed early, it was skipped.
      answer(how == CloseWay::Auto ? ShowResult::Finished : ShowResult::Skipped);
      refill();
    };
    // Another ad in the way also ends in a Failed result a frame later, so the caller gets an
    // answer; the video stays ready.
    if (!p_.present(std::move(s))) {
      p_.post(1, alive_.watch(), [answer] { answer(ShowResult::Failed); });
      return;
    }
    ready_ = false;
  }

 private:
  // The next video becomes ready one latency after the last one closed, not after it was shown.
  void refill() {
    if (fill_ != Fill::Ok) return;
    p_.post(p_.latency(), alive_.watch(), [this] {
      ready_ = true;
      record(Network::VideoAds, "ready");
    });
  }
  Presenter& p_;
  Fill fill_;
  bool initialized_ = false, ready_ = false;
  Alive alive_;
};

}  // namespace

// The networks copy their fill from the plan but keep a reference to the presenter, so it has to
// outlive them. AdNetworks declares its presenter before the networks, and members are destroyed
// in reverse order.
Backend simulatedBackend(Presenter& p, const Plan& plan) {
  Backend b;
  b.admob = std::make_unique<SimAdMob>(p, plan.admob);
  b.audience = std::make_unique<SimAudience>(p, plan.audience);
  b.chartboost = std::make_unique<SimChartboost>(p, plan.chartboost);
  b.startApp = std::make_unique<SimStartApp>(p, plan.startapp, plan.startAppTakesBack);
  b.video = std::make_unique<SimVideo>(p, plan.video);
  return b;
}

}  // namespace farm::adnet
