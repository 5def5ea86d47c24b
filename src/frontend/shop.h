// The vehicle shop (build index 1: back loads the index below, select the one above).
//   GunSelection         browses `Guns` one at a time without wrapping, buys the one on
//                        show with the stored "Score" (more than its price is needed), and
//                        leaves 2.5 s after select when the vehicle on show is owned.
//   VehicleSelectionOld  the plain variant: wrap-around browsing, select stores "myCar".
// "myCar" and "GunName" name only owned vehicles: browsing past one not bought keeps the
// last owned choice, so a purchase cannot be skipped. `Guns` longer than the price table,
// a data panel list of another length or a vehicle without `CarPosition` is a scene fault
// reported at start; browsing then stays within what is whole.
// Must not touch: progress-store keys other than "Score", "Car" + N, "myCar", "GunName"
// and "Gun Pass".
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace farm {
class AudioClip;
class Registry;
namespace ui {
class Text;
}
}  // namespace farm

namespace farm::game {

class CarPosition;

class GunSelection final : public Behaviour {
 public:
  static constexpr float kLeaveDelay = 2.5f;
  static constexpr std::array<int, 4> kPrices = {0, 3000, 5000, 7000};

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
  // Vehicles the shop can show: Guns, cut to the price table, the data panels and the
  // first vehicle without a CarPosition.
  int usableCount() const { return usable_; }

 private:
  Routine WaitForSelect();
  Routine WaitForBack();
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
