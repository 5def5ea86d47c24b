/*
 * Turns SDL events into input for the World: handle() takes one event at a time and injects mouse,
 * touch and key changes into Input, with positions in drawable pixels counted from the bottom
 * left. The stick works the other way round: handle() only stores its position, and Input reads it
 * through the axis source registered in the constructor. Between events the bridge remembers which
 * fingers, triggers and mouse touch are down, so that a release matches its press. releaseAll()
 * drops that state together with Input's, for times when the real release events may not arrive.
 */
#include "engine/platform/event_bridge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/desktop.h"
#include "engine/ui/key_shortcuts.h"

namespace farm::desktop {

// The left stick as the virtual axes; a dead zone keeps a resting stick at zero.
class GamepadAxes final : public AxisSource {
 public:
  static constexpr float kDeadZone = 0.2f;
  float horizontal = 0, vertical = 0;
  float axisValue(std::string_view axis, const Input&) const override {
    if (axis == "Horizontal") return horizontal;
    if (axis == "Vertical") return vertical;
    return 0;
  }
  // Rescales what lies beyond the dead zone, so the value grows from 0 at its edge instead of
  // jumping to 0.2: a raw 19660 is about 0.6 and gives (0.6 - 0.2) / 0.8 = 0.5. The clamp is for
  // -32768, which would otherwise fall just below -1.
  static float shape(Sint16 raw) {
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    if (std::abs(v) < kDeadZone) return 0;
    return std::copysign((std::abs(v) - kDeadZone) / (1 - kDeadZone), v);
  }
};

// Works on scancodes, so a name stands for a key's place on the keyboard and not for the letter
// the player's layout puts there. The table lookups rely on SDL numbering each range without gaps;
// 0 follows 9 there, which is why "0" ends the digits. A key without a name gives nullptr, and
// handle() ignores it.
const char* inputKeyName(int sc) {
  static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                  "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  static const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return letters[sc - SDL_SCANCODE_A];
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return digits[sc - SDL_SCANCODE_1];
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return fkeys[sc - SDL_SCANCODE_F1];
  switch (sc) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return "Escape";  // the phone's back key is Escape
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return "Return";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    case SDL_SCANCODE_LEFT: return "Left";
    case SDL_SCANCODE_RIGHT: return "Right";
    case SDL_SCANCODE_UP: return "Up";
    case SDL_SCANCODE_DOWN: return "Down";
    case SDL_SCANCODE_LSHIFT: return "LeftShift";
    case SDL_SCANCODE_RSHIFT: return "RightShift";
    case SDL_SCANCODE_LCTRL: return "LeftControl";
    case SDL_SCANCODE_RCTRL: return "RightControl";
    case SDL_SCANCODE_LALT: return "LeftAlt";
    case SDL_SCANCODE_RALT: return "RightAlt";
    default: return nullptr;
  }
}

namespace {

// Buttons not listed, such as the guide button and the stick clicks, give nullptr and press no
// "Pad" key.
const char* padButtonName(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "A";
    case SDL_CONTROLLER_BUTTON_B: return "B";
    case SDL_CONTROLLER_BUTTON_X: return "X";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_START: return "Start";
    case SDL_CONTROLLER_BUTTON_BACK: return "Back";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LeftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "DpadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "DpadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "DpadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "DpadRight";
    default: return nullptr;
  }
}

}  // namespace

EventBridge::EventBridge(World& world, SDL_Window* window)
    : world_(world), window_(window), padAxes_(std::make_unique<GamepadAxes>()) {
  if (Input* in = input()) in->addAxisSource(padAxes_.get());
}

EventBridge::~EventBridge() {
  // The window goes: no key of it stays held, nor the buttons its keys press.
  if (Input* in = input()) {
    in->releaseAll();
    // Input was handed a bare pointer, so the source has to be taken out before padAxes_ is freed
    // with the other members.
    in->removeAxisSource(padAxes_.get());
  }
  if (auto* keys = world_.get<ui::KeyShortcuts>()) keys->releaseAll(world_);
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

Input* EventBridge::input() { return world_.get<Input>(); }

// Scales window coordinates to drawable pixels, which differ on high-DPI displays, and flips y to
// count upwards. With a 1280 x 720 window and a 2560 x 1440 drawable, (100, 50) becomes (200,
// 1340). The max keeps a window of size zero from dividing by zero.
Vec2 EventBridge::toPixels(float x, float y) const {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  const float sx = static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
  const float sy = static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
  return {x * sx, static_cast<float>(dh) - y * sy};
}

// With the fingers forgotten, later motion or lifting of a finger still on the screen is ignored
// until it touches down anew. The stick reads zero until its next motion event.
void EventBridge::releaseAll() {
  triggerDown_[0] = triggerDown_[1] = false;
  if (Input* in = input()) in->releaseAll();
  fingers_.clear();
  mouseTouch_ = false;
  padAxes_->horizontal = padAxes_->vertical = 0;
}

void EventBridge::handle(const SDL_Event& e) {
  Input* in = input();
  if (!in) return;
  const bool touchPath = world_.application().platform() == PlatformCode::Android;
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      // SDL's mouse copy of a touch; the finger events below carry the same touch.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      const Vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      in->injectMousePosition(p);
      if (mouseTouch_) in->injectTouch(0, TouchPhase::Moved, p);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const Vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      in->injectMousePosition(p);
      int button = -1;
      if (e.button.button == SDL_BUTTON_LEFT) button = Input::kMouseLeft;
      if (e.button.button == SDL_BUTTON_RIGHT) button = Input::kMouseRight;
      if (e.button.button == SDL_BUTTON_MIDDLE) button = Input::kMouseMiddle;
      if (button >= 0) in->injectMouseButton(button, down);
      // On the phone's path the left button is finger 0.
      if (button == Input::kMouseLeft && touchPath && down != mouseTouch_) {
        // Reached only when the state changes, so a button let go after releaseAll() sends no
        // second Ended.
        mouseTouch_ = down;
        in->injectTouch(0, down ? TouchPhase::Began : TouchPhase::Ended, p);
      }
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int dw = 1, dh = 1;
      SDL_GL_GetDrawableSize(window_, &dw, &dh);
      // SDL gives finger positions as fractions of the window with y downwards: (0.25, 0.25) on an
      // 800 x 600 drawable is (200, 450).
      const Vec2 p{e.tfinger.x * static_cast<float>(dw), (1.0f - e.tfinger.y) * static_cast<float>(dh)};
      auto it = fingers_.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        int id = in->nextFreeFingerId();
        // Finger 0 belongs to the mouse while its left button acts as a touch.
        if (id == 0 && mouseTouch_) id = 1;
        // A finger already known keeps its number if a second down arrives without an up.
        if (it != fingers_.end()) id = it->second;
        fingers_[e.tfinger.fingerId] = id;
        in->injectTouch(id, TouchPhase::Began, p);
      } else if (it != fingers_.end()) {
        in->injectTouch(it->second, e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, p);
        if (e.type == SDL_FINGERUP) fingers_.erase(it);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;
      if (const char* name = inputKeyName(e.key.keysym.scancode)) in->injectKey(name, e.type == SDL_KEYDOWN);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        // The added event carries a device index but the removed event an instance id, so pads are
        // stored under the instance id for the lookup on removal to find them.
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        Log::info(std::string("game controller: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto p = pads_.find(e.cdevice.which); p != pads_.end()) {
        SDL_GameControllerClose(p->second);
        pads_.erase(p);
        // An unplugged pad sends no motion back to the centre, so a stick held at that moment
        // would stay pushed. All pads share this one pair of values.
        padAxes_->horizontal = padAxes_->vertical = 0;
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) padAxes_->horizontal = GamepadAxes::shape(e.caxis.value);
      // Stick up reads negative in SDL; up is +1 on our axis.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) padAxes_->vertical = -GamepadAxes::shape(e.caxis.value);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // Hysteresis: a trigger resting near the threshold does not flicker the press.
        const int t = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 1 : 0;
        const float v = static_cast<float>(e.caxis.value) / 32767.0f;
        // Pressed above 0.5 and let go at 0.3 or below: readings of 0.45, 0.55, 0.4 and 0.25 press
        // at 0.55, hold through 0.4 and release at 0.25.
        const bool now = triggerDown_[t] ? v > 0.3f : v > 0.5f;
        if (now != triggerDown_[t]) {
          triggerDown_[t] = now;
          in->injectKey(t ? "PadRightTrigger" : "PadLeftTrigger", now);
        }
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      // Back and B also act as Escape, and A as Return, so one press of B injects both "Escape"
      // and "PadB".
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK || e.cbutton.button == SDL_CONTROLLER_BUTTON_B)
        in->injectKey("Escape", down);
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) in->injectKey("Return", down);
      if (const char* name = padButtonName(e.cbutton.button)) in->injectKey(std::string("Pad") + name, down);
      break;
    }
    default: break;
  }
}

}  // namespace farm::desktop
