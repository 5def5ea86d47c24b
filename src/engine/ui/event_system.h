// The pointer event system: turns touches (on the touch path) or the mouse (on the desktop
// path) into pointer-down / up / click / drag events on UI elements. A Subsystem; add it
// after Input so its beginFrame sees the frame's input (installUi does it in order).
//
// Path: touches press on every platform; off Android the left mouse button is one more
// pointer. A desktop run taking the phone's paths (--platform android) must feed the mouse
// in as touch 0, or the mouse presses nothing. While the World is suspended, presses held
// at that moment cancel and stay inert until lifted.
//
// Rules: a pointer going down hits the topmost element under it (canvases by sorting
// order, then depth first in child order: later siblings and children are on top); the
// press goes to the first object up the hierarchy from the hit that has a live
// PointerHandler. Pointer-up goes to that object wherever the pointer is then; click
// follows when the pointer is released over the same object. A press that moves more than
// dragThreshold pixels starts a drag there (begin drag, then drag on each move, end drag
// after the release's up and click). A cancelled touch gives up and end drag, no click.
//
// It also keeps the state of the driver calls (ui::press / release / tap, script_player.h).
// Must not touch: devices (it reads Input only), drawing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/ui/pointer.h"

namespace farm::ui {

class EventSystem final : public Subsystem {
 public:
  float dragThreshold = 5.0f;  // screen pixels

  // The topmost element under `screenPos` that takes pointers; nullptr if none.
  static GameObject* raycast(World& world, Vec2 screenPos);
  // The object a press on `hit` goes to: first up from `hit` with a live PointerHandler.
  static GameObject* handlerFor(GameObject* hit);
  // True on the phone's path (Android): touches only, no mouse pointer.
  static bool touchPath(World& world);

  // The object pointer `pointerId` holds pressed; nullptr when it is up.
  GameObject* pressedBy(int pointerId) const;

  void beginFrame(World& world) override;
  void sceneUnloading(World& world) override;
  void suspendChanged(World& world, bool suspended) override;

  // ---- driver state (used by ui::press / release / tap)
  struct DriverPress {
    std::string path;
    int pointerId = PointerEventData::kMouseId;
  };
  // Records a press made by a driver; returns the pointer it used.
  std::optional<int> driverPointerFor(std::string_view path) const;
  void noteDriverPress(std::string path, int pointerId);
  void forgetDriverPress(std::string_view path);
  // Schedules a driver release of `path` after the press has been seen by one dispatch.
  void scheduleRelease(World& world, std::string path);

 private:
  struct Pointer {
    int id = 0;
    bool down = false;
    Vec2 position{0.0f}, pressPosition{0.0f};
    Ref<GameObject> pressed;
    bool dragging = false;
    bool seen = false;
    bool ignore = false;  // held across a scene load: inert until lifted
  };
  void dispatch(World& world);
  void press(World& world, Pointer& p, Vec2 pos);
  void move(World& world, Pointer& p, Vec2 pos);
  void release(World& world, Pointer& p, Vec2 pos, bool cancelled);
  Pointer& pointer(int id);
  void runDueReleases(World& world);

  std::vector<Pointer> pointers_;
  std::vector<DriverPress> driverPresses_;
  struct PendingRelease {
    std::string path;
    long long dueFrame;
  };
  std::vector<PendingRelease> pendingReleases_;
  long long lastDispatch_ = -1;
};

}  // namespace farm::ui
