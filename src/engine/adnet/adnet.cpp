/*
 * Runs a world's ad service and reads the text plan that scripts its outcomes. parsePlan turns
 * text into a Plan, simulate builds the service from it, and the constructor then takes its
 * networks from the simulated backend; without a plan they come from the desktop one. Both kinds
 * share one presenter, which also answers what is on show. Ads report being closed through
 * token-keyed handlers, and record writes network events to the log.
 */
#include <charconv>

#include "engine/adnet/backends.h"
#include "engine/core/log.h"

namespace farm::adnet {

const char* networkName(Network n) {
  switch (n) {
    case Network::AdMob: return "AdMob";
    case Network::AudienceNetwork: return "Audience Network";
    case Network::Chartboost: return "Chartboost";
    case Network::StartApp: return "StartApp";
    case Network::VideoAds: return "Video ads";
  }
  return "?";
}

namespace {

// The same words parsePlan takes as keys, so a log line and a plan name a network alike.
const char* tokenOf(Network n) {
  switch (n) {
    case Network::AdMob: return "admob";
    case Network::AudienceNetwork: return "audience";
    case Network::Chartboost: return "chartboost";
    case Network::StartApp: return "startapp";
    case Network::VideoAds: return "video";
  }
  return "?";
}

bool fillFrom(std::string_view v, Fill& out) {
  if (v == "ok") out = Fill::Ok;
  else if (v == "fail") out = Fill::Fail;
  else if (v == "none") out = Fill::None;
  else return false;
  return true;
}

// The whole text must be one number in range: "12x", an empty value and an overflow are all
// refused, and out is written only on success.
bool framesFrom(std::string_view v, int lowest, int& out) {
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size() || v.empty() || n < lowest || n > 100000) return false;
  out = n;
  return true;
}

// Latency and autoclose keep their defaults; only the fills and StartApp's take-back change.
Plan nothingAnswers() {
  Plan p;
  p.admob = p.audience = p.video = p.chartboost = p.startapp = Fill::None;
  p.startAppTakesBack = false;
  return p;
}

}  // namespace

void record(Network n, std::string_view what, std::string_view details) {
  std::string line = std::string(tokenOf(n)) + " " + std::string(what);
  if (!details.empty()) line += " " + std::string(details);
  Log::event("adnet", line);
}

std::optional<Plan> parsePlan(std::string_view text, std::string& error) {
  Plan plan;
  size_t at = 0;
  bool first = true;
  // At the last item the position moves to size + 1, which ends the loop. A position equal to size
  // still runs, so empty text or a trailing comma yields an empty item and is refused.
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const std::string_view item = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    at = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      // A preset replaces the whole plan, so it counts only as the first item; later it would wipe
      // the keys already read. "none,admob=ok" leaves AdMob alone answering.
      if (first && item == "fill") plan = Plan{};
      else if (first && item == "none") plan = nothingAnswers();
      else {
        error = "\"" + std::string(item) + "\" is not an ad plan item: give a preset (fill, none) first, then key=value items";
        return std::nullopt;
      }
      first = false;
      continue;
    }
    first = false;
    const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    const auto bad = [&](const char* takes) {
      error = std::string(key) + " takes " + takes + ", not \"" + std::string(value) + "\"";
      return std::nullopt;
    };
    if (key == "admob" || key == "audience" || key == "video" || key == "chartboost") {
      Fill& f = key == "admob" ? plan.admob : key == "audience" ? plan.audience : key == "video" ? plan.video : plan.chartboost;
      if (!fillFrom(value, f)) return bad("ok, fail or none");
    } else if (key == "startapp") {
      if (value == "decline") {
        // Declining still fills the ad; only the take-back flag differs from ok.
        plan.startapp = Fill::Ok;
        plan.startAppTakesBack = false;
      } else if (fillFrom(value, plan.startapp)) {
        // Set again on each fill, so "none,startapp=ok" turns back on the flag that none cleared.
        plan.startAppTakesBack = plan.startapp == Fill::Ok;
      } else {
        return bad("ok, decline, fail or none");
      }
    } else if (key == "latency") {
      if (!framesFrom(value, 1, plan.latency)) return bad("1 to 100000 frames");
    } else if (key == "autoclose") {
      int n = 0;
      if (!framesFrom(value, 0, n)) return bad("0 (never) to 100000 frames");
      plan.autoclose = n;
    } else {
      error =
          "unknown ad plan key \"" + std::string(key) + "\" (admob, audience, video, chartboost, startapp, latency, autoclose)";
      return std::nullopt;
    }
  }
  return plan;
}

// ---- InterstitialAd's closed event

int InterstitialAd::subscribeClosed(Handler h) {
  // Tokens count up and are not reused on unsubscribing, so an old token cannot remove a newer
  // handler.
  closed_.emplace_back(nextToken_, std::move(h));
  return nextToken_++;
}

void InterstitialAd::unsubscribeClosed(int token) {
  std::erase_if(closed_, [&](const auto& p) { return p.first == token; });
}

void InterstitialAd::raiseClosed() {
  // A handler may unsubscribe (itself or others): run those subscribed when it was raised
  // and still subscribed when their turn comes.
  std::vector<int> tokens;
  // Tokens are gathered first because handlers may change the list while it is being run; one
  // subscribed meanwhile waits for the next close.
  for (const auto& [t, h] : closed_) tokens.push_back(t);
  for (int t : tokens)
    for (auto& [token, h] : closed_)
      if (token == t) {
        // Called through a copy, since a handler that unsubscribes itself destroys the stored one
        // while it is still running. The break then leaves a list that may have changed under the
        // loop.
        Handler copy = h;
        copy(*this);
        break;
      }
}

// ---- the service

AdNetworks& AdNetworks::of(World& world) {
  // A world with no service yet gets one without a plan, so the desktop backend.
  if (AdNetworks* n = world.get<AdNetworks>()) return *n;
  return world.add(std::make_unique<AdNetworks>(world, std::nullopt));
}

AdNetworks& AdNetworks::simulate(World& world, const Plan& plan) { return world.add(std::make_unique<AdNetworks>(world, plan)); }

AdNetworks::AdNetworks(World& world, std::optional<Plan> plan)
    : world_(world), plan_(plan), presenter_(std::make_unique<Presenter>(world, plan_)) {
  Backend b = plan_ ? simulatedBackend(*presenter_, *plan_) : desktopBackend();
  admob_ = std::move(b.admob);
  audience_ = std::move(b.audience);
  chartboost_ = std::move(b.chartboost);
  startApp_ = std::move(b.startApp);
  video_ = std::move(b.video);
}

AdNetworks::~AdNetworks() = default;

bool AdNetworks::showing() const { return presenter_->showing(); }
std::string AdNetworks::showingTitle() const { return presenter_->current() ? presenter_->current()->title : ""; }
std::string AdNetworks::showingCaption() const { return presenter_->current() ? presenter_->caption() : ""; }
int AdNetworks::bannersShown() const { return presenter_->bannersShown(); }

void AdNetworks::beginFrame(World&) { presenter_->beginFrame(); }

// Remembers the note it replaces, so captions nest: when an inner one ends, the outer one's text
// returns. They must end in reverse order of creation, and before the service they refer to.
AdNetworks::Caption::Caption(World& world, std::string text) : networks_(AdNetworks::of(world)) {
  previous_ = networks_.presenter_->note();
  networks_.presenter_->setNote(std::move(text));
}

AdNetworks::Caption::~Caption() { networks_.presenter_->setNote(std::move(previous_)); }

}  // namespace farm::adnet
