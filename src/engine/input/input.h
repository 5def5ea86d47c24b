// Input: the state of touches, mouse, keys and virtual axes that game code reads each frame,
// and the injection calls through which every device reaches it (desktop backend, headless
// runs, scripts, tests).
//
// Units: positions are screen pixels, origin bottom left, y up. Axes are in [-1, 1].
// Lifetime: one Input per World, added as a Subsystem before any other input consumer
// (pointer events, script player), so its beginFrame runs first.
//
// Frames: state is read as "this frame" between two beginFrame calls. Injection applies at
// once; the next beginFrame ages what came before it: down/up flags expire, touches that
// ended leave the list, touches that did not move become stationary. Injections made after
// beginFrame (by a backend pumping events later in the frame, or a behaviour) count for the
// frame in progress. A touch that begins and ends within one frame is seen as began in that
// frame and as ended in the next, so no tap is lost.
//
// Must not touch: UI, scenes, objects. Knows no device library.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace farm {

enum class TouchPhase : int { Began, Moved, Stationary, Ended, Cancelled };

// "began", "moved", "stationary", "ended", "cancelled"; false when the name is none of these.
bool touchPhaseFromName(std::string_view name, TouchPhase& out);
const char* touchPhaseName(TouchPhase p);

struct Touch {
  int fingerId = 0;  // stable while the finger is down; the index scripts and backends name
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0.0f};
  Vec2 deltaPosition{0.0f};  // movement since the previous frame
};

class Input;

// Something that feeds virtual axes (keys, the on-screen joystick, a gamepad). Registered
// with Input::addAxisSource and removed before it dies (components do it when they stop
// being live); Input keeps the raw pointer only between those two calls.
class AxisSource {
 public:
  virtual ~AxisSource() = default;
  // The source's value of `axis` in [-1, 1]; 0 for axes it does not feed.
  virtual float axisValue(std::string_view axis, const Input& input) const = 0;
};

class Input final : public Subsystem {
 public:
  static constexpr int kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2;

  Input();
  ~Input() override;

  // ---- touches, in list order (the order in which they began)
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // i in [0, touchCount()); out of range throws std::out_of_range.
  const Touch& touch(int i) const;
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* findTouch(int fingerId) const;
  // Lowest finger id not in use (scripted presses take it).
  int nextFreeFingerId() const;

  // ---- mouse
  Vec2 mousePosition() const { return mouse_; }
  bool mouseButton(int button) const;      // held
  bool mouseButtonDown(int button) const;  // went down this frame
  bool mouseButtonUp(int button) const;    // went up this frame

  // ---- keys by name: "Escape" (the back key), "Return", "Space", "Tab", "Backspace",
  // "Left", "Right", "Up", "Down", "A".."Z", "0".."9", "LeftShift", "RightShift",
  // "LeftControl", "RightControl", "LeftAlt", "RightAlt", "F1".."F12"; gamepad buttons as
  // "Pad" + "A", "B", "X", "Y", "Start", "Back", "LeftShoulder", "RightShoulder", "DpadUp",
  // "DpadDown", "DpadLeft", "DpadRight", "LeftTrigger", "RightTrigger".
  static bool isKeyName(std::string_view name);
  bool key(std::string_view name) const;
  bool keyDown(std::string_view name) const;
  bool keyUp(std::string_view name) const;
  // Any key went down this frame, claimed or not.
  bool anyKeyDown() const;
  // The key's current press went to an on-screen control (ui::KeyShortcuts): until its next
  // press, keyDown and keyUp read false for it, so a back key that closed a panel is not
  // also the back key. key() still reads it held (the axes keep their keys).
  void claimKey(std::string_view name);

  // ---- virtual axes: "Horizontal" and "Vertical". The value is the one of largest
  // magnitude among the sources (arrow keys and WASD built in, registered sources, the
  // scripted value), clamped to [-1, 1]. Raw: keys give -1, 0 or 1 with no smoothing.
  static bool isAxisName(std::string_view name);
  float axis(std::string_view name) const;
  void addAxisSource(AxisSource* source);
  void removeAxisSource(AxisSource* source);
  // The scripted value of an axis (scripts, tests); holds until set again (0 lets go).
  void setAxisValue(std::string_view name, float value);

  // ---- injection (backends, scripts, tests)
  // fingerId >= 0. Began adds the touch at the end of the list (a began for a finger
  // already down restarts it in place); moved/stationary update it; ended/cancelled mark
  // it, and it leaves the list at the next beginFrame. Moves of unknown fingers are ignored.
  void injectTouch(int fingerId, TouchPhase phase, Vec2 position);
  void injectMouseButton(int button, bool down);
  void injectMousePosition(Vec2 position);
  // Unknown key names are ignored with a warning (once per name).
  void injectKey(std::string_view name, bool down);
  // Lets go of everything held (focus lost): touches cancel, buttons and keys go up.
  void releaseAll();

  void beginFrame(World& world) override;
  void endFrame(World& world) override;
  // Suspension lets go of everything, as losing focus does.
  void suspendChanged(World&, bool suspended) override {
    if (suspended) releaseAll();
  }

 private:
  struct TouchState {
    Touch touch;
    long long stamp = 0;
    bool endPending = false;
    TouchPhase pendingPhase = TouchPhase::Ended;
    Vec2 lastFramePosition{0.0f};
  };
  struct ButtonState {
    bool held = false;
    bool claimed = false;
    long long downStamp = -1, upStamp = -1;
  };
  void age();
  void rebuildTouchList();
  const ButtonState* keyState(std::string_view name) const;

  long long epoch_ = 0;      // grows at each endFrame; what is injected now is stamped with it
  long long readEpoch_ = 0;  // epoch_ at the last beginFrame: flags stamped since then read as this frame's
  std::vector<TouchState> touchStates_;
  std::vector<Touch> touches_;
  Vec2 mouse_{0.0f};
  ButtonState mouseButtons_[3];
  std::unordered_map<std::string, ButtonState> keys_;
  std::vector<AxisSource*> sources_;
  std::unordered_map<std::string, float> scripted_;
  std::vector<std::string> warnedKeys_;
};

}  // namespace farm
