// The shop on a fixture (four vehicles, their data panels, lock, buy button and texts at
// build index 1) and the fly-in of the vehicle on show.
#include <gtest/gtest.h>

#include "engine/ui/elements.h"
#include "engine/ui/notice.h"
#include "frontend/car_position.h"
#include "frontend/fixture.h"
#include "frontend/shop.h"

namespace farm {
namespace {

using game::CarPosition;
using game::GunSelection;
using game::VehicleSelectionOld;
namespace keys = game::keys;

struct ShopScreen : test::FrontEndWorld {
  GunSelection* shop = nullptr;
  std::vector<GameObject*> guns, specs;
  GameObject *locked = nullptr, *buy = nullptr, *loading = nullptr;

  // `vehicles` models, `panels` data panels; `flyIn` false leaves the CarPosition off the last.
  explicit ShopScreen(int vehicles = 4, int panels = -1, bool flyIn = true) {
    if (panels < 0) panels = vehicles;
    builders[1] = [=, this](World& w) {
      guns.clear();
      specs.clear();
      GameObject& root = w.createObject("Shop");
      root.addComponent<AudioSource>();
      auto& s = root.addComponent<GunSelection>();
      s.buttonClick = w.resources().load<AudioClip>("Sounds/ButtonClick");
      for (int k = 0; k < vehicles; ++k) {
        GameObject& g = w.createObject("Tractor " + std::to_string(k));
        g.transform().setPosition({36, -45, 900});
        g.transform().setEulerAngles({12, 190, 2});
        if (flyIn || k + 1 < vehicles) g.addComponent<CarPosition>().setEnabled(k == 0);
        g.setActive(k == 0);
        s.Guns.push_back(&g);
        guns.push_back(&g);
      }
      for (int k = 0; k < panels; ++k) {
        GameObject& p = w.createObject("Spec " + std::to_string(k));
        p.setActive(k == 0);
        s.Specs.push_back(&p);
        specs.push_back(&p);
      }
      locked = &w.createObject("Locked");
      locked->setActive(false);
      s.Locked = locked;
      buy = &w.createObject("Buy");
      buy->addComponent<ui::Button>();
      s.buyButton = buy;
      s.CashyouHave = &w.createObject("Cash").addComponent<ui::Text>();
      s.CarPrice = &w.createObject("Price").addComponent<ui::Text>();
      loading = &w.createObject("Loading");
      loading->setActive(false);
      s.Loading = loading;
      s.LoadingRing = &w.createObject("Ring", &loading->transform()).addComponent<ui::Image>();
      shop = &s;
    };
  }
  std::string cash() const { return shop->CashyouHave->text; }
  std::string price() const { return shop->CarPrice->text; }
  int shown() const {
    int shown = -1, n = 0;
    for (size_t k = 0; k < guns.size(); ++k)
      if (guns[k]->activeSelf()) shown = static_cast<int>(k), ++n;
    return n == 1 ? shown : -2;
  }
  void browseTo(int k) {
    while (shop->currentIndex() < k) shop->RightButtonClicked();
    frames(1);
  }
};

// The comparison is strict: vehicle 1 costs 3000, so a score of 3000 buys nothing and 3001 leaves
// 1. In the third case vehicle 3 takes 7000 of 8000, and the remaining 1000 is too little for
// vehicle 2.
TEST(Shop, PurchasesNeedMoreScoreThanThePrice) {
  struct Step {
    int vehicle;
    bool bought;
    int scoreAfter;
  };
  struct Case {
    int score;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {3000, {{1, false, 3000}}},
      {3001, {{1, true, 1}}},
      {8000, {{3, true, 1000}, {2, false, 1000}}},
      {99999, {{0, false, 99999}}},  // vehicle 0 is owned and never sold
  };
  for (const Case& c : cases) {
    // A new world for each case, so that neither ownership nor score carries over; the steps
    // inside a case do share both.
    ShopScreen f;
    f.store().setInt(keys::Score, c.score);
    f.open(1);
    for (const Step& s : c.steps) {
      while (f.shop->currentIndex() > s.vehicle) f.shop->LeftButtonClick();
      f.browseTo(s.vehicle);
      f.shop->BuyButton();
      f.frames(1);
      const std::string what = "score " + std::to_string(c.score) + ", vehicle " + std::to_string(s.vehicle);
      // `bought || vehicle == 0` stands for owned after the step. The stored flag, the lock
      // picture and the buy button are all held against that same condition, so they cannot drift
      // apart unnoticed.
      EXPECT_EQ(f.store().getInt(keys::Car(s.vehicle)) == 1, s.bought || s.vehicle == 0) << what;
      EXPECT_EQ(f.store().getInt(keys::Score), s.scoreAfter) << what;
      EXPECT_EQ(f.cash(), std::to_string(s.scoreAfter)) << what << ": the cash shown is the stored score";
      EXPECT_EQ(f.locked->activeSelf(), !(s.bought || s.vehicle == 0)) << what;
      EXPECT_EQ(f.buy->getComponent<ui::Button>()->interactable, !(s.bought || s.vehicle == 0)) << what;
    }
  }
}

// The choice stored beforehand, 2, is replaced by 0 on opening, so the shop does not resume at the
// last vehicle chosen.
TEST(Shop, StartsAtVehicleZeroAndBrowsesWithoutWrapping) {
  ShopScreen f;
  f.store().setInt(keys::myCar, 2);
  f.open(1);
  // The default of -1 tells a stored 0 from a key that was never written; with the usual default
  // both would read 0.
  EXPECT_EQ(f.store().getInt(keys::myCar, -1), 0);
  EXPECT_EQ(f.store().getInt(keys::Car(0)), 1);
  EXPECT_EQ(f.store().getInt(keys::GunPass, -1), 0);
  EXPECT_EQ(f.store().getString(keys::GunName), "Tractor 0");
  EXPECT_EQ(f.price(), "0");
  f.shop->LeftButtonClick();
  EXPECT_EQ(f.shown(), 0);
  f.browseTo(3);
  EXPECT_EQ(f.price(), "7000");
  // A click beyond the last vehicle must change neither the index nor the model on show.
  f.shop->RightButtonClicked();
  EXPECT_EQ(f.shop->currentIndex(), 3);
  EXPECT_EQ(f.shown(), 3);
  EXPECT_TRUE(f.specs[3]->activeSelf());
  EXPECT_FALSE(f.specs[0]->activeSelf());
}

// Vehicle 2 is owned before the scene opens. The path 0, 1, 2, 3 gives a stored choice of 0, 0, 2,
// 2: an unowned vehicle can be looked at but leaves the record alone.
TEST(Shop, BrowsingRecordsOnlyOwnedVehicles) {
  ShopScreen f;
  f.store().setInt(keys::Car(2), 1);
  f.open(1);
  f.browseTo(1);  // not owned
  EXPECT_EQ(f.store().getInt(keys::myCar), 0);
  EXPECT_EQ(f.store().getString(keys::GunName), "Tractor 0");
  f.browseTo(2);  // owned
  EXPECT_EQ(f.store().getInt(keys::myCar), 2);
  f.browseTo(3);
  f.shop->BackButton();
  // The extra 0.05 s carries the run past the end of the wait, so the scene change has taken place
  // when the build index is read.
  f.runFor(GunSelection::kLeaveDelay + 0.05);
  EXPECT_EQ(f.world.buildIndex(), 0);
  EXPECT_EQ(f.store().getInt(keys::myCar), 2) << "back from an unbought vehicle keeps the last owned one";
}

TEST(Shop, SelectLeavesAfterTheDelayOnlyWithAnOwnedVehicleOnShow) {
  {
    ShopScreen f;
    f.open(1);
    f.browseTo(1);
    f.shop->SelectButton();
    f.runFor(GunSelection::kLeaveDelay + 0.5);
    EXPECT_EQ(f.world.buildIndex(), 1) << "an unowned vehicle keeps the player in the shop";
  }
  {
    ShopScreen f;
    f.store().setInt(keys::Car(1), 1);
    f.open(1);
    f.browseTo(1);
    f.shop->SelectButton();
    // The two runs bracket the delay: 0.05 s before its end the shop is still open, and 0.1 s
    // later, 0.05 s past the end, scene 2 is.
    f.runFor(GunSelection::kLeaveDelay - 0.05);
    EXPECT_EQ(f.world.buildIndex(), 1);
    f.runFor(0.1);
    EXPECT_EQ(f.world.buildIndex(), 2);
    EXPECT_EQ(f.store().getInt(keys::myCar), 1);
  }
  {
    // The test is made when the wait ends, on the vehicle then on show.
    ShopScreen f;
    f.open(1);
    // Vehicle 0 is owned when Select is clicked and vehicle 1 is not when the wait ends, so a
    // check made at the click would leave the shop and fail here.
    f.shop->SelectButton();
    f.browseTo(1);
    f.runFor(GunSelection::kLeaveDelay + 0.1);
    EXPECT_EQ(f.world.buildIndex(), 1);
  }
}

// The usable part ends at the first vehicle lacking a price, a panel or a CarPosition. Six
// vehicles with six panels are cut to the four prices, four vehicles with two panels to 2, and
// three vehicles whose last has no CarPosition to 2.
TEST(Shop, ListsLongerThanThePricesOrPanelsAreCutAtStart) {
  struct Case {
    int vehicles, panels;
    bool flyIn;
    int usable;
  };
  for (const Case& c : {Case{6, 6, true, 4}, Case{4, 2, true, 2}, Case{3, 3, false, 2}}) {
    ShopScreen f(c.vehicles, c.panels, c.flyIn);
    // Enough for any price in the shop, so a missing sale at the end comes from the index limit
    // and not from lack of score.
    f.store().setInt(keys::Score, 100000);
    f.open(1);
    EXPECT_EQ(f.shop->usableCount(), c.usable);
    EXPECT_TRUE(f.log.hasMessage("GunSelection")) << "the fault is reported";
    // Six clicks are more than any of the cases needs to reach its end, so the last ones push
    // against the limit.
    for (int k = 0; k < 6; ++k) f.shop->RightButtonClicked();
    f.frames(1);
    EXPECT_EQ(f.shown(), c.usable - 1) << "a vehicle stays on show";
    // `usable` is the first index outside the usable part; it is passed directly because the
    // browse buttons cannot reach it.
    f.shop->CheckLocked(c.usable);
    EXPECT_NE(f.store().getInt(keys::Car(c.usable)), 1) << "nothing past the whole part is sold";
  }
}

// Each frame turns the heading by 1.5 and brings z nearer by 15. From 190 the turn reaches 220
// after 20 frames (20 * 1.5 = 30), and from 900 the approach reaches 450 after 30 (30 * 15 = 450).
// The assertions count frames, so an extra frame anywhere shifts all the later values.
TEST(CarPosition, FliesInByFrameStepsAndAgainAfterReset) {
  ShopScreen f;
  f.open(1);  // the first frame has taken the first step
  CarPosition& fly = *f.guns[0]->getComponent<CarPosition>();
  Transform& t = f.guns[0]->transform();
  EXPECT_FLOAT_EQ(fly.heading(), 191.5f);
  EXPECT_FLOAT_EQ(t.localPosition().z, 885);
  f.frames(19);  // 20 frames: the turn is done
  EXPECT_FLOAT_EQ(fly.heading(), 220);
  f.frames(10);  // 30 frames: at z = 450 exactly, and it stays there
  EXPECT_FLOAT_EQ(t.localPosition().z, 450);
  // Five more frames would bring z to 375 if the motion did not stop at its target.
  f.frames(5);
  EXPECT_FLOAT_EQ(t.localPosition().z, 450);
  EXPECT_FLOAT_EQ(t.localPosition().y, -45);
  EXPECT_FLOAT_EQ(fly.heading(), 220);
  const Vec3 e = t.localEulerAngles();
  EXPECT_NEAR(e.x, 15, 1e-3);
  EXPECT_NEAR(e.z, 3, 1e-3);

  // Put away and shown again: from the reset pose, the same approach.
  f.store().setInt(keys::Car(1), 1);
  // No frame runs before the pose is read, so the click itself must put the hidden vehicle back at
  // its start and disable the fly-in.
  f.shop->RightButtonClicked();
  EXPECT_FLOAT_EQ(t.position().z, 900);
  EXPECT_NEAR(t.eulerAngles().x, 12, 1e-3);
  EXPECT_FALSE(fly.enabled());
  f.shop->LeftButtonClick();
  EXPECT_TRUE(fly.enabled());
  // One frame gives 885 and 191.5 again, the same first step as after opening; without the reset
  // it would go on from 450 and 220.
  f.frames(1);
  EXPECT_FLOAT_EQ(t.localPosition().z, 885);
  EXPECT_FLOAT_EQ(fly.heading(), 191.5f);
}

// Unlike GunSelection, this class goes round at both ends: with three vehicles, left from 0 gives
// 2 and right from 2 gives 0.
TEST(Shop, OldVariantWrapsAndStoresTheChoice) {
  test::FrontEndWorld f;
  VehicleSelectionOld* shop = nullptr;
  std::vector<GameObject*> cars;
  // The builder writes to locals of the test by reference, so the scene may only be built while
  // they are in scope. It does not clear `cars`, as scene 1 is opened just once.
  f.builders[1] = [&](World& w) {
    GameObject& root = w.createObject("Shop");
    root.addComponent<AudioSource>();
    shop = &root.addComponent<VehicleSelectionOld>();
    shop->Loading = &w.createObject("Loading");
    shop->Loading->setActive(false);
    for (int k = 0; k < 3; ++k) {
      GameObject& g = w.createObject("Car " + std::to_string(k));
      g.setActive(k == 0);
      shop->Vehicles.push_back(&g.transform());
      cars.push_back(&g);
    }
  };
  f.open(1);
  shop->Leftbutton();
  EXPECT_EQ(shop->counter(), 2);
  EXPECT_TRUE(cars[2]->activeSelf());
  shop->Rightbutton();
  EXPECT_EQ(shop->counter(), 0);
  shop->Rightbutton();
  shop->SelectButton();
  EXPECT_EQ(f.store().getInt(keys::myCar), 1);
  // Read before the next frame, because that frame replaces the scene and the Loading object
  // belongs to the old one. There is no leave delay here: one frame is enough to arrive in scene
  // 2.
  EXPECT_TRUE(shop->Loading->activeSelf());
  f.frames(1);
  EXPECT_EQ(f.world.buildIndex(), 2);
}

// A refused press says why on the notice line: the purchase with the score and the price
// ("more than" the price is needed), select with a vehicle not owned on show.
TEST(Shop, RefusedPressesSayWhy) {
  ShopScreen f;
  f.store().setInt(keys::Score, 1200);
  f.open(1);
  const ui::Notices& line = ui::Notices::of(f.world);
  f.browseTo(1);
  f.shop->BuyButton();
  EXPECT_EQ(line.text(), "You need more than 3000; you have 1200");
  f.shop->SelectButton();
  EXPECT_EQ(line.text(), GunSelection::kBuyFirst);
  f.runFor(GunSelection::kLeaveDelay + 0.1);
  EXPECT_EQ(f.world.buildIndex(), 1);
  EXPECT_EQ(line.text(), GunSelection::kBuyFirst) << "the wait ended without leaving: it says so again";
  // Equal to the price is still short.
  ShopScreen g;
  g.store().setInt(keys::Score, 3000);
  g.open(1);
  g.browseTo(1);
  g.shop->BuyButton();
  EXPECT_EQ(ui::Notices::of(g.world).text(), "You need more than 3000; you have 3000");
  EXPECT_EQ(g.store().getInt(keys::Car(1)), 0);
}

// The price reads red exactly while a purchase of the vehicle on show would be refused
// for want of score (more than the price is needed); an owned one never does.
TEST(Shop, ThePriceReadsRedWhileTheScoreDoesNotExceedIt) {
  struct Case {
    int score, vehicle;
    bool owned, red;
  };
  const Case cases[] = {
      {1200, 1, false, true}, {3000, 1, false, true}, {3001, 1, false, false},
      {0, 0, true, false},    {1200, 2, true, false}, {8000, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + " for vehicle " + std::to_string(c.vehicle));
    ShopScreen f;
    f.store().setInt(keys::Score, c.score);
    if (c.owned) f.store().setInt(keys::Car(c.vehicle), 1);
    f.open(1);
    const Color normal = f.shop->CarPrice->color;
    f.browseTo(c.vehicle);
    EXPECT_EQ(f.shop->CarPrice->color == f.shop->priceShortColor, c.red);
    if (!c.red) {
      EXPECT_EQ(f.shop->CarPrice->color, normal);
    }
  }
  // A purchase that leaves too little for the next one turns that one red.
  ShopScreen f;
  f.store().setInt(keys::Score, 8000);
  f.open(1);
  f.browseTo(3);
  f.shop->BuyButton();
  f.shop->LeftButtonClick();
  f.frames(1);
  EXPECT_EQ(f.shop->CarPrice->color, f.shop->priceShortColor);
}

// Back and select wait 2.5 s: the loading mark shows for the whole wait, its ring filling,
// and goes when a select ends without leaving (only once no other wait runs).
TEST(Shop, TheWaitsAfterBackAndSelectShowTheLoadingMark) {
  {
    ShopScreen f;
    f.open(1);
    f.frames(1);
    EXPECT_FALSE(f.loading->activeSelf());
    f.shop->BackButton();
    f.runFor(GunSelection::kLeaveDelay / 2);
    EXPECT_TRUE(f.loading->activeSelf());
    EXPECT_NEAR(f.shop->LoadingRing->fillAmount(), 0.5f, 0.05f);
  }
  {
    ShopScreen f;
    f.open(1);
    f.browseTo(1);  // not owned: select stays
    f.shop->SelectButton();
    f.runFor(1.0);
    f.shop->SelectButton();
    f.runFor(GunSelection::kLeaveDelay - 1.0 + 0.1);
    EXPECT_TRUE(f.loading->activeSelf()) << "the second wait still runs";
    f.runFor(1.0);
    EXPECT_FALSE(f.loading->activeSelf());
    EXPECT_EQ(f.world.buildIndex(), 1);
  }
}

}  // namespace
}  // namespace farm
