// Vehicle kit: the standard input's translation, button operations, wheels on the ground,
// extra wheel models, reset, game over.
#include <gtest/gtest.h>

#include "bench/proving_ground.h"
#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"
#include "engine/vehicles/vehicles.h"
#include "physics/builders.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Tests the vehicle kit at two levels. A bare body with a controller and an input shows how pedals
// become throttle and brake, and a built tractor on the ground shows what the wheels, brakes,
// gears and sound then do. Pedal values pass from the input to the controller on a frame, so tests
// set them, run frames and read the result. The fixture registers the types before each test and
// clears the key source afterwards; that source is static, and the functions given to it refer to
// local variables of the test.
class VehicleTest : public testing::Test {
 protected:
  void SetUp() override { test::registerAllTypes(); }
  void TearDown() override { VehicleStandardInput::setKeySource(nullptr); }
  World w;
};

// A body with a controller and a standard input and nothing else: no forces act on it, so
// the speed the input sees is the one set.
struct Bare {
  // All four point into the world that made them and are valid while it keeps the object.
  GameObject* o;
  Rigidbody* rb;
  VehicleController* vc;
  VehicleStandardInput* in;
};
Bare bareVehicle(World& w) {
  GameObject& o = w.createObject("Car");
  auto& rb = o.addComponent<Rigidbody>();
  // Without gravity or angular drag, the speed a test sets is still there when the input reads it.
  rb.setUseGravity(false);
  rb.setAngularDrag(0);
  auto& vc = o.addComponent<VehicleController>();
  auto& in = o.addComponent<VehicleStandardInput>();
  return {&o, &rb, &vc, &in};
}

TEST_F(VehicleTest, StandardInputTranslatesPedalsBySpeed) {
  Bare car = bareVehicle(w);
  test::runFrames(w, 1);  // the scene's first frame has no step
  // Captured by reference below, so each row can switch the control key without installing a new
  // source.
  bool ctrl = false;
  // The source is asked two kinds of question; this one answers when down is false, for a key
  // being held, and the reset test answers when it is true.
  VehicleStandardInput::setKeySource(
      [&](World&, std::string_view key, bool down) { return !down && (key == "LeftControl" || key == "RightControl") && ctrl; });
  // F, R, v and ctrl are what goes in, and throttle and brake are what must come out. A negative
  // throttle means driving backwards.
  struct Row {
    bool continuous;
    float F, R, v;
    bool ctrl;
    float throttle, brake;
  };
  // The rows sit on both sides of the 0.1 speed limit, where a pedal changes from braking to
  // driving. With the control key and the continuous mode off, R = 0.5 becomes a throttle of -0.5
  // and F is ignored.
  const Row rows[] = {
      // continuous forward and reverse
      {true, 1, 0, 0.5f, false, 1, 0},     // driving on
      {true, 0, 1, 0.5f, false, 0, 1},     // the reverse pedal brakes a forward roll
      {true, 1, 1, 0.5f, false, 1, 1},     // both pedals while rolling forwards
      {true, 0, 1, 0.1f, false, -1, 0},    // at 0.1 or less the same pedal reverses
      {true, 1, 1, 0.0f, false, -1, 0},    // reverse wins at rest
      {true, 1, 0, -0.5f, false, 0, 1},    // the accelerator brakes a backward roll
      {true, 1, 0, -0.1f, false, 1, 0},    // down to 0.1 backwards, then it drives
      {true, 0, 1, -0.5f, false, -1, 0},   // reversing on
      {true, 0.1f, 0.1f, 0, false, 0, 0},  // 0.1 is not pressed
      {true, 0, 0, 0.3f, false, 0, 0},     // coasting
      {true, 0.5f, 0, 0, false, 0.5f, 0},  // partial values pass through
      // off: the control keys choose reverse
      {false, 1, 0.5f, 3, false, 1, 0.5f},
      {false, 1, 0.5f, 3, true, -0.5f, 0},
      {false, 0, 1, -2, true, -1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "continuous " << r.continuous << " F " << r.F << " R " << r.R << " v " << r.v << " ctrl "
                                    << r.ctrl);
    car.in->continuousForwardAndReverse = r.continuous;
    car.in->forward = r.F;
    car.in->reverse = r.R;
    car.in->handbrake = r.F;  // passes through unchanged
    ctrl = r.ctrl;
    // The car is not turned, so its forward axis is +z and v is its forward speed.
    car.rb->setVelocity({0, 0, r.v});
    w.runFrame(0.02);
    EXPECT_FLOAT_EQ(car.vc->throttleInput, r.throttle);
    EXPECT_FLOAT_EQ(car.vc->brakeInput, r.brake);
    EXPECT_FLOAT_EQ(car.vc->handbrakeInput, r.F);
  }
}

TEST_F(VehicleTest, ButtonOperationsSetPedalValuesAsTheControlPanelExpects) {
  Bare car = bareVehicle(w);
  test::runFrames(w, 1);
  VehicleStandardInput& in = *car.in;
  struct Step {
    const char* op;
    // The pedal values expected after the operation; every step starts from what the step before
    // left behind.
    float F, R, H;
  };
  // One sequence: accelerator then reverse, release either, handbrake cancels a pedal.
  const Step steps[] = {
      {"Reset", 0, 0, 0},       {"Racepressed", 1, 0, 0},     {"Reverseepressed", 0, 1, 0},   {"Reset", 0, 0, 0},
      {"Racepressed", 1, 0, 0}, {"handBrakePulled", 0, 0, 1}, {"handBrakeReleased", 0, 0, 0}, {"Reverseepressed", 0, 1, 0},
      {"Reset_values", 0, 0, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.op);
    // Looked up by name at run time, so the exact spelling of these operations must not change.
    ASSERT_TRUE(w.callMethod(in, s.op));
    EXPECT_EQ(in.forward, s.F);
    EXPECT_EQ(in.reverse, s.R);
    EXPECT_EQ(in.handbrake, s.H);
  }
  // Pulling the handbrake while accelerating leaves the throttle at 0 after release.
  in.Racepressed();
  w.runFrame(0.02);
  EXPECT_EQ(car.vc->throttleInput, 1);
  in.handBrakePulled();
  w.runFrame(0.02);
  // Pulling the handbrake sets the accelerator value to 0, so there is nothing for the release to
  // bring back.
  EXPECT_EQ(car.vc->throttleInput, 0);
  EXPECT_EQ(car.vc->handbrakeInput, 1);
  in.handBrakeReleased();
  w.runFrame(0.02);
  EXPECT_EQ(car.vc->throttleInput, 0);
  EXPECT_EQ(car.vc->handbrakeInput, 0);
}

TEST_F(VehicleTest, ResetKeyResetsTheVehicleOnceUprightAndAtRest) {
  test::makeGround(w);
  BuiltVehicle v = buildTractor(w, {0, 2, 0}, 30, false);
  // The roll is applied first and the turn second. Rolling about z leaves the forward axis alone,
  // so the heading is still 30 degrees while the roof points down.
  v.root->transform().setRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)) *
                                  glm::angleAxis(glm::radians(180.0f), Vec3(0, 0, 1)));
  test::runFrames(w, 120);  // lying on its roof
  EXPECT_LT(v.root->transform().up().y, 0.5f);
  // Makes the key answer once. The count goes down only when Return itself is asked for, so
  // questions about other keys do not use it up.
  int presses = 1;
  VehicleStandardInput::setKeySource(
      [&](World&, std::string_view key, bool down) { return down && key == "Return" && presses-- > 0; });
  test::runFrames(w, 3);  // noted in one frame's update, done in the next physics step
  const Vec3 f = v.root->transform().forward();
  EXPECT_GT(v.root->transform().up().y, 0.999f);
  // The heading measured from +z. The reset must stand the vehicle up without turning it another
  // way.
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 30.0f, 3.0f);
  EXPECT_LT(glm::length(v.root->getComponent<Rigidbody>()->velocity()), 0.5f);
  // Upright straight after the reset is not enough; it must also not tip over again.
  test::runFrames(w, 120);
  EXPECT_GT(v.root->transform().up().y, 0.99f);  // stood on its wheels and stayed
}

TEST_F(VehicleTest, ParkedOnTheRampItHoldsWithEitherBrakeAndRollsWithout) {
  struct Case {
    const char* name;
    float brake, hand;
    bool holds;
  };
  for (const Case& c : {Case{"handbrake", 0, 1, true}, Case{"brake", 1, 0, true}, Case{"none", 0, 0, false}}) {
    SCOPED_TRACE(c.name);
    World world;
    buildProvingGround(world);
    const float a = glm::radians(15.0f);
    // The sine of 15 degrees times 20 is about 5.18, so the tractor starts at a height of about
    // 5.48 with the 0.3 added.
    BuiltVehicle v = buildTractor(world, {60, std::sin(a) * 20.0f + 0.3f, 0}, 0, false);
    // A negative turn about x lifts the nose, which sets the tractor parallel to the slope.
    v.root->transform().setRotation(glm::angleAxis(-a, Vec3(1, 0, 0)));
    // Engine braking could hold the tractor by itself and spoil the case without brakes.
    v.controller->engineBrakeTorque = 0;
    // The input writes the controller's brake values from its own pedals, so left on it would
    // replace the ones set next.
    v.root->getComponent<VehicleStandardInput>()->setEnabled(false);
    v.controller->brakeInput = c.brake;
    v.controller->handbrakeInput = c.hand;
    // 2.4 seconds to settle on the wheels, so that movement is not counted as creep; then 10
    // seconds are measured.
    test::runFrames(world, 120, 0.02);
    const Vec3 from = v.root->transform().position();
    test::runFrames(world, 500, 0.02);
    const float creep = glm::length(v.root->transform().position() - from);
    // The two limits lie far apart, 0.05 against 1, so holding and rolling cannot be confused.
    if (c.holds) EXPECT_LT(creep, 0.05f);
    else EXPECT_GT(creep, 1.0f);
  }
}

TEST_F(VehicleTest, AtRestOnFlatGroundNothingJitters) {
  test::makeGround(w);
  BuiltVehicle v = buildTractor(w, {0, 0.05f, 0}, 0, false);
  test::runFrames(w, 240);
  // Positions are copied as values, since the models themselves go on moving with the vehicle.
  std::vector<Vec3> models;
  for (auto& wh : v.controller->wheels) models.push_back(wh.model->position());
  const Vec3 body = v.root->transform().position();
  test::runFrames(w, 60);
  EXPECT_LT(glm::distance(v.root->transform().position(), body), 1e-4f);
  // The models are checked apart from the body, because a wheel could tremble while the body
  // stands still.
  for (size_t i = 0; i < models.size(); ++i)
    EXPECT_LT(glm::distance(v.controller->wheels[i].model->position(), models[i]), 1e-4f);
  // Rules out a body that is still because it rests on something other than its wheels.
  for (auto& wh : v.controller->wheels) EXPECT_TRUE(wh.collider->isGrounded());
}

TEST_F(VehicleTest, FreeWheelsRollWithAMotorTorqueOfOneAndBrakedOnesStop) {
  test::makeGround(w);
  // Builds a box on four wheels that differs between the two calls in place and brake torque
  // alone.
  auto cart = [&](const char* name, float x, float brake) {
    GameObject& o = test::makeBox(w, name, {x, 1.0f, 0}, {1.6f, 0.4f, 3.0f}, 800);
    for (float sx : {-0.8f, 0.8f})
      for (float sz : {-1.2f, 1.2f}) {
        GameObject& wo = w.createObject("Wheel", &o.transform());
        wo.transform().setLocalPosition({sx, 0, sz});
        auto& wc = wo.addComponent<WheelCollider>();
        wc.radius = 0.5f;
        // A token torque, the same on both carts, so the brake torque is what sets them apart.
        wc.motorTorque = 1;
        wc.brakeTorque = brake;
      }
    return o.getComponent<Rigidbody>();
  };
  Rigidbody* free = cart("Free", 0, 0);
  // Ten units to the side, so the carts cannot touch.
  Rigidbody* braked = cart("Braked", 10, 2000);
  // Both land on their wheels before they are given the same speed.
  test::runFrames(w, 60);
  free->setVelocity({0, 0, 3});
  braked->setVelocity({0, 0, 3});
  test::runFrames(w, 120);
  // At least nine tenths of the starting speed of 3 must be left.
  EXPECT_GT(free->velocity().z, 2.7f);
  EXPECT_LT(std::fabs(braked->velocity().z), 0.05f);
}

TEST_F(VehicleTest, ExtraModelsTakeTheLastPlacedWheelsRotation) {
  test::makeGround(w);
  GameObject& extra = w.createObject("ExtraAxle");
  extra.setTag("Extra");
  // Far from the tractor, so it is plain later that the rotation is taken over and the position is
  // not.
  extra.transform().setPosition({5, 5, 5});
  GameObject& sleeping = w.createObject("InactiveExtra");
  sleeping.setTag("Extra");
  // An inactive object with the same tag must be left as it is, which the last check confirms.
  sleeping.setActive(false);
  BuiltVehicle v = buildTractor(w, {0, 0.05f, 0}, 0, false);
  v.controller->steerInput = 1;  // front wheels steer, rear ones (last in the list) do not
  // Keeps the last wheel straight, so its rotation differs from that of the steered front wheels.
  v.controller->wheels.back().collider->steerAngle = 0;
  test::runFrames(w, 30);
  const Quat last = v.controller->wheels.back().model->rotation();
  const Quat first = v.controller->wheels.front().model->rotation();
  EXPECT_NEAR(std::fabs(glm::dot(extra.transform().rotation(), last)), 1.0f, 1e-5f);
  // The counter-check: matching the last wheel would mean little if the first one had the same
  // rotation.
  EXPECT_LT(std::fabs(glm::dot(extra.transform().rotation(), first)), 0.999f);
  EXPECT_EQ(extra.transform().position(), Vec3(5, 5, 5));
  EXPECT_EQ(sleeping.transform().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(VehicleTest, TopSpeedsHoldForwardsAndInReverse) {
  struct Case {
    const char* name;
    bool forwards;
    // Signed like speed(), so reverse is negative.
    float expected;
  };
  for (const Case& c : {Case{"forwards", true, 12.0f}, Case{"reverse", false, -4.0f}}) {
    SCOPED_TRACE(c.name);
    World world;
    // Ground wide enough for 24 seconds of driving: at 12 m/s that is at most about 288 m.
    test::makeGround(world, 2000);
    BuiltVehicle v = buildTractor(world, {0, 0.05f, 0}, 0, false);
    auto& in = *v.root->getComponent<VehicleStandardInput>();
    if (c.forwards) in.Racepressed();
    else in.Reverseepressed();
    test::runFrames(world, 1200, 0.02);
    // A tolerance of one tenth: 10.8 to 13.2 forwards, and -4.4 to -3.6 in reverse.
    EXPECT_NEAR(v.controller->speed(), c.expected, std::fabs(c.expected) * 0.1f);
    // The gear must be negative in the reverse case and not negative in the other.
    EXPECT_EQ(v.controller->gear() < 0, !c.forwards);
  }
}

TEST_F(VehicleTest, EngineSoundFollowsRpmAndThrottle) {
  test::makeGround(w);
  BuiltVehicle v = buildTractor(w, {0, 0.05f, 0}, 0, false);
  auto& hum = v.root->addComponent<AudioSource>();
  hum.clip = std::make_shared<AudioClip>(8000, std::vector<float>(800, 0.1f));
  // Off, so that if the sound plays, the controller started it.
  hum.playOnAwake = false;
  v.controller->engineSound = Ref<AudioSource>(&hum);
  // Off and on again, so the controller goes through enabling with the sound already assigned.
  v.controller->setEnabled(false);
  v.controller->setEnabled(true);
  test::runFrames(w, 30);
  EXPECT_TRUE(hum.isPlaying());
  EXPECT_TRUE(hum.loop);
  // Idle values with no pedal down; pressing the accelerator must raise both pitch and volume.
  EXPECT_NEAR(hum.pitch, 0.6f, 0.05f);
  EXPECT_NEAR(hum.volume, 0.4f, 1e-5f);
  v.root->getComponent<VehicleStandardInput>()->Racepressed();
  test::runFrames(w, 90);
  EXPECT_GT(hum.pitch, 0.8f);
  EXPECT_NEAR(hum.volume, 1.0f, 1e-5f);
  v.controller->setEnabled(false);
  EXPECT_FALSE(hum.isPlaying());
}

// Stands in for the receiver on the camera and keeps each result it is sent, so a repeated message
// would show as well as a wrong one.
class GameOverProbe : public Behaviour {
 public:
  std::vector<int> got;
  void GameOverMessage(int r) { got.push_back(r); }
};

TEST_F(VehicleTest, GameOverReportsResultThreeToMainCameraAndStopsTheController) {
  // The method must be registered under this name before the message can find it.
  Registry::instance().add<GameOverProbe, Behaviour>("GameOverProbe").method("GameOverMessage", &GameOverProbe::GameOverMessage);
  GameObject& cam = w.createObject("Main Camera");
  auto& probe = cam.addComponent<GameOverProbe>();
  Bare car = bareVehicle(w);
  test::runFrames(w, 1);
  ASSERT_TRUE(w.callMethod(*car.vc, "gameOver"));
  // Compares the whole list, so exactly one message with the value 3 passes.
  EXPECT_EQ(probe.got, std::vector<int>{3});
  EXPECT_FALSE(car.vc->enabled());
}

}  // namespace
}  // namespace farm
