// The excavator missions. `Scroller`, on each drag bar (a UI scroll bar), turns one part of
// the excavator while the bar is held away from its centre (0.5): the body about its y axis
// without limits, the boom, arm or bucket about their x axis within [minRotation,
// maxRotation]; released, the bar glides back. `Scoob`, on the bucket's trigger, fills the
// bucket at a "Sand" or "Dirt" heap and empties it over the dumper's bed ("DumperDirt"),
// and after the last load tells `GameManager` on "Main Camera", which either completes the
// level or hands the player the dumper. `Rotatescript` spins a prop by a fixed step a frame.
//
// Angles in degrees. The parts' angles are read once, at start, as the engine reports them
// ([0, 360)), so a part must rest at 0 inside its limits. Speeds are degrees per second.
// Must not touch: the parts' positions and the dumper's driving (the control panel owns it).
#pragma once

#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/pointer.h"

namespace farm {
class Registry;
class AudioClip;
class AudioSource;
namespace ui {
class Scrollbar;
class Text;
}  // namespace ui
}  // namespace farm

namespace farm::game {

class Scroller final : public Behaviour, public ui::PointerHandler {
 public:
  static constexpr float kSpringFactor = 5;  // times frame time, towards 0.5

  int movement = 0;  // 0 at rest, 1 turning by +speed, 2 by -speed
  Ref<Transform> objecttorotate;
  int maxRotation = 0, minRotation = 0;
  float speed = 0;
  Vec3 currentEular{0.0f};
  bool isBody = false;
  bool isUpclicked = false;    // dragged below 0.1 once
  bool isDownclicked = false;  // dragged above 0.95 once

  void start() override;
  void update() override;
  void onBeginDrag(const ui::PointerEventData&) override;
  void onDrag(const ui::PointerEventData&) override;
  void onEndDrag(const ui::PointerEventData&) override;
  // Hidden or switched off mid-drag, the bar gets no drag end from the pointer: end it here,
  // or the part would turn on with no finger on it once the bar shows again.
  void onDisable() override;

 private:
  void endDrag();
  ui::Scrollbar& bar() const;
  std::shared_ptr<AudioClip> cranesounds;
  Ref<AudioSource> source;
};

class Scoob final : public Behaviour {
 public:
  static constexpr float kScaleStep = 0.016f;

  Ref<GameObject> sandinhand;
  Ref<GameObject> dirtinhand;
  Ref<GameObject> SandStorm;
  bool dig = false;  // the bucket is full
  Ref<Transform> dirtinDumper;
  int totaltimes = 0;
  bool gameover = false;  // the last emptying completes the level, else hands over to the dumper
  // Optional: says how many loads are still to empty ("Loads left: 2"), gone once none are.
  Ref<ui::Text> LoadsText;

  void start() override;
  void onTriggerEnter(Collider& other) override;

  int loads() const { return counter; }
  float loadScale() const { return scale; }

 private:
  void checkLoads();
  void showLoadsLeft();
  int counter = 0;
  float scale = 0.017f;  // grows per emptying; nothing reads it
};

class GameManager final : public Behaviour {
 public:
  Ref<GameObject> Excuvator;
  Ref<GameObject> Dumper;
  Ref<GameObject> ExcuvatorControls;
  Ref<GameObject> DumperControls;
  Ref<GameObject> excuvatorparking;
  Ref<GameObject> dumperparking;
  std::vector<Ref<Transform>> Targets;  // element 1: the dumper's camera target

  // `t` names the sender's behaviour type; only the bucket's hands over to the dumper (its
  // controls, parking and camera target, and the panel's camera, view and light buttons).
  void Receivemessage(bool gameover, const std::type_info& t);
};

class Rotatescript final : public Behaviour {
 public:
  static constexpr float kStep = 0.25f;  // degrees per frame per unit of Speed
  float Speed = 0;
  void update() override;
};

void registerExcavatorTypes(Registry& r);

}  // namespace farm::game
