/*
 * Holds the state of touches, mouse, keys and axes, and tells this frame's events from older ones
 * by comparing stamps. Touch, button and key injections take effect at once and are stamped with
 * epoch_; beginFrame copies epoch_ to readEpoch_ and ages the touches, and endFrame advances
 * epoch_. A down or up query is true when its stamp is at or past readEpoch_, so no flag has to be
 * cleared. An event arriving between endFrame and beginFrame already carries the new epoch and is
 * read in the coming frame. touchStates_ is the working record; touches_ is the copy callers see.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"

namespace farm {

namespace {

// Letters, digits, F keys and pad buttons are not listed here; isKeyName tests those separately.
constexpr const char* kNamedKeys[] = {"Escape",     "Return",      "Space",        "Tab",     "Backspace",
                                      "Left",       "Right",       "Up",           "Down",    "LeftShift",
                                      "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt"};

// Arrows and WASD: raw -1 / 0 / 1.
class KeyAxes final : public AxisSource {
 public:
  float axisValue(std::string_view axis, const Input& in) const override {
    // Either key of a side counts once and opposite sides cancel: Left with A gives -1, Left with
    // D gives 0.
    auto pair = [&](const char* neg1, const char* neg2, const char* pos1, const char* pos2) {
      float v = 0;
      if (in.key(pos1) || in.key(pos2)) v += 1;
      if (in.key(neg1) || in.key(neg2)) v -= 1;
      return v;
    };
    if (axis == "Horizontal") return pair("Left", "A", "Right", "D");
    if (axis == "Vertical") return pair("Down", "S", "Up", "W");
    return 0;
  }
};

// Has no state of its own, so one instance serves every Input; axis() asks it directly and it is
// not in sources_.
const KeyAxes kKeyAxes;

constexpr const char* kPadButtons[] = {
    "A",      "B",        "X",        "Y",         "Start",       "Back",        "LeftShoulder", "RightShoulder",
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "LeftTrigger", "RightTrigger"};

}  // namespace

// `out` is left untouched when the name is unknown.
bool touchPhaseFromName(std::string_view name, TouchPhase& out) {
  static constexpr std::pair<const char*, TouchPhase> kNames[] = {{"began", TouchPhase::Began},
                                                                  {"moved", TouchPhase::Moved},
                                                                  {"stationary", TouchPhase::Stationary},
                                                                  {"ended", TouchPhase::Ended},
                                                                  {"cancelled", TouchPhase::Cancelled}};
  for (auto& [n, p] : kNames)
    if (name == n) {
      out = p;
      return true;
    }
  return false;
}

const char* touchPhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Stationary: return "stationary";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  // Reached only by a value outside the enum, such as one cast from an int.
  return "?";
}

Input::Input() = default;
Input::~Input() = default;

const Touch& Input::touch(int i) const {
  if (i < 0 || i >= touchCount())
    throw std::out_of_range("touch index " + std::to_string(i) + " of " + std::to_string(touchCount()));
  return touches_[static_cast<size_t>(i)];
}

// The pointer leads into touches_, so it holds only until the list is rebuilt by the next touch
// injection or beginFrame.
const Touch* Input::findTouch(int fingerId) const {
  for (const Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

// With ids 0 and 2 in use this returns 1. An ended touch keeps its id taken until age() drops it.
int Input::nextFreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = false;
    for (const TouchState& s : touchStates_) used = used || s.touch.fingerId == id;
    if (!used) return id;
  }
}

bool Input::mouseButton(int b) const { return b >= 0 && b < 3 && mouseButtons_[b].held; }
// Stamps start at -1, below every epoch, so an untouched button reads false. A press and release
// within one frame make both Down and Up true although the button is no longer held.
bool Input::mouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseButtons_[b].downStamp >= readEpoch_; }
bool Input::mouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseButtons_[b].upStamp >= readEpoch_; }

bool Input::isKeyName(std::string_view name) {
  for (const char* k : kNamedKeys)
    if (name == k) return true;
  if (name.starts_with("Pad"))
    for (const char* b : kPadButtons)
      if (name.substr(3) == b) return true;
  // Upper case only: "a" is not a key name. A lone "F" is accepted here as the letter.
  if (name.size() == 1) return (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9');
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    // The check on the first digit rejects padded forms such as "F01"; "F13" fails the range.
    return n >= 1 && n <= 12 && name[1] != '0';
  }
  return false;
}

// Null until the key's first press; only names that passed isKeyName get an entry.
const Input::ButtonState* Input::keyState(std::string_view name) const {
  auto it = keys_.find(std::string(name));
  return it == keys_.end() ? nullptr : &it->second;
}

bool Input::key(std::string_view name) const {
  const ButtonState* s = keyState(name);
  return s && s->held;
}
bool Input::keyDown(std::string_view name) const {
  const ButtonState* s = keyState(name);
  return s && !s->claimed && s->downStamp >= readEpoch_;
}
bool Input::keyUp(std::string_view name) const {
  const ButtonState* s = keyState(name);
  return s && !s->claimed && s->upStamp >= readEpoch_;
}
void Input::claimKey(std::string_view name) {
  // A key without an entry has no press to claim, so none is created.
  if (auto it = keys_.find(std::string(name)); it != keys_.end()) it->second.claimed = true;
}
bool Input::anyKeyDown() const {
  for (auto& [name, s] : keys_)
    if (s.downStamp >= readEpoch_) return true;
  return false;
}

bool Input::isAxisName(std::string_view name) { return name == "Horizontal" || name == "Vertical"; }

float Input::axis(std::string_view name) const {
  float best = kKeyAxes.axisValue(name, *this);
  auto consider = [&](float v) {
    // The strict comparison lets the earlier candidate win a tie: keys, then sources in the order
    // they were added, then the scripted value. Keys at -1 against a source at 1 give -1.
    // Non-finite values are skipped.
    if (std::isfinite(v) && std::abs(v) > std::abs(best)) best = v;
  };
  for (const AxisSource* s : sources_) consider(s->axisValue(name, *this));
  if (auto it = scripted_.find(std::string(name)); it != scripted_.end()) consider(it->second);
  return std::clamp(best, -1.0f, 1.0f);
}

void Input::addAxisSource(AxisSource* source) {
  if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Input::removeAxisSource(AxisSource* source) { std::erase(sources_, source); }

void Input::setAxisValue(std::string_view name, float value) {
  // A non-finite value is stored as 0, which lets go of the axis.
  scripted_[std::string(name)] = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

void Input::injectTouch(int fingerId, TouchPhase phase, Vec2 position) {
  if (fingerId < 0 || !std::isfinite(position.x) || !std::isfinite(position.y)) return;
  auto it =
      std::find_if(touchStates_.begin(), touchStates_.end(), [&](const TouchState& s) { return s.touch.fingerId == fingerId; });
  if (phase == TouchPhase::Began) {
    if (it == touchStates_.end()) {
      touchStates_.push_back({});
      // push_back may have moved the storage, so the iterator is taken again.
      it = touchStates_.end() - 1;
      // Starting from its own position gives a new touch a delta of zero.
      it->lastFramePosition = position;
    }
    it->touch = Touch{fingerId, TouchPhase::Began, position, position - it->lastFramePosition};
    it->stamp = epoch_;
    it->endPending = false;
    rebuildTouchList();
    return;
  }
  if (it == touchStates_.end()) return;
  TouchState& s = *it;
  // A finished touch accepts nothing but a new Began, so a late move cannot revive it.
  if (s.touch.phase == TouchPhase::Ended || s.touch.phase == TouchPhase::Cancelled) return;
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    if (s.touch.phase == TouchPhase::Began && s.stamp == epoch_) {
      // Began this frame: keep it "began" until the next frame so the press is seen.
      s.endPending = true;
      // age() turns the touch to this phase at the next beginFrame.
      s.pendingPhase = phase;
      s.touch.position = position;
      s.touch.deltaPosition = position - s.lastFramePosition;
      rebuildTouchList();
      return;
    }
  }
  // A move in the frame the finger went down stays "began": the press is what counts.
  const bool keepBegan =
      s.touch.phase == TouchPhase::Began && s.stamp == epoch_ && (phase == TouchPhase::Moved || phase == TouchPhase::Stationary);
  s.touch.phase = keepBegan ? TouchPhase::Began : phase;
  s.touch.position = position;
  // Measured from the position at the end of the last frame, so several moves in one frame add up:
  // 10 to 14 to 19 gives 9, not 5.
  s.touch.deltaPosition = position - s.lastFramePosition;
  s.stamp = epoch_;
  rebuildTouchList();
}

void Input::injectMouseButton(int button, bool down) {
  if (button < 0 || button >= 3) return;
  ButtonState& b = mouseButtons_[button];
  if (b.held == down) return;
  b.held = down;
  if (down) b.claimed = false;  // a new press is nobody's yet
  (down ? b.downStamp : b.upStamp) = epoch_;
}

void Input::injectMousePosition(Vec2 position) {
  if (std::isfinite(position.x) && std::isfinite(position.y)) mouse_ = position;
}

void Input::injectKey(std::string_view name, bool down) {
  if (!isKeyName(name)) {
    if (std::find(warnedKeys_.begin(), warnedKeys_.end(), name) == warnedKeys_.end()) {
      warnedKeys_.emplace_back(name);
      Log::warning("input: unknown key \"" + std::string(name) + "\" ignored");
    }
    return;
  }
  ButtonState& b = keys_[std::string(name)];
  // A repeated down from keyboard auto-repeat changes nothing, so keyDown does not fire again
  // while the key is held.
  if (b.held == down) return;
  b.held = down;
  if (down) b.claimed = false;  // a new press is nobody's yet
  (down ? b.downStamp : b.upStamp) = epoch_;
}

// Touches go through injectTouch, so one that began this frame is still seen as began and turns
// cancelled in the next. That call neither adds nor removes entries here, which keeps the loop
// valid.
void Input::releaseAll() {
  for (TouchState& s : touchStates_)
    if (s.touch.phase != TouchPhase::Ended && s.touch.phase != TouchPhase::Cancelled)
      injectTouch(s.touch.fingerId, TouchPhase::Cancelled, s.touch.position);
  for (int b = 0; b < 3; ++b) injectMouseButton(b, false);
  for (auto& [name, s] : keys_)
    if (s.held) {
      // `claimed` is kept, so letting go of a claimed key does not show up in keyUp.
      s.held = false;
      s.upStamp = epoch_;
    }
}

// A tap within epoch 7 stays Began with its end pending; at epoch 8 it becomes Ended and is
// stamped 8; at epoch 9 it is erased. Each phase is thus visible for one frame.
void Input::age() {
  std::erase_if(touchStates_, [&](const TouchState& s) {
    return s.stamp < epoch_ && !s.endPending && (s.touch.phase == TouchPhase::Ended || s.touch.phase == TouchPhase::Cancelled);
  });
  for (TouchState& s : touchStates_) {
    // Injected after the last endFrame: it belongs to the frame now starting and keeps its phase
    // and delta.
    if (s.stamp >= epoch_) continue;
    if (s.endPending) {
      s.touch.phase = s.pendingPhase;
      s.endPending = false;
      s.stamp = epoch_;
    } else {
      s.touch.phase = TouchPhase::Stationary;
    }
    // endFrame has stored this same position, so the delta comes to zero.
    s.touch.deltaPosition = s.touch.position - s.lastFramePosition;
  }
  rebuildTouchList();
}

void Input::rebuildTouchList() {
  touches_.clear();
  for (const TouchState& s : touchStates_) touches_.push_back(s.touch);
}

void Input::beginFrame(World&) {
  readEpoch_ = epoch_;
  age();
}

void Input::endFrame(World&) {
  // Has to happen at the end of the frame, because touches injected before the next beginFrame
  // already measure their delta from here.
  for (TouchState& s : touchStates_) s.lastFramePosition = s.touch.position;
  ++epoch_;
}

}  // namespace farm
