// SDL events into the World's Input (private to the desktop backend): mouse, fingers
// (from events; SDL's touch-state queries miss pushed events), keys and game controllers
// (their buttons as the keys "Pad" + name). Which keys press which on-screen buttons is not
// the bridge's: ui::KeyShortcuts reads them from Input, whatever fed them.
//
// Positions go from window points (origin top left) to drawable pixels, origin bottom
// left, y up, as Input wants. On the Android code path the mouse also stands in for
// touch 0. Lives for one desktop run; the World and window outlive it.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace farm {
class World;
class Input;
}  // namespace farm

namespace farm::desktop {

// SDL scancode to the Input key name ("Left", "A", "F11"); nullptr for keys Input lacks.
const char* inputKeyName(int scancode);

class GamepadAxes;

class EventBridge {
 public:
  EventBridge(World& world, SDL_Window* window);
  ~EventBridge();
  EventBridge(const EventBridge&) = delete;
  EventBridge& operator=(const EventBridge&) = delete;

  void handle(const SDL_Event& e);
  // Focus lost: everything held lets go, so no key or finger sticks while away.
  void releaseAll();

 private:
  Input* input();
  Vec2 toPixels(float windowX, float windowY) const;
  World& world_;
  SDL_Window* window_;
  std::map<SDL_FingerID, int> fingers_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::unique_ptr<GamepadAxes> padAxes_;
  bool mouseTouch_ = false;
  bool triggerDown_[2] = {false, false};
};

}  // namespace farm::desktop
