// Inside the simulated networks: the frame counter, the queue of SDK events, the
// full-screen overlay with its close button, and the banner strips. Not for game code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/adnet/adnet.h"
#include "engine/core/handle.h"

namespace farm::adnet {

enum class CloseWay : int { Button, BackKey, Auto };

class Presenter {
 public:
  Presenter(World& world, std::optional<Plan> plan);

  long long frame() const { return frame_; }
  int latency() const { return plan_ ? plan_->latency : 0; }

  // Runs `fire` at the start of the frame `delay` frames on (the next one at the soonest),
  // unless `owner` has expired by then.
  void post(int delay, std::weak_ptr<const void> owner, std::function<void()> fire);

  struct Show {
    Network network = Network::AdMob;
    std::string title;                     // "AdMob interstitial"
    std::weak_ptr<const void> owner;       // gone: the ad is dropped (closed without events)
    std::function<void()> shown;           // when it comes up
    std::function<void()> clicked;         // a tap on the ad itself
    std::function<void(CloseWay)> closed;  // when it has gone and the game resumes
  };
  // Puts `s` up at the start of the next frame. False when one is up or on its way.
  bool present(Show s);
  bool busy() const { return showing_ || pending_; }
  bool showing() const { return showing_.has_value(); }
  const Show* current() const { return showing_ ? &*showing_ : nullptr; }
  const std::string& caption() const { return currentCaption_; }
  void close(CloseWay how);

  // Banner strips in the top-left corner; `id` names one.
  int addBanner(const std::string& label);
  void setBannerVisible(int id, bool visible);
  void removeBanner(int id);
  int bannersShown() const;

  // The caption a show requested now is put up with (AdNetworks::Caption sets it).
  const std::string& note() const { return note_; }
  void setNote(std::string n) { note_ = std::move(n); }

  void beginFrame();

 private:
  void openOverlay();
  void hideOverlay();
  GameObject& overlayRoot();
  GameObject& bannerRoot();
  void buildOverlay(GameObject& root);

  World& world_;
  std::optional<Plan> plan_;
  long long frame_ = 0;
  struct Event {
    long long due;
    uint64_t seq;
    std::weak_ptr<const void> owner;
    std::function<void()> fire;
  };
  std::vector<Event> events_;
  uint64_t seq_ = 0;
  std::optional<Show> pending_;
  std::string note_, pendingCaption_;
  std::optional<Show> showing_;
  std::string currentCaption_;
  std::optional<CloseWay> closing_;
  long long shownAt_ = 0;
  Ref<GameObject> overlay_, title_, captionText_, body_;
  Ref<GameObject> bannerCanvas_;
  struct Banner {
    int id;
    Ref<GameObject> strip;
  };
  std::vector<Banner> banners_;
  int nextBanner_ = 1;
};

}  // namespace farm::adnet
