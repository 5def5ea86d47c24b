/*
 * Drives the simulated ads frame by frame: it queues delayed SDK events and puts one full-screen
 * ad at a time over a suspended world. A show waits as pending until the next beginFrame, which
 * moves it to showing, opens the overlay and suspends the game; a close request is likewise only
 * marked and carried out a frame later. The networks hand in callbacks with a weak owner, and
 * these are skipped once that owner has expired. Within a frame the order is close, drop an
 * orphaned ad, open, then fire due events. Banner strips live on a canvas of their own, outside
 * this cycle.
 */
#include "engine/adnet/presenter.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"

namespace farm::adnet {

namespace {

// Above every canvas a scene has: the banner under the full-screen ad, both over the game.
constexpr int kBannerOrder = 31000;
constexpr int kOverlayOrder = 32000;
// Headless runs close a full-screen ad by themselves after this many frames.
constexpr int kDefaultAutoclose = 90;

Color colourOf(Network n) {
  switch (n) {
    case Network::AdMob: return {0.13f, 0.42f, 0.82f, 1};
    case Network::AudienceNetwork: return {0.23f, 0.33f, 0.62f, 1};
    case Network::Chartboost: return {0.18f, 0.55f, 0.32f, 1};
    case Network::StartApp: return {0.86f, 0.45f, 0.12f, 1};
    case Network::VideoAds: return {0.62f, 0.16f, 0.22f, 1};
  }
  return {0.3f, 0.3f, 0.3f, 1};
}

GameObject& rectObject(World& w, const std::string& name, GameObject& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                       Vec2 pos, Vec2 size) {
  GameObject& o = w.createObject(name, &parent.transform());
  o.setLayer(kUiLayer);
  auto& rt = o.addComponent<ui::RectTransform>();
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.pivot = pivot;
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return o;
}

// Fills its parent and takes no pointer, so a press on the text reaches the card or button under
// it.
ui::Text& label(World& w, const std::string& name, GameObject& parent, int size, Color colour) {
  GameObject& o = rectObject(w, name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto& t = o.addComponent<ui::Text>();
  t.fontSize = size;
  t.alignment = ui::Text::Alignment::MiddleCenter;
  t.color = colour;
  t.raycastTarget = false;
  return t;
}

GameObject& canvasRoot(World& w, const std::string& name, int order) {
  GameObject& o = w.createObject(name);
  o.setLayer(kUiLayer);
  o.addComponent<ui::Canvas>().sortingOrder = order;
  o.addComponent<ui::RectTransform>();
  // The canvas outlives scene loads, so an ad or banner on it stays when the game changes scene.
  w.keepOnLoad(o);
  return o;
}

}  // namespace

Presenter::Presenter(World& world, std::optional<Plan> plan) : world_(world), plan_(plan) {}

void Presenter::post(int delay, std::weak_ptr<const void> owner, std::function<void()> fire) {
  // The delay is at least 1, so an event cannot fire in the frame that posts it: posted at frame
  // 10, a delay of 0 is due at 11 and a delay of 60 at 70. The sequence number keeps posting order
  // among events due together.
  events_.push_back({frame_ + std::max(1, delay), seq_++, std::move(owner), std::move(fire)});
}

bool Presenter::present(Show s) {
  if (busy()) return false;
  pending_ = std::move(s);
  // The note is copied now because the Caption that set it may be gone by the next frame, when the
  // ad comes up.
  pendingCaption_ = note_;
  return true;
}

void Presenter::close(CloseWay how) {
  // The first request wins, so a later one cannot change how the ad is said to have closed. The
  // overlay stays up until the next beginFrame.
  if (showing_ && !closing_) closing_ = how;
}

void Presenter::beginFrame() {
  ++frame_;
  if (closing_) {
    const CloseWay how = *closing_;
    closing_.reset();
    // The show is moved out and the world resumed before its closed callback runs. The callback
    // therefore finds the presenter free and may present another ad, which then comes up further
    // down in this same frame.
    Show s = std::move(*showing_);
    showing_.reset();
    currentCaption_.clear();
    hideOverlay();
    world_.setSuspended(false);
    if (!s.owner.expired() && s.closed) s.closed(how);
  }
  if (showing_ && showing_->owner.expired()) {
    // The ad's object went away under it: nothing is left to answer for.
    showing_.reset();
    hideOverlay();
    world_.setSuspended(false);
  }
  if (pending_ && !showing_) {
    showing_ = std::move(pending_);
    // Moving from an optional leaves it engaged, so without this reset busy() would stay true
    // after the ad had gone.
    pending_.reset();
    currentCaption_ = pendingCaption_;
    // The owner went away between the request and this frame: the ad is dropped before the overlay
    // opens or the world is suspended.
    if (showing_->owner.expired()) {
      showing_.reset();
    } else {
      openOverlay();
      world_.setSuspended(true);
      shownAt_ = frame_;
      if (showing_->shown) showing_->shown();
    }
  } else if (showing_ && !closing_) {
    // With no autoclose in the plan the default of 90 frames applies; an explicit 0 turns the
    // timer off. An ad shown at frame 100 is marked for closing at 190 and goes at 191.
    const int autoclose = plan_ && plan_->autoclose ? *plan_->autoclose : kDefaultAutoclose;
    Input* in = world_.get<Input>();
    // Escape is tested before the timer, so it decides the close way when both fall in one frame.
    // Neither is looked at in the frame the ad comes up.
    if (in && in->keyUp("Escape")) close(CloseWay::BackKey);
    else if (autoclose > 0 && frame_ - shownAt_ >= autoclose) close(CloseWay::Auto);
  }
  // Events posted while these run wait for the next frame.
  std::vector<Event> due;
  // Due events are moved to a local list first, because a callback may post and so grow events_
  // while the loop below runs.
  std::erase_if(events_, [&](Event& e) {
    if (e.due > frame_) return false;
    due.push_back(std::move(e));
    return true;
  });
  std::sort(due.begin(), due.end(),
            [](const Event& a, const Event& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  // The owner is tested just before each call, so an event that ends an object also silences that
  // object's later events of the same frame.
  for (Event& e : due)
    if (!e.owner.expired()) e.fire();
}

// ---- the full-screen overlay

GameObject& Presenter::overlayRoot() {
  // Built on first use and again if the old overlay was destroyed.
  if (GameObject* o = overlay_.get(); o && !o->isDestroyed()) return *o;
  GameObject& root = canvasRoot(world_, "AdOverlay", kOverlayOrder);
  buildOverlay(root);
  overlay_ = Ref<GameObject>(&root);
  return root;
}

void Presenter::buildOverlay(GameObject& root) {
  World& w = world_;
  // The backdrop covers the whole screen and takes every pointer, so nothing of the game
  // below can be pressed.
  GameObject& backdrop = rectObject(w, "Backdrop", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  backdrop.addComponent<ui::Image>().color = {0.03f, 0.04f, 0.06f, 0.94f};
  GameObject& card = rectObject(w, "Ad", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {560, 300});
  card.addComponent<ui::Image>();
  auto& tap = card.addComponent<ui::Button>();
  tap.pressedColor = {0.9f, 0.9f, 0.9f, 1};
  tap.addListener([this] {
    // A tap leaves the ad up, and is ignored once a close has been requested.
    if (showing_ && !closing_ && showing_->clicked) showing_->clicked();
  });
  body_ = Ref<GameObject>(&card);
  GameObject& titleBox = rectObject(w, "Title", card, {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {-40, 60});
  title_ = Ref<GameObject>(&titleBox);
  // openOverlay finds this text as child 0 of its box, so it has to stay the first child; the same
  // holds for the caption.
  label(w, "Text", titleBox, 34, {1, 1, 1, 1});
  GameObject& captionBox = rectObject(w, "Caption", card, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, -10}, {-40, 40});
  captionText_ = Ref<GameObject>(&captionBox);
  label(w, "Text", captionBox, 20, {1, 0.95f, 0.75f, 1});
  GameObject& noteBox = rectObject(w, "Note", card, {0, 0}, {1, 0}, {0.5f, 0}, {0, 24}, {-40, 30});
  label(w, "Text", noteBox, 15, {0.9f, 0.92f, 0.96f, 0.85f}).text = "Test ad: the game waits until you close it";
  // This local hides the method of the same name, hence the explicit this-> in the listener.
  GameObject& close = rectObject(w, "Close", root, {1, 1}, {1, 1}, {1, 1}, {-14, -14}, {120, 48});
  close.addComponent<ui::Image>().color = {0.92f, 0.92f, 0.94f, 1};
  close.addComponent<ui::Button>().addListener([this] { this->close(CloseWay::Button); });
  label(w, "Text", close, 22, {0.1f, 0.1f, 0.12f, 1}).text = "Close \xC3\x97";
}

void Presenter::openOverlay() {
  GameObject& root = overlayRoot();
  const Show& s = *showing_;
  if (GameObject* card = body_.get()) card->getComponent<ui::Image>()->color = colourOf(s.network);
  if (GameObject* t = title_.get()) t->transform().child(0).gameObject().getComponent<ui::Text>()->text = s.title;
  if (GameObject* c = captionText_.get()) {
    // The fallback taken, in warm colour; otherwise just who served it.
    auto* t = c->transform().child(0).gameObject().getComponent<ui::Text>();
    const bool fallback = !currentCaption_.empty();
    t->text = fallback ? currentCaption_ : std::string("Shown by ") + networkName(s.network);
    t->color = fallback ? Color{1, 0.93f, 0.62f, 1} : Color{0.88f, 0.92f, 1, 0.9f};
  }
  root.setActive(true);
}

void Presenter::hideOverlay() {
  if (GameObject* o = overlay_.get(); o && !o->isDestroyed()) o->setActive(false);
}

// ---- banners

GameObject& Presenter::bannerRoot() {
  if (GameObject* o = bannerCanvas_.get(); o && !o->isDestroyed()) return *o;
  GameObject& root = canvasRoot(world_, "AdBanners", kBannerOrder);
  bannerCanvas_ = Ref<GameObject>(&root);
  return root;
}

int Presenter::addBanner(const std::string& text) {
  GameObject& root = bannerRoot();
  // The standard 320 x 50 banner, in the top-left corner; it takes no pointer, so the
  // controls under it still press.
  GameObject& strip = rectObject(world_, "Banner", root, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {320, 50});
  auto& image = strip.addComponent<ui::Image>();
  image.color = {0.97f, 0.97f, 0.95f, 0.96f};
  image.raycastTarget = false;
  GameObject& mark = rectObject(world_, "Mark", strip, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {8, 0});
  auto& bar = mark.addComponent<ui::Image>();
  bar.color = colourOf(Network::AdMob);
  bar.raycastTarget = false;
  // A rule along its foot keeps the strip apart from a light sky behind it.
  GameObject& rule = rectObject(world_, "Rule", strip, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 2});
  auto& line = rule.addComponent<ui::Image>();
  line.color = {0.55f, 0.58f, 0.64f, 1};
  line.raycastTarget = false;
  label(world_, "Text", strip, 17, {0.12f, 0.14f, 0.2f, 1}).text = text;
  // Hidden until its network has both loaded the banner and been asked to show it.
  strip.setActive(false);
  banners_.push_back({nextBanner_, Ref<GameObject>(&strip)});
  // Ids count up from 1 and are not reused, so a stale id cannot reach a newer strip.
  return nextBanner_++;
}

void Presenter::setBannerVisible(int id, bool visible) {
  for (Banner& b : banners_)
    if (b.id == id)
      if (GameObject* o = b.strip.get(); o && !o->isDestroyed()) o->setActive(visible);
}

// An id already removed matches nothing, which lets a banner be destroyed first and destructed
// later.
void Presenter::removeBanner(int id) {
  for (Banner& b : banners_)
    if (b.id == id)
      if (GameObject* o = b.strip.get(); o && !o->isDestroyed()) world_.destroy(*o);
  std::erase_if(banners_, [&](const Banner& b) { return b.id == id; });
}

int Presenter::bannersShown() const {
  int n = 0;
  // A strip counts only if it and its parents are active; loaded but hidden banners are left out.
  for (const Banner& b : banners_)
    if (GameObject* o = b.strip.get(); o && !o->isDestroyed() && o->activeInHierarchy()) ++n;
  return n;
}

}  // namespace farm::adnet
