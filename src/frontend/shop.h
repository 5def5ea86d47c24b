// The vehicle shop (build index 1: back loads the index below, select the one above).
//   GunSelection         browses `Guns` one at a time without wrapping, buys the one on
//                        show with the stored "Score" (more than its price is needed), and
//                        leaves 2.5 s after select when the vehicle on show is owned.
//   VehicleSelectionOld  the plain variant: wrap-around browsing, select stores "myCar".
// "myCar" and "GunName" name only owned vehicles: browsing past one not bought keeps the
// last owned choice, so a purchase cannot be skipped. `Guns` longer than the price table,
// a data panel list of another length or a vehicle without `CarPosition` is a scene fault
// reported at start; browsing then stays within what is whole.
// While the score does not exceed the price of the vehicle on show (and it is not owned)
// the price reads in `priceShortColor`; during the 2.5 s waits after back and select the
// optional `Loading` mark shows, its ring (`LoadingRing`, a filled image) filling with the
// wait. A refused purchase, and select with a vehicle not owned on show, say why on the
// notice line.
// Must not touch: progress-store keys other than "Score", "Car" + N, "myCar", "GunName"
// and "Gun Pass".
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace farm {
class AudioClip;
class Registry;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace farm

namespace farm::game {

class CarPosition;

class GunSelection final : public Behaviour {
 public:
  static constexpr float kLeaveDelay = 2.5f;
  static constexpr std::array<int, 4> kPrices = {0, 3000, 5000, 7000};
  static constexpr const char* kBuyFirst = "Buy this tractor first";
  // What a purchase refused for want of score says: more than the price is needed.
  static std::string refusal(int price, int score);

  Ref<ui::Text> CashyouHave;
  Ref<GameObject> Locked;
  Ref<GameObject> buyButton;
  std::vector<Ref<GameObject>> Guns;
  std::vector<Ref<GameObject>> Specs;
  std::shared_ptr<AudioClip> buttonClick;
  float cameraDistance = 15;
  Vec3 cameraOffset{0, 1, 0};
  Ref<ui::Text> CarPrice;
  Ref<GameObject> UpgradeButton, UpgradePanal, BodyRenders;
  Ref<ui::Text> Totalcash;
  Ref<GameObject> Loading;
  Ref<ui::Image> LoadingRing;
  Color priceShortColor{0.95f, 0.25f, 0.2f, 1};

  void start() override;
  void update() override;
  void RightButtonClicked();
  void LeftButtonClick();
  void BuyButton();
  void CheckLocked(int current);
  void SelectButton();
  void BackButton();

  int currentIndex() const { return Currentindex; }
  bool currentLocked() const { return IscurrentGunLocked; }
  // A purchase of the vehicle on show would be refused for want of score.
  bool priceOutOfReach() const;
  // Vehicles the shop can show: Guns, cut to the price table, the data panels and the
  // first vehicle without a CarPosition.
  int usableCount() const { return usable_; }

 private:
  Routine WaitForSelect();
  Routine WaitForBack();
  void beginWait();
  void endWait();
  void playClick();
  bool owned(int n) const;
  void putAway(int n);
  void bringOut(int n);
  void writeChoice(int n);
  int Currentindex = 0;
  bool IscurrentGunLocked = false;
  int Totalscore = 0;
  std::array<int, 4> gunPoints{};
  int temp = 0;
  int usable_ = 0;
  Color priceColor_{1, 1, 1, 1};  // the scene's own, when the price is within reach
  int waits_ = 0;                 // back and select waits still running
  float waited_ = 0;              // seconds into the latest of them
};

class VehicleSelectionOld final : public Behaviour {
 public:
  std::vector<Ref<Transform>> Vehicles;
  Ref<GameObject> Loading;
  std::vector<Ref<GameObject>> Locks;
  std::shared_ptr<AudioClip> click;

  void Leftbutton();
  void Rightbutton();
  void SelectButton();
  void BackButton();

  int counter() const { return Counter; }

 private:
  void playClick();
  void browse(int step);
  int Counter = 0;
};

void registerShopTypes(Registry& r);

}  // namespace farm::game
