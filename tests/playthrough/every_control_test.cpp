// Every level won by its scripted driver, with each vehicle the shop can have chosen where
// the level drives the choice, while the player's other hand goes through the panel's
// remaining buttons: the camera button's five views, the view button there and back, the
// lights on and off, pause and resume. After each press the picture comes from the driven
// vehicle's cab or from "Main Camera" following that vehicle, and the buttons act on the
// vehicle being driven (the car transporter hands them from car to car). The level is won
// with time to spare and leaves what a win leaves: in the store, on the result dialog, and
// in the level's own objects (won_levels.h). This is the one play of each such win.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cameras/cameras.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "level/night_lamps.h"
#include "playthrough/offscreen_view.h"
#include "playthrough/play_world.h"
#include "playthrough/won_levels.h"
#include "vehicle/camera_views.h"

namespace farm {
namespace {

using drivers::LevelDriver;
using drivers::LevelOutcome;
using test::followed;
using test::partOf;
using test::PlayWorld;
using test::shownCamera;

const std::string kCamera = "Canvas/Controls/Camera", kView = "Canvas/Controls/View", kLight = "Canvas/Controls/LightButton",
                  kResume = "Canvas/PauseDialog/Resume";

// The level's own driver, and a second hand that taps `presses` one by one once the level
// has started, at least `gap` frames apart and each once its button shows (as a player
// waits for it); `afterPress` runs two frames after each tap (its click lands in the frame
// after the tap), with the press's number from 1; `eachFrame` before every frame.
class SecondHand final : public LevelDriver {
 public:
  SecondHand(std::unique_ptr<LevelDriver> driver, std::vector<std::string> presses)
      : driver_(std::move(driver)), presses_(std::move(presses)) {}

  int gap = 45;
  std::function<void(World&, int, const std::string&)> afterPress;
  std::function<void()> eachFrame;

  void step(World& w) override {
    if (eachFrame) eachFrame();
    if (checkIn_ > 0 && --checkIn_ == 0 && afterPress) afterPress(w, static_cast<int>(next_), presses_[next_ - 1]);
    driver_->step(w);
    if (next_ >= presses_.size() || !game::GameController::isstarted || game::GameController::IsGameOver) return;
    if (++since_ < gap) return;
    GameObject* button = w.findByPath(presses_[next_]);
    if (!button || !button->activeInHierarchy()) return;
    std::string error;
    if (!ui::tap(w, presses_[next_], &error))
      refused_ += (refused_.empty() ? "" : "; ") + std::string("press ") + std::to_string(next_ + 1) + " " + error;
    ++next_;
    since_ = 0;
    checkIn_ = 2;
  }
  std::string failure() const override { return driver_->failure(); }
  const std::string& refused() const { return refused_; }
  size_t done() const { return next_; }
  LevelDriver& driver() { return *driver_; }

 private:
  std::unique_ptr<LevelDriver> driver_;
  std::vector<std::string> presses_;
  size_t next_ = 0;
  int since_ = 0, checkIn_ = 0;
  std::string refused_;
};

// The vehicle a transform belongs to: the nearest ancestor with its own views, else the root.
GameObject& vehicleOf(Transform& t) {
  Transform* root = &t;
  for (Transform* p = &t; p; p = p->parent()) {
    if (p->gameObject().getComponent<game::VehicleViews>()) return p->gameObject();
    root = p;
  }
  return root->gameObject();
}

struct Play {
  int level;
  int myCar;  // the shop's choice, where the level lets it choose the vehicle
};

test::WinCheck wonCheck(int level) {
  switch (level) {
    case 0: return test::trailerLevelWon();
    case 1: return test::ploughLevelWon();
    case 2: return test::harvestLevelWon();
    case 3: return test::loadingLevelWon();
    case 4: return test::excavatorLevelWon();
    case 5: return test::forkliftLevelWon();
    case 6: return test::carLevelWon();
    case 7: return test::silageLevelWon();
    case 8: return test::unloadingLevelWon();
    case 9: return test::silageUnloadWon();
    default: return {};  // a level of its own, known to no check
  }
}

class EveryControl : public testing::TestWithParam<Play> {};

TEST_P(EveryControl, TheLevelIsWonWhileThePanelsButtonsActOnTheDrivenVehicle) {
  const int level = GetParam().level;
  PlayWorld p(GetParam().myCar);
  ASSERT_TRUE(p.world.loadSceneNow(level + 3));
  // The level's own pause button: the panel's, or one of its own where the panel hides.
  auto* controller = p.at("Main Camera").getComponent<game::GameController>();
  ASSERT_TRUE(controller && controller->PauseButton);
  const std::string pause = controller->PauseButton->path();
  // Levels 8 and 9 never show the panel: the cow is walked off with the joystick and the
  // silage unloads by itself, so pausing is all there is to press.
  const bool panel = level != 8 && level != 9;
  std::vector<std::string> presses = {pause, kResume};
  if (panel) presses.insert(presses.begin(), {kCamera, kCamera, kCamera, kCamera, kCamera, kView, kView, kLight, kLight});
  test::View screen;
  SecondHand hand(drivers::driverFor(level), presses);
  const test::WinCheck won = wonCheck(level);
  if (won.eachFrame) hand.eachFrame = [&] { won.eachFrame(p); };
  int checked = 0;
  hand.afterPress = [&](World& w, int n, const std::string& button) {
    ++checked;
    SCOPED_TRACE("press " + std::to_string(n) + " " + button);
    Camera* shown = shownCamera(w);
    ASSERT_NE(shown, nullptr) << "no camera on: a black view";
    if (screen.available()) {
      EXPECT_GT(screen.spread(w, "level" + std::to_string(level) + "_press" + std::to_string(n)), 40) << "a uniform picture";
    }
    const int pauseAt = static_cast<int>(presses.size()) - 1;
    EXPECT_EQ(game::GameController::IsGamePaused, n == pauseAt);
    if (n >= pauseAt) return;
    GameObject& main = p.at("Main Camera");
    Transform* target = followed(main);
    ASSERT_NE(target, nullptr) << "the follow camera follows nothing";
    GameObject& driven = vehicleOf(*target);
    // The excavator works where it stands and carries no "Player" tag; its dumper does.
    if (level != 4) {
      EXPECT_TRUE(driven.compareTag("Player")) << "the follow camera follows " << driven.path() << ", no vehicle of the player's";
    }
    auto& script = *p.at(kCamera).getComponent<game::CameraScript>();
    auto& control = *p.at(kView).getComponent<game::CameraControl>();
    ASSERT_TRUE(script.pivot && control.innerCam);
    EXPECT_TRUE(partOf(*script.pivot, driven))
        << "the camera button turns " << script.pivot->gameObject().path() << " while " << driven.path() << " is followed";
    EXPECT_TRUE(partOf(control.innerCam->transform(), driven))
        << "the view button shows " << control.innerCam->gameObject().path() << " while " << driven.path() << " is followed";
    // Camera presses 1-3 turn the pivot the follow camera rides on, 4 is the cab view, 5
    // comes back; the view button goes into the cab and out again.
    if (n == 4 || n == 6) {
      EXPECT_EQ(shown, control.innerCam.get()) << "shown: " << shown->gameObject().path();
    } else {
      EXPECT_EQ(&shown->gameObject(), &main) << "shown: " << shown->gameObject().path();
      EXPECT_LT(glm::distance(main.transform().position(), target->position()), 30);
    }
    if (n <= 3) {
      EXPECT_TRUE(partOf(*target, script.pivot->gameObject()))
          << "the follow camera follows " << target->gameObject().path() << ", not the pivot the button turns";
      EXPECT_NEAR(script.pivot->localEulerAngles().y, 90.0f * static_cast<float>(n), 0.01f);
    }
    if (n == 8 || n == 9) {
      const bool lit = n == 8;
      EXPECT_EQ(p.at("Lights").activeSelf(), !lit);
      const std::vector<Light*> lamps = driven.getComponentsInChildren<Light>();
      EXPECT_FALSE(lamps.empty()) << driven.path() << " has no lights";
      for (Light* l : lamps) EXPECT_EQ(l->enabled(), lit) << l->gameObject().path();
      // The night lamps (the traffic's headlights) follow the sun.
      for (Behaviour* b : w.behaviours()) {
        if (auto* night = dynamic_cast<game::NightLamps*>(b)) {
          for (const auto& lamp : night->lamps) EXPECT_EQ(lamp->enabled(), lit) << lamp->gameObject().path();
        }
      }
    }
  };
  const LevelOutcome r = drivers::runLevel(p.world, &hand);
  ASSERT_TRUE(r.completed()) << drivers::describe(r);
  // The first vehicle is the expert's yardstick: forty percent of the limit to spare.
  const double limit = game::GameController::TimerPerlevel[static_cast<size_t>(level)];
  EXPECT_LE(r.seconds, (GetParam().myCar == 0 ? 0.6 : 0.75) * limit);
  // What the success leaves in a fresh store, and the dialog showing the stored time.
  EXPECT_EQ(p.store->getInt("Score", 0), 1000);
  EXPECT_EQ(p.store->getInt("levels", 0), level + 2);
  const int seconds = p.store->getInt("Seconds", -1);
  EXPECT_EQ(p.at("Canvas/ResultDialog/Time").getComponent<ui::Text>()->text, std::to_string(seconds) + " Sec");
  EXPECT_NEAR(seconds, r.seconds, 1.0);
  EXPECT_EQ(p.plays("Sounds/win"), 1);
  EXPECT_EQ(p.plays("Sounds/crash"), 0);
  if (won.atEnd) won.atEnd(p, r, hand.driver());
  EXPECT_EQ(hand.refused(), "") << "presses the game refused";
  EXPECT_EQ(hand.done(), presses.size());
  EXPECT_EQ(checked, static_cast<int>(presses.size()));
  if (panel) {
    // After every hand-over (the dumper, the last car) the buttons act on the vehicle followed.
    Transform* last = followed(p.at("Main Camera"));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(partOf(*p.at(kCamera).getComponent<game::CameraScript>()->pivot, vehicleOf(*last)));
    EXPECT_TRUE(partOf(p.at(kView).getComponent<game::CameraControl>()->innerCam->transform(), vehicleOf(*last)));
  }
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

// Every level with the first vehicle; the levels that drive the shop's choice (0, 1, 2 and
// 5) with each of the six.
std::vector<Play> plays() {
  std::vector<Play> out;
  for (int level = 0; level < 10; ++level) {
    const bool chosen = level == 0 || level == 1 || level == 2 || level == 5;
    for (int car = 0; car < (chosen ? 6 : 1); ++car) out.push_back({level, car});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryControl, testing::ValuesIn(plays()), [](const testing::TestParamInfo<Play>& i) {
  return "Level" + std::to_string(i.param.level) + "Car" + std::to_string(i.param.myCar);
});

}  // namespace
}  // namespace farm
