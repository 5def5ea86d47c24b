// SDL events into the World's Input (private to the desktop backend): mouse, fingers
// (from events; SDL's touch-state queries miss pushed events), keys and game controllers.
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
struct Shortcut;

class EventBridge {
 public:
  EventBridge(World& world, SDL_Window* window, const std::vector<Shortcut>& shortcuts);
  ~EventBridge();
  EventBridge(const EventBridge&) = delete;
  EventBridge& operator=(const EventBridge&) = delete;

  void handle(const SDL_Event& e);
  // Focus lost: everything held lets go, so no key or finger sticks while away.
  void releaseAll();
  // Once a frame, after handle(): drag bars held by a shortcut slide to its value (a frame
  // after the press, so the press is seen first).
  void frame();

 private:
  Input* input();
  // A control of the shortcuts went down or up ("W", "pad:RightTrigger").
  void control(const std::string& name, bool down);
  // Presses the first of shortcut i's paths that is shown; false when none is.
  bool pressFirstShown(size_t i);
  Vec2 toPixels(float windowX, float windowY) const;
  World& world_;
  SDL_Window* window_;
  std::map<SDL_FingerID, int> fingers_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::unique_ptr<GamepadAxes> padAxes_;
  bool mouseTouch_ = false;
  struct Held {
    int count = 0;      // controls of the shortcut now down
    std::string path;   // the button it pressed
    bool pressedNow = false;  // this frame: the slide waits for the next
    bool rePress = false;     // its held control was hidden under the key: press it when shown
  };
  std::vector<Shortcut> shortcuts_;
  std::vector<Held> held_;
  bool triggerDown_[2] = {false, false};
};

}  // namespace farm::desktop
