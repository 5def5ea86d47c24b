// Vehicle activation by the stored choice, and the camera views' buttons.
#include <gtest/gtest.h>

#include <optional>

#include "engine/cameras/cameras.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/render.h"
#include "level/game_controller.h"
#include "support/fixtures.h"
#include "support/level_flags.h"
#include "vehicle/activation.h"
#include "vehicle/camera_views.h"

namespace farm {
namespace {

using game::ActiveCarSeleced;
using game::CameraControl;
using game::CameraScript;
using game::GameController;

// Six inactive vehicles, four inactive trailers, pivots for 4 and 5, and a main camera with
// both follow cameras (the scene's choice: `smoothOn` says which one is switched on).
struct Garage {
  World world;
  // `pivots` is packed: without `views` it holds only those of vehicles 4 and 5, at 0 and 1; with
  // `views` the index is the vehicle's number.
  std::vector<GameObject*> vehicles, trailers, pivots;
  GameObject* selector = nullptr;
  VehicleCameraController* vcc = nullptr;
  SmoothFollowCamera* smooth = nullptr;
  // Where both cameras look at first. A camera still aimed here was not touched by the activation.
  GameObject* editorTarget = nullptr;
  CameraScript* script = nullptr;
  CameraControl* control = nullptr;

  // `views`: each vehicle carries a pivot and a cab camera, and the scene has the camera
  // and view buttons, wired to nothing of any vehicle.
  Garage(std::optional<int> myCar, bool smoothOn, bool views = false) {
    test::registerAllTypes();
    PrefStore& store = world.add(PrefStore::openInMemory());
    // An empty choice leaves the key out of the store, which is a different case from a stored 0.
    if (myCar) store.setInt("myCar", *myCar);
    editorTarget = &world.createObject("Editor Target");
    GameObject& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    vcc = &cam.addComponent<VehicleCameraController>();
    smooth = &cam.addComponent<SmoothFollowCamera>();
    vcc->target = &editorTarget->transform();
    // The two cameras get different numbers, and neither pair matches a setting that a row
    // applies, so kept and changed settings can be told apart.
    vcc->followDistance = 21;
    vcc->followHeight = 4;
    smooth->setTarget(&editorTarget->transform());
    smooth->distance = 17;
    smooth->height = 3;
    // Exactly one of the two follow cameras is on; the rows without settings of their own are
    // expected to aim that one.
    vcc->setEnabled(!smoothOn);
    smooth->setEnabled(smoothOn);
    selector = &world.createObject("Selector");
    auto& sel = selector->addComponent<ActiveCarSeleced>();
    for (int i = 0; i < 6; ++i) {
      GameObject& v = world.createObject("Vehicle " + std::to_string(i));
      // Everything starts switched off, so an active vehicle or trailer can only come from the
      // selector.
      v.setActive(false);
      vehicles.push_back(&v);
      sel.vehicles.emplace_back(&v);
      if (i < 4) {
        GameObject& t = world.createObject("Trailer " + std::to_string(i));
        t.setActive(false);
        trailers.push_back(&t);
        sel.trailers.emplace_back(&t);
      } else {
        // Vehicles 4 and 5 pull no trailer. The empty entry keeps the list in step with the
        // vehicle numbers.
        sel.trailers.emplace_back();
      }
      if (i >= 4 || views) {
        GameObject& p = world.createObject("Pivot " + std::to_string(i), &v.transform());
        pivots.push_back(&p);
        if (i >= 4) {
          // Entries 0 to 3 stay empty, so the list can be indexed by vehicle number. The second
          // pass, for vehicle 5, finds the size already right.
          sel.vehiclePivots.resize(6);
          sel.vehiclePivots[static_cast<size_t>(i)] = &p;
        }
        if (views) {
          auto& cab = world.createObject("Cab " + std::to_string(i), &v.transform()).addComponent<Camera>();
          // Off at the start, so the main camera is the only one showing.
          cab.setEnabled(false);
          auto& vv = v.addComponent<game::VehicleViews>();
          vv.pivot = &p.transform();
          vv.insideCam = &cab;
        }
      }
    }
    if (views) {
      script = &world.createObject("Camera Button").addComponent<CameraScript>();
      // Slot 0 is left empty for the chosen vehicle's cab camera; slot 1 is the outside camera and
      // has to survive the activation.
      script->totalcameras = {Ref<Camera>(), cam.getComponent<Camera>()};
      control = &world.createObject("View Button").addComponent<CameraControl>();
      control->mainCam = cam.getComponent<Camera>();
    }
    // The selector reads the stored choice during this frame, after its lists are filled, so a
    // test can check the outcome as soon as the constructor returns.
    world.runFrame(test::kFrame);
  }
};

TEST(VehicleActivation, RowsByStoredChoice) {
  struct Case {
    const char* name;
    std::optional<int> myCar;
    bool smoothOn;
    int vehicle;  // -1: none
    int trailer;
    const char* camera;  // "vcc" or "smooth": the one whose settings are checked
    const char* target;  // object name
    float distance, height;
  };
  // A stored 3 with the vehicle camera on, for example, turns on vehicle 3 and trailer 3 and
  // changes that camera from 21 behind and 4 above to 13 and 7. A stored 1 changes only the target
  // and leaves 21 and 4.
  const Case cases[] = {
      {"absent key: vehicle 0, scene's camera settings kept", std::nullopt, false, 0, 0, "vcc", "Vehicle 0", 21, 4},
      {"0 with the smooth follow on", 0, true, 0, 0, "smooth", "Vehicle 0", 17, 3},
      {"1", 1, false, 1, 1, "vcc", "Vehicle 1", 21, 4},
      {"2", 2, true, 2, 2, "smooth", "Vehicle 2", 17, 3},
      {"3: vehicle camera 13 behind, 7 above", 3, false, 3, 3, "vcc", "Vehicle 3", 13, 7},
      {"4: smooth follow on its pivot", 4, true, 4, -1, "smooth", "Pivot 4", 11, 6},
      {"5: smooth follow on its pivot", 5, true, 5, -1, "smooth", "Pivot 5", 9.5f, 5},
      // No shop writes these: the free vehicle is driven, so the level stays playable.
      {"6: vehicle 0", 6, true, 0, 0, "smooth", "Vehicle 0", 17, 3},
      {"99: vehicle 0", 99, false, 0, 0, "vcc", "Vehicle 0", 21, 4},
      {"-1: vehicle 0", -1, true, 0, 0, "smooth", "Vehicle 0", 17, 3},
  };
  for (const Case& c : cases) {
    // Has to exist before the Garage, because the warning is logged while the Garage is being
    // built.
    Log::Capture log;
    Garage g(c.myCar, c.smoothOn);
    // An absent key is not unknown: it picks vehicle 0 without a warning.
    const bool unknown = c.myCar && (*c.myCar < 0 || *c.myCar > 5);
    // Compared with a bool, so the warning must appear for 6, 99 and -1 and must be missing in the
    // other rows.
    EXPECT_EQ(log.hasMessage("warning: progress store key \"myCar\" holds " + std::to_string(c.myCar.value_or(0)) +
                             ", which is no vehicle; driving vehicle 0"),
              unknown)
        << c.name;
    // Checks all six, so a second vehicle left on fails as well as the right one left off.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(g.vehicles[static_cast<size_t>(i)]->activeSelf(), i == c.vehicle) << c.name << " vehicle " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(g.trailers[static_cast<size_t>(i)]->activeSelf(), i == c.trailer) << c.name << " trailer " << i;
    const bool vcc = std::string_view(c.camera) == "vcc";
    Transform* target = vcc ? g.vcc->target.get() : g.smooth->target.get();
    ASSERT_NE(target, nullptr) << c.name;
    EXPECT_EQ(target->gameObject().name(), c.target) << c.name;
    EXPECT_FLOAT_EQ(vcc ? g.vcc->followDistance : g.smooth->distance, c.distance) << c.name;
    EXPECT_FLOAT_EQ(vcc ? g.vcc->followHeight : g.smooth->height, c.height) << c.name;
    // The camera the row does not use keeps the scene's target (rows 0 to 2: the one switched off).
    if (c.vehicle >= 0 && c.vehicle <= 2) {
      // A fallback to vehicle 0 is included here, since the condition looks at the vehicle driven
      // and not at the stored number.
      Transform* other = vcc ? g.smooth->target.get() : g.vcc->target.get();
      EXPECT_EQ(other, &g.editorTarget->transform()) << c.name;
    }
  }
}

// The buttons serve the vehicle being driven, and its pivot is what the camera follows, so
// the camera button's headings turn the view round it.
TEST(VehicleActivation, TheChosenVehicleGetsTheButtonsAndIsFollowedByItsPivot) {
  // One vehicle that keeps the scene's camera settings, one with its own on the vehicle camera,
  // and one on the smooth follow.
  for (int car : {0, 3, 5}) {
    SCOPED_TRACE("myCar " + std::to_string(car));
    Garage g(car, car == 5, true);
    const std::string n = std::to_string(car);
    Transform* followed = car == 5 ? g.smooth->target.get() : g.vcc->target.get();
    ASSERT_NE(followed, nullptr);
    // The garage without views expects "Vehicle 0" and "Vehicle 3" as targets; a VehicleViews with
    // a pivot takes the vehicle's place.
    EXPECT_EQ(followed->gameObject().name(), "Pivot " + n);
    ASSERT_NE(g.script->pivot.get(), nullptr);
    EXPECT_EQ(g.script->pivot->gameObject().name(), "Pivot " + n);
    ASSERT_EQ(g.script->totalcameras.size(), 2u);
    // This slot was empty in the scene, so the cab camera can only have come from the vehicle's
    // own VehicleViews.
    EXPECT_EQ(g.script->totalcameras[0]->gameObject().name(), "Cab " + n);
    EXPECT_EQ(g.script->totalcameras[1]->gameObject().name(), "Main Camera") << "the outside camera stays";
    EXPECT_EQ(g.control->innerCam->gameObject().name(), "Cab " + n);
    EXPECT_EQ(g.control->mainCam->gameObject().name(), "Main Camera");
  }
}

// Called directly (as a scene binding may), a number outside the rows still activates nothing.
TEST(VehicleActivation, ADirectCallWithAnUnknownNumberOnlyMovesTheCamera) {
  Garage g(std::nullopt, true);
  // The constructor has already activated vehicle 0 for the absent key. Switched off again, it
  // lets the loop below expect all six to be off.
  g.vehicles[0]->setActive(false);
  // Skips the check of the stored number, so there is no fallback to vehicle 0 here.
  g.selector->getComponent<ActiveCarSeleced>()->activeVehicle(6);
  for (GameObject* v : g.vehicles) EXPECT_FALSE(v->activeSelf()) << v->name();
  // The camera ends on the selector's own object, at the 9.5 that row 5 also uses instead of the
  // scene's 17.
  EXPECT_EQ(g.smooth->target.get(), &g.selector->transform());
  EXPECT_FLOAT_EQ(g.smooth->distance, 9.5f);
}

TEST(VehicleActivation, AMissingEntryIsASceneFaultThatStopsTheRow) {
  Log::Capture log;
  Garage g(4, true);
  GameObject& selector = *g.selector;
  auto& sel = *selector.getComponent<ActiveCarSeleced>();
  // Emptied only after the constructor has run row 4, so the camera already follows that vehicle's
  // pivot when row 5 fails.
  sel.vehiclePivots.clear();
  // As a scene binding would call it: the engine logs the fault and goes on.
  g.world.guarded(sel, [&] { sel.activeVehicle(5); });
  EXPECT_TRUE(g.vehicles[5]->activeSelf()) << "activated before the missing pivot";
  // Without `views` the first stored pivot is vehicle 4's.
  EXPECT_EQ(g.smooth->target.get(), &g.pivots[0]->transform()) << "the camera stays on vehicle 4's pivot";
  // The log names the list and the index, which is what someone fixing the scene needs.
  EXPECT_TRUE(log.hasMessage("vehiclePivots[5]"));
}

struct Views {
  // The level flags are statics that outlive a test, and both tests below change them. As the
  // first member it is built before the world and destroyed after it.
  test::LevelFlagsReset levelFlags;
  World world;
  Transform* pivot = nullptr;
  Camera *cam0 = nullptr, *cam1 = nullptr, *outside = nullptr, *inside = nullptr;
  CameraScript* script = nullptr;
  CameraControl* control = nullptr;

  Views() {
    test::registerAllTypes();
    pivot = &world.createObject("Pivot").transform();
    // A child of the pivot, so it turns with the headings; the second camera stands on its own.
    cam0 = &world.createObject("Cam 0", pivot).addComponent<Camera>();
    cam1 = &world.createObject("Cam 1").addComponent<Camera>();
    cam0->setEnabled(false);
    outside = &world.createObject("Outside").addComponent<Camera>();
    inside = &world.createObject("Inside").addComponent<Camera>();
    inside->setEnabled(false);
    GameObject& button = world.createObject("CamButton");
    script = &button.addComponent<CameraScript>();
    // Wired by hand, as there is no selector here to hand over a vehicle's cameras.
    script->pivot = pivot;
    script->totalcameras = {cam0, cam1};
    control = &world.createObject("ViewButton").addComponent<CameraControl>();
    control->mainCam = outside;
    control->innerCam = inside;
    world.runFrame(test::kFrame);
  }
};

TEST(VehicleCameraViews, FivePressCycleCountsClicksOnceStarted) {
  Views v;
  v.script->UpdateAngles();
  EXPECT_EQ(v.script->click, 0) << "before the level starts a press does not count";
  EXPECT_EQ(v.script->angles, CameraScript::left);
  GameController::isstarted = true;
  GameController::IsGamePaused = true;  // not consulted by the cycle
  struct Step {
    float heading;
    // The state left for the following press, not the one this press has just applied.
    CameraScript::cameraangles next;
    bool cam0, cam1;
  };
  // Each press applies the stored state and then moves it on. Press 1 finds `left`, turns the
  // pivot to 90 and stores `front`; press 4 finds `inside` and shows camera 0 at heading 0; press
  // 5 returns to camera 1. The sixth row repeats the first to show that the cycle closes.
  const Step steps[] = {{90, CameraScript::front, false, true},   {180, CameraScript::right, false, true},
                        {270, CameraScript::inside, false, true}, {0, CameraScript::standard, true, false},
                        {0, CameraScript::left, false, true},     {90, CameraScript::front, false, true}};
  int n = 0;
  for (const Step& s : steps) {
    v.script->UpdateAngles();
    ++n;
    EXPECT_NEAR(v.pivot->localEulerAngles().y, s.heading, 1e-3f) << "press " << n;
    EXPECT_EQ(v.script->angles, s.next) << "press " << n;
    EXPECT_EQ(v.cam0->enabled(), s.cam0) << "press " << n;
    EXPECT_EQ(v.cam1->enabled(), s.cam1) << "press " << n;
    // The count goes on to 6 and does not start again with the cycle.
    EXPECT_EQ(v.script->click, n);
    if (n == 5) {
      EXPECT_EQ(v.script->angles, CameraScript::left);
    }
  }
}

TEST(VehicleCameraViews, ChangeViewTogglesOnlyWhileRunning) {
  Views v;
  v.control->changeView();
  EXPECT_FALSE(v.control->inner) << "not started";
  GameController::isstarted = true;
  // Started but paused: unlike the camera button's cycle, this toggle does heed the pause.
  GameController::IsGamePaused = true;
  v.control->changeView();
  EXPECT_FALSE(v.control->inner) << "paused";
  EXPECT_TRUE(v.outside->enabled());
  GameController::IsGamePaused = false;
  v.control->changeView();
  EXPECT_TRUE(v.control->inner);
  EXPECT_TRUE(v.inside->enabled());
  EXPECT_FALSE(v.outside->enabled());
  // A second press has to undo both camera switches, not just the flag.
  v.control->changeView();
  EXPECT_FALSE(v.control->inner);
  EXPECT_FALSE(v.inside->enabled());
  EXPECT_TRUE(v.outside->enabled());
}

}  // namespace
}  // namespace farm
