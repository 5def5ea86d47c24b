/*
 * Drives two vehicle selection screens. GunSelection settles in start how many vehicles it can
 * show; browsing, buying and selecting then stay within that count, while update redraws lock,
 * price colour and waiting ring from the stored ownership. Browsing puts the old vehicle away
 * before the index moves and brings the new one out after. VehicleSelectionOld keeps just a
 * counter that wraps around its list. Both pass the choice on through the progress store and leave
 * by loading the neighbouring build index.
 */
#include "frontend/shop.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/elements.h"
#include "engine/ui/notice.h"
#include "frontend/car_position.h"
#include "level/progress_store.h"

namespace farm::game {

namespace {

// Shared by both screens. It throws when the object has no AudioSource, so a button handler that
// clicks first does nothing further; className puts the failing component into the message.
void oneShot(Behaviour& b, const std::shared_ptr<AudioClip>& clip) {
  AudioSource* source = b.gameObject().getComponent<AudioSource>();
  if (!source) throw SceneFault(std::string(b.className()) + "'s audio source (its object has no AudioSource)");
  source->playOneShot(clip);
}

}  // namespace

// ---------------------------------------------------------------- GunSelection

std::string GunSelection::refusal(int price, int score) {
  return "You need more than " + std::to_string(price) + "; you have " + std::to_string(score);
}

void GunSelection::start() {
  // The ring in update fills from scaled time, so a scale of 0 left by an earlier scene would keep
  // it empty.
  world().time().setTimeScale(1);
  ProgressStore store(world());
  Totalscore = store.getInt(keys::Score);
  gunPoints = kPrices;
  IscurrentGunLocked = false;
  Currentindex = 0;
  temp = 0;

  // What the shop can show without reading past a list: checked once, here.
  size_t usable = std::min({Guns.size(), Specs.size(), gunPoints.size()});
  // Stops at the first incomplete vehicle instead of skipping it, so the indexes of Guns, Specs
  // and prices stay aligned. With four vehicles of which the third lacks a CarPosition, usable
  // becomes 2 and the fourth is not shown either.
  for (size_t n = 0; n < usable; ++n)
    if (!Guns[n] || !Guns[n]->getComponent<CarPosition>() || !Specs[n]) {
      usable = n;
      break;
    }
  usable_ = static_cast<int>(usable);
  // Also catches lists that are whole but uneven: five Guns and five Specs against four prices
  // give usable 4, which differs from 5.
  if (usable != Guns.size() || Specs.size() != Guns.size()) {
    Log::error("GunSelection on \"" + gameObject().name() + "\": " + std::to_string(Guns.size()) + " Guns, " +
               std::to_string(Specs.size()) + " Specs and " + std::to_string(gunPoints.size()) +
               " prices; the shop shows the first " + std::to_string(usable) +
               " (every vehicle needs a data panel, a price and a CarPosition)");
  }

  CarPrice->text = std::to_string(gunPoints[0]);
  // Has to be read before the first update, which may already paint the price in priceShortColor.
  priceColor_ = CarPrice->color;
  waits_ = 0;
  if (Loading) Loading->setActive(false);
  // Vehicle 0 is marked as owned on each visit, so an owned choice exists from the start. The
  // stored choice goes back to vehicle 0 as well, matching Currentindex.
  store.setInt(keys::Car(0), 1);
  store.setInt(keys::GunPass, 0);
  store.setInt(keys::myCar, 0);
  if (usable_ > 0) store.setString(keys::GunName, Guns[0]->name());
  CashyouHave->text = std::to_string(store.getInt(keys::Score));
}

// Reads the store each time instead of caching, so a purchase shows in the next update without
// further bookkeeping.
bool GunSelection::owned(int n) const { return ProgressStore(world()).getInt(keys::Car(n)) == 1; }

void GunSelection::update() {
  ui::Button* buy = buyButton->getComponent<ui::Button>();
  if (!buy) throw SceneFault("buyButton (no Button on it)");
  const bool have = owned(Currentindex);
  Locked->setActive(!have);
  buy->interactable = !have;
  IscurrentGunLocked = !have;
  CarPrice->color = priceOutOfReach() ? priceShortColor : priceColor_;
  if (waits_ > 0 && LoadingRing) {
    waited_ += world().time().deltaTime();
    // The fill is the elapsed share of the wait: 1.25 s of 2.5 s gives 0.5.
    LoadingRing->setFillAmount(waited_ / kLeaveDelay);
  }
}

bool GunSelection::priceOutOfReach() const {
  if (Currentindex < 0 || Currentindex >= usable_ || owned(Currentindex)) return false;
  // An equal score is not enough: 3000 points against a price of 3000 is out of reach, 3001 is
  // not. CheckLocked uses the same comparison, so colour and refusal agree.
  return Totalscore <= gunPoints[static_cast<size_t>(Currentindex)];
}

// Each press of back or select starts its own routine, hence a count and not a flag. The ring
// starts again from zero and follows the latest press.
void GunSelection::beginWait() {
  ++waits_;
  waited_ = 0;
  if (LoadingRing) LoadingRing->setFillAmount(0);
  if (Loading) Loading->setActive(true);
}

// A wait that ends without leaving (select with a vehicle not owned on show) takes its
// mark away once no other wait runs.
void GunSelection::endWait() {
  // After two select presses the first routine to end lowers the count from 2 to 1 and leaves the
  // mark up; the second brings it to 0 and hides it.
  if (--waits_ > 0) return;
  waits_ = 0;
  if (Loading) Loading->setActive(false);
}

void GunSelection::playClick() { oneShot(*this, buttonClick); }

// Takes no care of missing parts itself: callers pass an index below usable_, and start has
// checked the panel, the vehicle and its CarPosition up to there.
void GunSelection::putAway(int n) {
  const auto k = static_cast<size_t>(n);
  Specs[k]->setActive(false);
  Guns[k]->setActive(false);
  CarPosition* fly = Guns[k]->getComponent<CarPosition>();
  fly->reset();
  fly->setEnabled(false);
}

void GunSelection::bringOut(int n) {
  const auto k = static_cast<size_t>(n);
  CarPrice->text = std::to_string(gunPoints[k]);
  writeChoice(n);
  Guns[k]->setActive(true);
  Guns[k]->getComponent<CarPosition>()->setEnabled(true);
  Specs[k]->setActive(true);
  // BuyButton buys temp, not Currentindex, so temp has to follow the vehicle brought out.
  temp = n;
}

// Only an owned vehicle becomes the one the levels activate.
void GunSelection::writeChoice(int n) {
  if (!owned(n)) return;
  ProgressStore store(world());
  // Name and index are written together so that both keys point at the same vehicle.
  store.setString(keys::GunName, Guns[static_cast<size_t>(n)]->name());
  store.setInt(keys::myCar, n);
}

void GunSelection::RightButtonClicked() {
  playClick();
  // Covers the empty shop too: with usable_ 0 the test reads 0 >= -1 and returns.
  if (Currentindex >= usable_ - 1) return;
  putAway(Currentindex);
  ++Currentindex;
  bringOut(Currentindex);
}

void GunSelection::LeftButtonClick() {
  playClick();
  if (Currentindex < 1 || Currentindex >= usable_) return;
  putAway(Currentindex);
  --Currentindex;
  bringOut(Currentindex);
}

void GunSelection::BuyButton() {
  playClick();
  CheckLocked(temp);
}

void GunSelection::CheckLocked(int current) {
  // The range tests come before the price lookup, so an index outside the table never reads it.
  // Index 0, the vehicle owned from the start, is turned away without a notice, as is one out of
  // range.
  if (current < 1 || current >= usable_ || Totalscore <= gunPoints[static_cast<size_t>(current)]) {
    IscurrentGunLocked = true;
    if (current >= 1 && current < usable_) ui::notice(world(), refusal(gunPoints[static_cast<size_t>(current)], Totalscore));
    return;
  }
  IscurrentGunLocked = false;
  ProgressStore store(world());
  store.setInt(keys::Score, addScore(store.getInt(keys::Score), -gunPoints[static_cast<size_t>(current)]));
  // Ownership has to be stored before writeChoice, which ignores a vehicle that is not owned yet.
  store.setInt(keys::Car(current), 1);
  writeChoice(Currentindex);
  // Read back from the store so that the price colour and the next purchase work with the reduced
  // score.
  Totalscore = store.getInt(keys::Score);
  CashyouHave->text = std::to_string(Totalscore);
}

void GunSelection::SelectButton() {
  playClick();
  playClick();
  // Only warns; the wait starts anyway, and WaitForSelect decides at its end.
  if (!owned(Currentindex)) ui::notice(world(), kBuyFirst);
  beginWait();
  startRoutine(WaitForSelect());
}

Routine GunSelection::WaitForSelect() {
  co_await WaitSeconds{kLeaveDelay};
  // Judges the vehicle on show now, not the one at the press: the player may have browsed or
  // bought during the wait.
  if (!owned(Currentindex)) {
    endWait();
    ui::notice(world(), kBuyFirst);
    co_return;
  }
  writeChoice(Currentindex);
  world().loadScene(world().buildIndex() + 1);
}

void GunSelection::BackButton() {
  playClick();
  beginWait();
  startRoutine(WaitForBack());
}

Routine GunSelection::WaitForBack() {
  co_await WaitSeconds{kLeaveDelay};
  // The scene is left, so the wait is not closed with endWait.
  world().loadScene(world().buildIndex() - 1);
}

// ---------------------------------------------------------------- VehicleSelectionOld

void VehicleSelectionOld::playClick() { oneShot(*this, click); }

void VehicleSelectionOld::browse(int step) {
  playClick();
  const int n = static_cast<int>(Vehicles.size());
  // Also returns for an empty list, where the modulo below would divide by zero.
  if (Counter >= n) return;
  Vehicles[static_cast<size_t>(Counter)]->gameObject().setActive(false);
  // Adding n keeps the result from going negative: with three vehicles, stepping left from 0 gives
  // (0 - 1 + 3) % 3 = 2.
  Counter = (Counter + step + n) % n;
  Vehicles[static_cast<size_t>(Counter)]->gameObject().setActive(true);
}

void VehicleSelectionOld::Leftbutton() { browse(-1); }
void VehicleSelectionOld::Rightbutton() { browse(1); }

// Asks for no ownership and has no delay. With an empty list it stores the counter and moves on,
// skipping only the vehicle it would hide.
void VehicleSelectionOld::SelectButton() {
  playClick();
  ProgressStore(world()).setInt(keys::myCar, Counter);
  if (static_cast<size_t>(Counter) < Vehicles.size()) Vehicles[static_cast<size_t>(Counter)]->gameObject().setActive(false);
  Loading->setActive(true);
  world().loadScene(world().buildIndex() + 1);
}

void VehicleSelectionOld::BackButton() {
  playClick();
  world().loadScene(world().buildIndex() - 1);
}

void registerShopTypes(Registry& r) {
  r.add<GunSelection, Behaviour>("GunSelection")
      .field("CashyouHave", &GunSelection::CashyouHave)
      .field("Locked", &GunSelection::Locked)
      .required()
      .field("buyButton", &GunSelection::buyButton)
      .required()
      .field("Guns", &GunSelection::Guns)
      .field("Specs", &GunSelection::Specs)
      .field("buttonClick", &GunSelection::buttonClick)
      .field("cameraDistance", &GunSelection::cameraDistance)
      .field("cameraOffset", &GunSelection::cameraOffset)
      .field("CarPrice", &GunSelection::CarPrice)
      .field("UpgradeButton", &GunSelection::UpgradeButton)
      .field("UpgradePanal", &GunSelection::UpgradePanal)
      .field("Totalcash", &GunSelection::Totalcash)
      .field("BodyRenders", &GunSelection::BodyRenders)
      .field("Loading", &GunSelection::Loading)
      .field("LoadingRing", &GunSelection::LoadingRing)
      .field("priceShortColor", &GunSelection::priceShortColor)
      .method("RightButtonClicked", &GunSelection::RightButtonClicked)
      .method("LeftButtonClick", &GunSelection::LeftButtonClick)
      .method("BuyButton", &GunSelection::BuyButton)
      .method("CheckLocked", &GunSelection::CheckLocked)
      .method("SelectButton", &GunSelection::SelectButton)
      .method("BackButton", &GunSelection::BackButton);
  // Loading is required here because SelectButton uses it untested; GunSelection tests its own and
  // leaves it optional.
  r.add<VehicleSelectionOld, Behaviour>("VehicleSelectionOld")
      .field("Vehicles", &VehicleSelectionOld::Vehicles)
      .field("Loading", &VehicleSelectionOld::Loading)
      .required()
      .field("Locks", &VehicleSelectionOld::Locks)
      .field("click", &VehicleSelectionOld::click)
      .method("Leftbutton", &VehicleSelectionOld::Leftbutton)
      .method("Rightbutton", &VehicleSelectionOld::Rightbutton)
      .method("SelectButton", &VehicleSelectionOld::SelectButton)
      .method("BackButton", &VehicleSelectionOld::BackButton);
}

}  // namespace farm::game
