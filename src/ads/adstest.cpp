/*
 * Passes the game's ad requests on to several ad networks through a single facade component and
 * records each request as an "ad" log event. Ids come from the scene or, where left empty there,
 * from the build settings, which must therefore be set before the facade is first enabled. The
 * facade's object is kept across scene loads and also carries a companion that owns the Audience
 * Network interstitial. When an AdMob interstitial or a video is not ready, the facade shows the
 * companion's ad instead. Closing an interstitial of either kind starts loading the next one.
 */
#include "ads/adstest.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace farm::game {
namespace {

// Set in adstest::onEnable and not cleared in onDestroy, so callers go through get() and must
// handle null.
Ref<adstest> _instance;
// A missing facade is reported once, not on every pause or result.
bool missingReported = false;
AdSettings gBuildSettings;

// With an argument the event reads like "InitializeVideoAds true"; without one there is no
// trailing space.
void record(std::string_view operation, std::string_view argument = {}) {
  std::string details(operation);
  if (!argument.empty()) {
    details += ' ';
    details += argument;
  }
  Log::event("ad", details);
}

// An id set in the scene wins over the build's.
void fillEmpty(std::string& field, const std::string& fromBuild) {
  if (field.empty()) field = fromBuild;
}

}  // namespace

// ---- settings

void setBuildAdSettings(AdSettings settings) { gBuildSettings = std::move(settings); }
const AdSettings& buildAdSettings() { return gBuildSettings; }

// Fills a local copy and moves it to `out` at the very end, so a failed load leaves `out`
// untouched. Keys may be missing, which leaves their ids empty, but an unknown key or a value that
// is not a string fails the whole file.
bool loadAdSettings(const std::string& path, AdSettings& out, std::string& error) {
  std::string why;
  const std::optional<std::string> text = readInputFile(path, why);
  if (!text) {
    error = path + " " + why;
    return false;
  }
  // The false turns exceptions off: malformed text gives a discarded value, tested on the next
  // line.
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + ": not a JSON object of ad ids";
    return false;
  }
  AdSettings s;
  // Maps each accepted key to its field in `s`. A new id needs an entry here and a fillEmpty call
  // in adstest::onEnable.
  const std::pair<const char*, std::string*> keys[] = {{"AdmobAppID", &s.AdmobAppID},
                                                       {"AdmobBannerId", &s.AdmobBannerId},
                                                       {"AdmobIntertestialID", &s.AdmobIntertestialID},
                                                       {"VideoAdId", &s.VideoAdId},
                                                       {"interstitial_AudienceNetwork", &s.interstitial_AudienceNetwork}};
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string* field = nullptr;
    for (auto& [name, f] : keys)
      if (it.key() == name) field = f;
    if (!field) {
      error = path + ": unknown key \"" + it.key() + "\"";
      return false;
    }
    if (!it->is_string()) {
      error = path + ": \"" + it.key() + "\" must be a string";
      return false;
    }
    *field = it->get<std::string>();
  }
  out = std::move(s);
  return true;
}

// ---- the facade

adstest* adstest::Instance() { return _instance.get(); }

// Returns null when there is no facade, so callers must test the result. The warning is given
// once, until a facade is enabled and clears the flag.
adstest* adstest::reach(std::string_view operation) {
  adstest* ads = Instance();
  if (!ads && !missingReported) {
    missingReported = true;
    Log::warning("no ad facade in the world: " + std::string(operation) + " skipped (further ad calls are skipped silently)");
  }
  return ads;
}

// Runs its set-up on the first enabling only; created_ makes later ones do nothing.
void adstest::onEnable() {
  if (created_) return;
  created_ = true;
  // A kept facade can meet a second one when a scene that contains its own is loaded. The newcomer
  // then destroys its whole object, unless the live one is itself on the way out.
  if (adstest* live = Instance(); live && live != this && !live->gameObject().isDestroyed()) {
    world().destroy(gameObject());
    return;
  }
  // The search may return a facade other than this one, so everything below works on _instance and
  // not on `this`.
  adstest* found = world().findComponentOfType<adstest>();
  _instance = found ? found : this;
  missingReported = false;
  const AdSettings& b = buildAdSettings();
  fillEmpty(_instance->AdmobAppID, b.AdmobAppID);
  fillEmpty(_instance->AdmobBannerId, b.AdmobBannerId);
  fillEmpty(_instance->AdmobIntertestialID, b.AdmobIntertestialID);
  fillEmpty(_instance->VideoAdId, b.VideoAdId);
  fillEmpty(_instance->interstitial_AudienceNetwork, b.interstitial_AudienceNetwork);
  // The facade's Audience Network operations go to the companion on its object; a scene
  // that left it out still gets one, rather than a facade whose fallbacks show nothing.
  GameObject& home = _instance->gameObject();
  if (!home.getComponent<InterstitialAdScene>()) home.addComponent<InterstitialAdScene>();
  // Keeps the whole object, so the companion and its loaded ad outlive a scene change along with
  // the facade.
  world().keepOnLoad(home);
}

void adstest::onDestroy() {
  // What this facade put on the screen goes with it.
  if (bannerView) bannerView->destroy();
  if (interstitial) interstitial->destroy();
  bannerView.reset();
  interstitial.reset();
}

adnet::AdNetworks& adstest::networks() { return adnet::AdNetworks::of(world()); }

// Null, with a warning, if the companion has been removed since onEnable made sure of it; callers
// must test for that.
InterstitialAdScene* adstest::companion(std::string_view operation) {
  auto* c = gameObject().getComponent<InterstitialAdScene>();
  if (!c)
    Log::warning("ad facade on \"" + gameObject().path() + "\" has no InterstitialAdScene: " + std::string(operation) +
                 " does nothing");
  return c;
}

// The id is read at the time of the call, so one that comes from the build settings is there only
// after onEnable.
void adstest::InitializeGoogleAdmobSDK() {
  record("InitializeGoogleAdmobSDK");
  networks().admob().initialize(AdmobAppID);
}

void adstest::InitializeVideoAds(bool testmode) {
  record("InitializeVideoAds", testmode ? "true" : "false");
  networks().video().initialize(VideoAdId, testmode);
}

void adstest::Show_Admob_Banner() {
  record("Show_Admob_Banner");
  // Each start of the menu makes a new banner: the one before would stay on the screen
  // with nothing left that could hide it.
  if (bannerView) bannerView->destroy();
  bannerView = networks().admob().createBanner(AdmobBannerId, adnet::AdSize::Banner, adnet::AdPosition::TopLeft);
  request = adnet::AdRequest{};
  bannerView->loadAd(*request);
  // Shown straight after the load request, without waiting for the ad to arrive.
  bannerView->show();
}

// The banner is only hidden; it lives on until the next Show_Admob_Banner or onDestroy destroys
// it.
void adstest::Hide_Admob_Banner() {
  record("Hide_Admob_Banner");
  if (bannerView) bannerView->hide();
}

void adstest::Load_Admob_InterstitialAd() {
  record("Load_Admob_InterstitialAd");
  // The one before goes first, so its late events cannot reach the facade.
  if (interstitial) {
    interstitial->unsubscribeClosed(closedToken_);
    interstitial->destroy();
  }
  interstitial = networks().admob().createInterstitial(AdmobIntertestialID);
  // The handler holds a Ref and not `this`, since the ad may report its closing after the facade
  // is gone.
  Ref<adstest> self(this);
  // Subscribed before loadAd, and the token is kept so that this handler can be removed when the
  // ad is replaced.
  closedToken_ = interstitial->subscribeClosed([self](adnet::InterstitialAd& sender) {
    if (adstest* ads = self.get()) ads->HandleOnAdClosed(&sender, {});
  });
  interstitial->loadAd(adnet::AdRequest{});
}

// `sender` is only compared by address, never dereferenced. For the current ad the reload below
// unsubscribes the same token again, so a repeated unsubscribe must be harmless.
void adstest::HandleOnAdClosed(const void* sender, const AdEventArgs&) {
  record("HandleOnAdClosed");
  if (interstitial && sender == static_cast<const void*>(interstitial.get())) interstitial->unsubscribeClosed(closedToken_);
  // Every closed interstitial is replaced by a freshly loading one.
  Load_Admob_InterstitialAd();
}

// Does not wait for an ad or request one: if none is loaded, the fallback is tried at once.
void adstest::Show_Admob_InterstitialAd() {
  record("Show_Admob_InterstitialAd");
  if (interstitial && interstitial->isLoaded()) {
    interstitial->show();
    return;
  }
  fallBack("Show_Admob_InterstitialAd", "AdMob not loaded \xE2\x86\x92 Audience Network");
}

void adstest::fallBack(std::string_view from, std::string caption) {
  // Kept apart from the "ad" events, which are what the game asked for.
  Log::event("adfallback", std::string(from) + " ShowFacebookInterstitial");
  // A named local, so that it still exists while the show call below runs.
  adnet::AdNetworks::Caption why(world(), std::move(caption));
  // Calls the companion directly, because the facade's own ShowFacebookInterstitial would record
  // an "ad" event the game never asked for. If the companion has nothing loaded, nothing is shown.
  if (InterstitialAdScene* c = companion("ShowFacebookInterstitial")) c->ShowFaceBookInterstitial();
}

void adstest::LoadFacebookInterstitial() {
  record("LoadFacebookInterstitial");
  if (InterstitialAdScene* c = companion("LoadFacebookInterstitial")) c->LoadFaceBookInterstitial();
}

void adstest::ShowFacebookInterstitial() {
  record("ShowFacebookInterstitial");
  if (InterstitialAdScene* c = companion("ShowFacebookInterstitial")) c->ShowFaceBookInterstitial();
}

// Caches an ad for the same location ShowChartboost asks for, so it belongs before that call.
void adstest::InitChartboost() {
  record("InitChartboost");
  networks().chartboost().cacheInterstitial(adnet::Chartboost::kDefaultLocation);
}

void adstest::ShowChartboost() {
  record("ShowChartboost");
  networks().chartboost().showInterstitial(adnet::Chartboost::kDefaultLocation);
}

void adstest::Show_startApp() {
  record("Show_startApp");
  networks().startApp().showAd(adnet::StartApp::AdType::Automatic);
}

// Has no co_await: it either shows the video or falls back, without waiting for one to become
// ready.
Routine adstest::displayvideoads() {
  record("displayvideoads");
  adnet::VideoAds& video = networks().video();
  if (video.isReady()) {
    video.show();
    co_return;
  }
  fallBack("displayvideoads", "Video ad not ready \xE2\x86\x92 Audience Network");
}

// Looks once a frame until the video network is initialised, then hands over the callback.
// InitializeVideoAds must be called at some point, or this keeps waiting.
Routine adstest::ShowRewardedAd(std::function<void(ShowResult)> callback) {
  record("ShowRewardedAd", RewardedPlacementId);
  adnet::ShowOptions options{std::move(callback)};
  // The facade can be destroyed between frames, so the loop fetches it anew after each wait. If it
  // is gone, the routine ends without calling the callback.
  const Ref<adstest> self(this);
  while (adstest* ads = self.get()) {
    adnet::VideoAds& video = ads->networks().video();
    if (video.isInitialized()) {
      video.show(RewardedPlacementId, std::move(options));
      co_return;
    }
    co_await NextFrame{};
  }
}

// ---- the Audience Network interstitial

void InterstitialAdScene::onEnable() {
  if (created_) return;
  created_ = true;
  adnet::AudienceNetwork& sdk = adnet::AdNetworks::of(world()).audience();
  if (!sdk.isInitialized()) sdk.initialize();
}

void InterstitialAdScene::LoadFaceBookInterstitial() {
  // The one before is disposed first: its events must not change the new one's state (a
  // late "loaded" of the old one would let a show request find nothing to show).
  if (interstitialAd) interstitialAd->dispose();
  // Stays false until the new ad's loaded event, so show requests in between do nothing.
  isLoaded = false;
  // A facade on the same object comes before the global one; with neither, the ad is created with
  // an empty id.
  const adstest* facade = gameObject().getComponent<adstest>();
  if (!facade) facade = adstest::Instance();
  interstitialAd =
      adnet::AdNetworks::of(world()).audience().createInterstitial(facade ? facade->interstitial_AudienceNetwork : "");
  interstitialAd->registerForImpression(gameObject().name());
  const Ref<InterstitialAdScene> self(this);
  // The handlers are set before loadAd at the end, so no event of the load can be missed.
  auto& h = interstitialAd->handlers;
  h.loaded = [self] {
    Log::info("Interstitial ad loaded.");
    if (InterstitialAdScene* s = self.get()) {
      s->isLoaded = true;
      s->didClose = false;
    }
  };
  h.failed = [](const std::string& error) { Log::info("Interstitial ad failed to load with error: " + error); };
  h.impression = [] { Log::info("Interstitial ad logged impression."); };
  h.clicked = [] { Log::info("Interstitial ad clicked."); };
  h.closed = [self] {
    Log::info("Interstitial ad did close.");
    InterstitialAdScene* s = self.get();
    if (!s) return;
    // Set before the ad is disposed, so that an activityDestroyed event from here on does not
    // count as an ad left unclosed.
    s->didClose = true;
    if (s->interstitialAd) s->interstitialAd->dispose();
    // Cleared before the reload, which would otherwise dispose the same ad a second time.
    s->interstitialAd.reset();
    s->LoadFaceBookInterstitial();
  };
  h.activityDestroyed = [self] {
    InterstitialAdScene* s = self.get();
    if (s && !s->didClose) {
      Log::info("Interstitial activity destroyed without being closed first.");
      Log::info("Game should resume.");
    }
  };
  interstitialAd->loadAd();
}

// Each loaded ad can be shown once: the flag drops after showing and rises again with the next
// loaded event, normally that of the ad the closed handler requests.
void InterstitialAdScene::ShowFaceBookInterstitial() {
  if (!isLoaded || !interstitialAd) return;
  interstitialAd->show();
  isLoaded = false;
}

void InterstitialAdScene::onDestroy() {
  if (interstitialAd) interstitialAd->dispose();
  interstitialAd.reset();
  Log::info("InterstitialAdTest was destroyed!");
}

// ---- the back key

void StartAppBackPlugin::start() {
  // An ad is requested at start so that one can be ready by the time the back key is pressed.
  adnet::StartApp& sdk = adnet::AdNetworks::of(world()).startApp();
  sdk.init();
  sdk.loadAd();
}

// Acts on the key's release, so holding it down does not repeat the action. The application quits
// only if onBackPressed returns false, meaning the ad network did not take the press.
void StartAppBackPlugin::update() {
  const Input* in = world().get<Input>();
  if (!in || !in->keyUp("Escape")) return;
  if (!adnet::AdNetworks::of(world()).startApp().onBackPressed(gameObject().name())) world().application().quit();
}

void StartAppBackPlugin::exit() { world().application().quit(); }

// Meant for a world without a live facade: a second one destroys its own object in onEnable, and
// the returned reference would be to that one.
adstest& createAdFacade(World& world) {
  GameObject& o = world.createObject("adstest");
  // Spans both additions. If the facade were enabled between them, its onEnable would find no
  // companion and add one, and the object would end up with two.
  World::Batch batch(world);
  adstest& ads = o.addComponent<adstest>();
  o.addComponent<InterstitialAdScene>();
  return ads;
}

// The two coroutines and HandleOnAdClosed are not registered, so they cannot be found by name
// through the registry.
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
  // These names spell "FaceBook" with a capital B, unlike the facade's "Facebook" methods, so the
  // two sets are not interchangeable by name.
  r.add<InterstitialAdScene, Behaviour>("InterstitialAdScene")
      .method("LoadFaceBookInterstitial", &InterstitialAdScene::LoadFaceBookInterstitial)
      .method("ShowFaceBookInterstitial", &InterstitialAdScene::ShowFaceBookInterstitial);
  r.add<StartAppBackPlugin, Behaviour>("StartAppBackPlugin").method("exit", &StartAppBackPlugin::exit);
}

}  // namespace farm::game
