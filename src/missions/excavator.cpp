/*
 * Runs digging by drag bars and the hand-over that follows. A bar's drag events set `movement`,
 * which `Scroller::update` turns into rotation frame by frame until the drag ends. `Scoob` tracks
 * the bucket through `dig` and `counter`: a heap fills it, the dumper's bed empties it, and the
 * emptying that finds `counter` equal to `totaltimes` calls `GameManager::Receivemessage`. The
 * manager looks for the level controller and the follow camera on its own object, so it must sit
 * beside them.
 */
#include "missions/excavator.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/cameras/cameras.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/elements.h"
#include "level/game_controller.h"
#include "vehicle/camera_views.h"

namespace farm::game {

// ---- Scroller

ui::Scrollbar& Scroller::bar() const {
  ui::Scrollbar* b = getComponent<ui::Scrollbar>();
  if (!b) throw SceneFault("Scrollbar");
  return *b;
}

// The angles are read once and `currentEular` is then the working value: `update` writes it back
// whole, so a turn made elsewhere is overwritten at the next movement.
void Scroller::start() {
  movement = 0;
  currentEular = objecttorotate->localEulerAngles();
  cranesounds = world().resources().load<AudioClip>("Sounds/Crane");
  source = Ref<AudioSource>(objecttorotate->gameObject().getComponent<AudioSource>());
}

void Scroller::update() {
  // Scaling by frame time keeps the turn rate independent of the frame rate: speed 30 over 0.02 s
  // gives 0.6 degrees. For a limited part at 29.8 with `maxRotation` 30, the clamp then stops at
  // 30.
  const float step = speed * world().time().deltaTime();
  float& angle = isBody ? currentEular.y : currentEular.x;
  if (movement == 1 || movement == 2) {
    angle += movement == 1 ? step : -step;
    if (!isBody) angle = std::clamp(angle, static_cast<float>(minRotation), static_cast<float>(maxRotation));
    objecttorotate->setLocalEulerAngles(currentEular);
  }
  if (movement == 0) {
    ui::Scrollbar& b = bar();
    const float v = b.value();
    // Closes a share of the gap to 0.5: at 0.02 s the share is 0.1, so 0.9 becomes 0.86. The cap
    // at 1 keeps a frame longer than 0.2 s from overshooting the centre.
    b.setValue(v + (0.5f - v) * std::min(1.0f, kSpringFactor * world().time().deltaTime()));
  }
}

void Scroller::onBeginDrag(const ui::PointerEventData&) {
  AudioSource& s = *source;
  s.clip = cranesounds;
  s.loop = true;
  s.play();
}

// Sets only the direction; the turning goes on in `update` while the finger rests. A value of
// exactly 0.5 changes nothing, so the last direction holds.
void Scroller::onDrag(const ui::PointerEventData&) {
  const ui::Scrollbar& b = bar();
  if (b.value() > 0.5f && b.interactable) {
    movement = 1;
    if (b.value() > 0.95f) isDownclicked = true;
  }
  if (b.value() < 0.5f && b.interactable) {
    movement = 2;
    if (b.value() < 0.1f) isUpclicked = true;
  }
}

void Scroller::onEndDrag(const ui::PointerEventData&) { endDrag(); }

void Scroller::onDisable() {
  if (movement != 0) endDrag();
}

void Scroller::endDrag() {
  movement = 0;
  if (AudioSource* s = source.get()) {
    s->clip = nullptr;
    s->stop();
  }
}

// ---- Scoob

void Scoob::start() {
  counter = 0;
  showLoadsLeft();
}

// Adding one for a full bucket keeps the figure steady while digging: with `totaltimes` 3, the
// second load gives 3 - 2 + 1 = 2, and emptying it gives 1.
void Scoob::showLoadsLeft() {
  ui::Text* text = LoadsText.get();
  if (!text) return;
  // A full bucket is a load taken, not yet emptied.
  const int left = totaltimes - counter + (dig ? 1 : 0);
  text->text = "Loads left: " + std::to_string(std::max(left, 0));
  text->gameObject().setActive(left > 0);
}

void Scoob::onTriggerEnter(Collider& other) {
  const GameObject& c = other.gameObject();
  if (c.compareTag("DumperDirt") && dig) {
    if (sandinhand->activeSelf()) sandinhand->setActive(false);
    else dirtinhand->setActive(false);
    if (!dirtinDumper->gameObject().activeSelf()) dirtinDumper->gameObject().setActive(true);
    scale += kScaleStep;
    SandStorm->setActive(false);
    // Cleared before the calls below, or `showLoadsLeft` would still count this load as waiting.
    dig = false;
    showLoadsLeft();
    checkLoads();
  }
  if (c.compareTag("Dirt") && !dig) {
    dirtinhand->setActive(true);
    SandStorm->setActive(true);
    dig = true;
    ++counter;
  }
  if (c.compareTag("Sand") && !dig) {
    sandinhand->setActive(true);
    SandStorm->setActive(true);
    dig = true;
    ++counter;
  }
}

void Scoob::checkLoads() {
  // `counter` rose when the load was taken, so it matches here on the last emptying. Digging on
  // takes it past `totaltimes`, and no second message is sent.
  if (counter != totaltimes) return;
  GameObject* cam = world().find("Main Camera");
  GameManager* manager = cam ? cam->getComponent<GameManager>() : nullptr;
  if (!manager) throw SceneFault("\"Main Camera\" GameManager");
  manager->Receivemessage(gameover, typeid(Scoob));
  GameObject& root = transform().root().gameObject();
  if (Rigidbody* body = root.getComponent<Rigidbody>()) body->setKinematic(true);
  for (AudioSource* s : root.getComponentsInChildren<AudioSource>(true)) s->stop();
}

// ---- GameManager

void GameManager::Receivemessage(bool over, const std::type_info& t) {
  if (over) {
    GameController* gc = getComponent<GameController>();
    if (!gc) throw SceneFault("GameController");
    // Reported before the sounds are stopped, so a missing AudioSource faults only after the level
    // result has gone out.
    gc->GameOverMessage(kMissionCompleted);
    for (GameObject* o : {&*Dumper, &*Excuvator}) {
      AudioSource* s = o->getComponent<AudioSource>();
      if (!s) throw SceneFault(o->name() + " AudioSource");
      s->stop();
    }
    return;
  }
  if (t != typeid(Scoob)) return;
  DumperControls->setActive(true);
  ExcuvatorControls->setActive(false);
  excuvatorparking->setActive(false);
  dumperparking->setActive(true);
  auto* follow = getComponent<SmoothFollowCamera>();
  if (!follow) throw SceneFault("SmoothFollowCamera");
  // The panels and parking objects have already switched when this check can fault, so a fault
  // here leaves the camera on its old target.
  if (Targets.size() < 2) throw SceneFault("Targets[1]");
  follow->setTarget(&*Targets[1]);
  // The panel's camera, view and light buttons move to the dumper with the chosen view.
  handControlsTo(*Dumper, Excuvator->getComponent<VehicleViews>());
}

// ---- Rotatescript

void Rotatescript::update() { transform().rotate({0, Speed * kStep, 0}); }

void registerExcavatorTypes(Registry& r) {
  r.add<Scroller, Behaviour>("Scroller")
      .field("movement", &Scroller::movement)
      .field("objecttorotate", &Scroller::objecttorotate)
      .required()
      .field("maxRotation", &Scroller::maxRotation)
      .field("minRotation", &Scroller::minRotation)
      .field("speed", &Scroller::speed)
      .field("currentEular", &Scroller::currentEular)
      .field("isBody", &Scroller::isBody)
      .field("isUpclicked", &Scroller::isUpclicked)
      .field("isDownclicked", &Scroller::isDownclicked);
  r.add<Scoob, Behaviour>("Scoob")
      .field("sandinhand", &Scoob::sandinhand)
      .required()
      .field("dirtinhand", &Scoob::dirtinhand)
      .required()
      .field("SandStorm", &Scoob::SandStorm)
      .required()
      .field("dig", &Scoob::dig)
      .field("dirtinDumper", &Scoob::dirtinDumper)
      .field("totaltimes", &Scoob::totaltimes)
      .field("gameover", &Scoob::gameover)
      .field("LoadsText", &Scoob::LoadsText);
  r.add<GameManager, Behaviour>("GameManager")
      .field("Excuvator", &GameManager::Excuvator)
      .required()
      .field("Dumper", &GameManager::Dumper)
      .required()
      .field("ExcuvatorControls", &GameManager::ExcuvatorControls)
      .required()
      .field("DumperControls", &GameManager::DumperControls)
      .required()
      .field("excuvatorparking", &GameManager::excuvatorparking)
      .required()
      .field("dumperparking", &GameManager::dumperparking)
      .required()
      .field("Targets", &GameManager::Targets);
  r.add<Rotatescript, Behaviour>("Rotatescript").field("Speed", &Rotatescript::Speed);
}

}  // namespace farm::game
