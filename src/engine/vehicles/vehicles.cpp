/*
 * Drives a wheeled vehicle in stages. VehicleStandardInput turns its pedal values into throttle,
 * brake and handbrake on the controller; VehicleController::physicsStep() picks a gear, derives
 * the engine speed from the driven wheels and writes torque, brake and steering to the wheel
 * colliders. update() then reads the collider poses back to place the wheel models, and sets the
 * engine sound from the engineRpm_ that physicsStep() left. Inputs stay on the controller until
 * written again, so a controller step that runs before the input's step works with the previous
 * values.
 */
#include "engine/vehicles/vehicles.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel.h"
#include "engine/vehicles/joystick.h"

namespace farm {

namespace {
// One source shared by every VehicleStandardInput in the process, whatever its World; it starts
// empty.
VehicleStandardInput::KeySource& keySource() {
  static VehicleStandardInput::KeySource source;
  return source;
}
bool keyState(World& w, std::string_view key, bool down) {
  // A source that is set answers alone: Input is not asked, even when the source says false.
  if (auto& source = keySource()) return source(w, key, down);
  const Input* in = w.get<Input>();
  if (!in || !Input::isKeyName(key)) return false;
  return down ? in->keyDown(key) : in->key(key);
}
}  // namespace

void VehicleWheel::reflect(RecordBuilder<VehicleWheel>& r) {
  r.field("collider", &VehicleWheel::collider)
      .field("model", &VehicleWheel::model)
      .field("drive", &VehicleWheel::drive)
      .field("steer", &VehicleWheel::steer)
      .field("handbrake", &VehicleWheel::handbrake);
}

// ------------------------------------------------------------------------ controller

Rigidbody* VehicleController::body() const {
  Rigidbody* rb = body_.get();
  // The cached reference is looked up again when it is empty or its body sits on another object.
  if (!rb || &rb->gameObject() != &gameObject()) {
    rb = gameObject().getComponent<Rigidbody>();
    body_ = Ref<Rigidbody>(rb);
  }
  return rb;
}

float VehicleController::speed() const {
  Rigidbody* rb = body();
  // Only motion along the vehicle's nose counts: negative when rolling back, and near 0 in a pure
  // sideways slide.
  return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.0f;
}

// Reads the curve by straight lines between its points, which must be in rising x; outside them
// the end values hold. With points (0, 0.5) and (1, 1), x = 0.5 gives 0.75. An empty curve means
// full torque at any speed.
float VehicleController::torqueFraction(float x) const {
  if (torqueCurve.empty()) return 1;
  if (x <= torqueCurve.front().x) return torqueCurve.front().y;
  for (size_t i = 1; i < torqueCurve.size(); ++i) {
    const Vec2 a = torqueCurve[i - 1], b = torqueCurve[i];
    if (x <= b.x) return b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : b.y;
  }
  return torqueCurve.back().y;
}

float VehicleController::enginePitch() const {
  const float span = std::max(1.0f, maxRpm - idleRpm);
  // Runs from 0.6 at idle to 2.0 at maxRpm; halfway between gives 1.3.
  return 0.6f + 1.4f * std::clamp((engineRpm_ - idleRpm) / span, 0.0f, 1.0f);
}
// The throttle's sign is dropped, so reversing is as loud as driving forward: -0.5 gives 0.7.
float VehicleController::engineVolume() const { return 0.4f + 0.6f * std::clamp(std::fabs(throttleInput), 0.0f, 1.0f); }

// Extras are gathered here and not again, so an object tagged later is left out until start() runs
// once more.
void VehicleController::start() {
  extras_.clear();
  for (GameObject* o : world().findAllWithTag("Extra")) extras_.emplace_back(o);
  engineRpm_ = idleRpm;
}

// The order matters: wheel speed picks the gear, the gear gives the ratio, and the ratio gives
// both engine speed and torque. Inputs are clamped into locals, and the public fields keep what
// was written.
void VehicleController::physicsStep() {
  const float steer = std::clamp(steerInput, -1.0f, 1.0f);
  const float throttle = std::clamp(throttleInput, -1.0f, 1.0f);
  const float brake = std::clamp(brakeInput, 0.0f, 1.0f);
  const float hand = std::clamp(handbrakeInput, 0.0f, 1.0f);
  const float v = speed();

  // Engine speed from the driven wheels through the current gear.
  int driven = 0;
  float wheelRpm = 0;
  for (const VehicleWheel& w : wheels)
    if (w.drive)
      if (WheelCollider* c = w.collider.get()) {
        wheelRpm += std::fabs(c->rpm());
        ++driven;
      }
  if (driven) wheelRpm /= static_cast<float>(driven);
  // The direction changes only near standstill: with reverse throttle at speed 5 the forward gear
  // stays until the speed falls below 0.5. With no throttle the gear's sign is kept.
  if (throttle < 0 && v < 0.5f) gear_ = -1;
  else if (throttle > 0 && gear_ < 0 && v > -0.5f) gear_ = 1;
  const int gears = static_cast<int>(gearRatios.size());
  auto ratioOf = [&](int g) {
    // Forward gears count from 1, so gear 2 reads gearRatios[1]. The ratio gives no direction; the
    // throttle's sign does that in the torque below.
    return g < 0 ? reverseRatio : gearRatios.empty() ? 1.0f : gearRatios[static_cast<size_t>(std::clamp(g, 1, gears) - 1)];
  };
  if (gear_ > 0 && gears > 0) {
    gear_ = std::clamp(gear_, 1, gears);
    const float rpmNow = wheelRpm * ratioOf(gear_) * finalDrive;
    // The gap between the two limits stops the box from hunting. With maxRpm 6000 it shifts up
    // above 5400, and back down only if the lower gear would turn below 4200. It moves at most one
    // gear a step.
    if (rpmNow > 0.9f * maxRpm && gear_ < gears) ++gear_;
    else if (gear_ > 1 && wheelRpm * ratioOf(gear_ - 1) * finalDrive < 0.7f * maxRpm) --gear_;
  }
  const float ratio = ratioOf(gear_) * finalDrive;
  // Idle speed is added to the wheels' share: idle 800, wheels at 300 rpm and a ratio of 10 give
  // 3800. The clamp needs idleRpm to be no more than 1.05 * maxRpm.
  engineRpm_ = std::clamp(idleRpm + wheelRpm * ratio, idleRpm, maxRpm * 1.05f);

  // Drive torque, tapered off near the top speed of the direction driven.
  float torque = 0;
  if (throttle != 0 && driven) {
    const float limit = throttle > 0 ? topSpeed : reverseTopSpeed;
    const float along = throttle > 0 ? v : -v;
    // Torque fades over the last tenth below the limit: for a limit of 20 it is full up to 18,
    // half at 19 and gone at 20. The floor of 0.1 keeps a limit of 0 from dividing by zero.
    const float taper = std::clamp((limit - along) / std::max(0.1f, 0.1f * limit), 0.0f, 1.0f);
    // Shared among the driven wheels, so adding a driven wheel does not add torque.
    torque = maxMotorTorque * torqueFraction(engineRpm_ / std::max(1.0f, maxRpm)) * throttle * ratio * taper /
             static_cast<float>(driven);
  }
  // Pedal released: the wheels turn the engine, which holds them back through the gear (its
  // friction, half of the drag, whatever the rpm; its pumping, the other half, with the rpm).
  float engineBrake = 0;
  if (throttle == 0 && driven) {
    // At half of maxRpm the drag is 0.75 of engineBrakeTorque, before the gear multiplies it.
    const float drag = 0.5f + 0.5f * std::clamp(engineRpm_ / std::max(1.0f, maxRpm), 0.0f, 1.0f);
    engineBrake = std::max(0.0f, engineBrakeTorque) * drag * ratio / static_cast<float>(driven);
  }
  for (VehicleWheel& w : wheels) {
    WheelCollider* c = w.collider.get();
    if (!c) continue;
    c->motorTorque = w.drive ? torque : 0.0f;
    // The brakes do not add up; the strongest wins. Pedal 500, handbrake 800 and engine 100 give
    // 800 on a driven handbrake wheel.
    float b = brake * maxBrakeTorque;
    if (w.handbrake) b = std::max(b, hand * handbrakeTorque);
    if (w.drive) b = std::max(b, engineBrake);
    c->brakeTorque = b;
    // A wheel behind the middle turns the other way, so the machine still turns the way it
    // is steered, as a forklift or a combine does.
    if (w.steer) {
      const bool behind = transform().inverseTransformPoint(c->transform().position()).z < 0;
      // With maxSteerAngle 30 and steer 0.5, a front wheel turns to 15 and a rear one to -15.
      c->steerAngle = (behind ? -steer : steer) * maxSteerAngle;
    }
  }
}

void VehicleController::update() {
  if (AudioSource* s = engineSound.get()) {
    s->pitch = enginePitch();
    s->volume = engineVolume();
  }
  // The models mostly share one parent (the vehicle), whose inverse pose is then worked
  // out once; the result is what setPositionAndRotation would give.
  const Transform* parent = nullptr;
  Mat4 toParent(1.0f);
  Quat parentTurnBack(1, 0, 0, 0);
  for (VehicleWheel& w : wheels) {
    WheelCollider* c = w.collider.get();
    Transform* model = w.model.get();
    if (!c || !model) continue;
    Vec3 p;
    Quat q;
    c->getWorldPose(p, q);
    // Extra models copy each placed wheel, so they end with the last wheel's turn.
    for (auto& e : extras_)
      if (GameObject* o = e.get()) o->transform().setRotation(q);
    Transform* mp = model->parent();
    if (!mp || !extras_.empty()) {  // an extra may be anything, even a model's parent
      model->setPositionAndRotation(p, q);
      continue;
    }
    // The parent's inverse is kept from wheel to wheel and worked out again only when the parent
    // differs from the one before.
    if (mp != parent) {
      parent = mp;
      toParent = mp->worldToLocal();
      parentTurnBack = glm::inverse(mp->rotation());
    }
    model->setLocalPosition(Vec3(toParent * Vec4(p, 1.0f)));
    // World rotation is parent times local, so the parent's inverse goes on the left.
    model->setLocalRotation(parentTurnBack * q);
    if (parent->isChildOf(*model)) parent = nullptr;  // a model carrying the others moved them
  }
}

void VehicleController::onEnable() {
  if (AudioSource* s = engineSound.get()) {
    s->loop = true;
    // A sound already playing is left alone, so it does not start over.
    if (s->clip && !s->isPlaying()) s->play();
  }
}

// Writes to the colliders directly, because they hold the last values physicsStep() gave them
// until something replaces them.
void VehicleController::onDisable() {
  if (AudioSource* s = engineSound.get()) s->stop();
  // A switched-off vehicle stands: no drive, brakes on.
  for (VehicleWheel& w : wheels)
    if (WheelCollider* c = w.collider.get()) {
      c->motorTorque = 0;
      c->brakeTorque = maxBrakeTorque;
    }
}

void VehicleController::resetVehicle() {
  Transform& t = transform();
  const Vec3 f = t.forward();
  // Keeps the heading and drops pitch and roll: a vehicle on its side facing +x comes back upright
  // with a yaw of 90 degrees.
  const float yaw = std::atan2(f.x, f.z);
  t.setPositionAndRotation(t.position() + Vec3(0, 1.0f, 0), glm::angleAxis(yaw, Vec3(0, 1, 0)));
  if (Rigidbody* rb = body()) {
    // Without this the body would carry its old speed and spin into the new pose.
    rb->setVelocity(Vec3(0.0f));
    rb->setAngularVelocity(Vec3(0.0f));
  }
}

void VehicleController::gameOver() {
  // A scene without that camera just gets no message; the vehicle is switched off either way.
  if (GameObject* cam = world().find("Main Camera")) world().sendMessage(*cam, "GameOverMessage", 3);
  setEnabled(false);
}

// ------------------------------------------------------------------------ standard input

void VehicleStandardInput::setKeySource(KeySource source) { keySource() = std::move(source); }

void VehicleStandardInput::Racepressed() {
  forward = 1;
  reverse = 0;
}
void VehicleStandardInput::Reset() {
  forward = 0;
  reverse = 0;
}
void VehicleStandardInput::Reverseepressed() {
  forward = 0;
  reverse = 1;
}
// Pulling the handbrake also lets go of both pedals, and handBrakeReleased() does not bring them
// back.
void VehicleStandardInput::handBrakePulled() {
  forward = 0;
  reverse = 0;
  handbrake = 1;
}
void VehicleStandardInput::handBrakeReleased() { handbrake = 0; }
void VehicleStandardInput::Reset_values() {
  forward = 0;
  reverse = 0;
}

void VehicleStandardInput::onEnable() {
  // A vehicle already set is kept; otherwise the controller on the same object is used, if there
  // is one.
  if (!vehicle) vehicle = Ref<VehicleController>(gameObject().getComponent<VehicleController>());
}

void VehicleStandardInput::update() {
  // The key press is noted per frame and acted on in physicsStep(), so it is not lost when a frame
  // has no physics step. Several presses before that step make one reset.
  if (!resetKey.empty() && keyState(world(), resetKey, true)) resetNoted_ = true;
}

void VehicleStandardInput::physicsStep() {
  VehicleController* vc = vehicle.get();
  // With no vehicle a noted reset stays pending until there is one.
  if (!vc) return;
  const float F = forward, R = reverse, v = vc->speed();
  float throttle = 0, brake = 0;
  // In this mode one pedal brakes and then drives the other way. At speed 5, reverse = 1 gives
  // brake 1; once the speed is 0.1 or less it gives throttle -1. The forward pedal likewise brakes
  // while rolling back faster than 0.1.
  if (continuousForwardAndReverse) {
    if (v > 0.1f) {
      throttle = F;
      brake = R;
    } else if (R > 0.1f) {
      throttle = -R;
      brake = 0;
    } else if (F > 0.1f) {
      if (v < -0.1f) {
        throttle = 0;
        brake = F;
      } else {
        throttle = F;
        brake = 0;
      }
    }
  } else {
    // In this mode the reverse pedal is a plain brake, and backs the vehicle up only while a
    // Control key is held; the forward pedal then does nothing.
    const bool ctrl = keyState(world(), "LeftControl", false) || keyState(world(), "RightControl", false);
    if (ctrl) {
      throttle = -R;
      brake = 0;
    } else {
      throttle = F;
      brake = R;
    }
  }
  // Written on every step, so values other code puts in these three inputs last only until the
  // next one.
  vc->throttleInput = throttle;
  vc->brakeInput = brake;
  vc->handbrakeInput = handbrake;
  if (resetNoted_) {
    resetNoted_ = false;
    vc->resetVehicle();
  }
}

void registerVehicleTypes(Registry& r) {
  // The joystick comes along here, so a caller need not register it separately.
  registerJoystickType(r);
  r.add<VehicleController, Behaviour>("VehicleController")
      .field("wheels", &VehicleController::wheels)
      .field("maxSteerAngle", &VehicleController::maxSteerAngle)
      .field("maxMotorTorque", &VehicleController::maxMotorTorque)
      .field("maxBrakeTorque", &VehicleController::maxBrakeTorque)
      .field("handbrakeTorque", &VehicleController::handbrakeTorque)
      .field("engineBrakeTorque", &VehicleController::engineBrakeTorque)
      .field("topSpeed", &VehicleController::topSpeed)
      .field("reverseTopSpeed", &VehicleController::reverseTopSpeed)
      .field("idleRpm", &VehicleController::idleRpm)
      .field("maxRpm", &VehicleController::maxRpm)
      .field("gearRatios", &VehicleController::gearRatios)
      .field("reverseRatio", &VehicleController::reverseRatio)
      .field("finalDrive", &VehicleController::finalDrive)
      .field("torqueCurve", &VehicleController::torqueCurve)
      .field("engineSound", &VehicleController::engineSound)
      .check([](const VehicleController& v, FieldFaults& out) {
        // An empty wheel list is reported as a fault on the field; wheels whose collider is unset
        // are not checked here, and the controller skips them.
        if (v.wheels.empty()) out.emplace_back("wheels", "a vehicle needs wheels, got none");
      })
      .method("resetVehicle", &VehicleController::resetVehicle)
      .method("gameOver", &VehicleController::gameOver);
  r.add<VehicleStandardInput, Behaviour>("VehicleStandardInput")
      .field("vehicle", &VehicleStandardInput::vehicle)
      .field("forward", &VehicleStandardInput::forward)
      .field("reverse", &VehicleStandardInput::reverse)
      .field("handbrake", &VehicleStandardInput::handbrake)
      .field("continuousForwardAndReverse", &VehicleStandardInput::continuousForwardAndReverse)
      .field("resetKey", &VehicleStandardInput::resetKey)
      .method("Racepressed", &VehicleStandardInput::Racepressed)
      .method("Reset", &VehicleStandardInput::Reset)
      .method("Reverseepressed", &VehicleStandardInput::Reverseepressed)
      .method("handBrakePulled", &VehicleStandardInput::handBrakePulled)
      .method("handBrakeReleased", &VehicleStandardInput::handBrakeReleased)
      .method("Reset_values", &VehicleStandardInput::Reset_values);
}

}  // namespace farm
