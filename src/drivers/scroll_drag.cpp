/*
 * Drags a scroll bar with injected touches, then compares the bar's value with the target. begin
 * checks the bar, fixes both end points and puts the finger down; step is then called once a frame
 * until it returns true. moves_ carries the phase between calls: -1 is idle, 0 to kMoves counts
 * the moves sent.
 */
#include "drivers/scroll_drag.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"

namespace farm::drivers {

namespace {
ui::Scrollbar* barAt(World& w, const std::string& path) {
  GameObject* o = w.findByPath(path);
  return o ? o->getComponent<ui::Scrollbar>() : nullptr;
}
}  // namespace

// Finds the screen point of the handle's centre at `value`. The centre stays half a handle from
// either end: with size 0.2, value 1 gives 0.8 + 0.1 = 0.9 of the length, or 0.1 on a reversed
// bar. The bar and its RectTransform must exist, which begin checks first.
Vec2 ScrollDrag::pointFor(World& w, float value) const {
  ui::Scrollbar* bar = barAt(w, path_);
  const Rect r = bar->getComponent<ui::RectTransform>()->screenRect();
  const float handle = std::clamp(bar->size, 0.0f, 1.0f);
  float t = value * (1 - handle) + handle * 0.5f;
  using D = ui::Scrollbar::Direction;
  if (bar->direction == D::RightToLeft || bar->direction == D::TopToBottom) t = 1 - t;
  const Vec2 c = r.center();
  if (bar->direction == D::LeftToRight || bar->direction == D::RightToLeft) return {r.x + t * r.width, c.y};
  return {c.x, r.y + t * r.height};
}

bool ScrollDrag::begin(World& w, const std::string& path, float value) {
  error_.clear();
  path_ = path;
  target_ = std::clamp(value, 0.0f, 1.0f);
  ui::Scrollbar* bar = barAt(w, path);
  if (!bar || !bar->getComponent<ui::RectTransform>()) {
    error_ = "no scroll bar at '" + path + "'";
    return false;
  }
  if (!bar->gameObject().activeInHierarchy()) {
    error_ = "'" + path + "' is hidden";
    return false;
  }
  if (!bar->acceptsPointer()) {
    error_ = "'" + path + "' is not interactable";
    return false;
  }
  from_ = pointFor(w, bar->value());
  to_ = pointFor(w, target_);
  ui::touch(w, kFinger, TouchPhase::Began, from_);
  beganFrame_ = w.time().frameCount();
  moves_ = 0;
  return true;
}

bool ScrollDrag::step(World& w) {
  if (moves_ < 0) return true;
  // The press must reach the bar before the finger moves, or the bar takes the press where
  // the first move is and grabs the handle off-centre.
  if (w.time().frameCount() == beganFrame_) return false;
  if (moves_ < kMoves) {
    ++moves_;
    const float f = static_cast<float>(moves_) / kMoves;
    ui::touch(w, kFinger, TouchPhase::Moved, from_ + (to_ - from_) * f);
    return false;
  }
  // The last move already reached to_, so lifting there adds no travel.
  ui::touch(w, kFinger, TouchPhase::Ended, to_);
  moves_ = -1;
  ui::Scrollbar* bar = barAt(w, path_);
  if (!bar) error_ = "the scroll bar at '" + path_ + "' went away during the drag";
  else if (std::abs(bar->value() - target_) > 0.005f)
    error_ = "'" + path_ + "' reached " + std::to_string(bar->value()) + ", not " + std::to_string(target_);
  return true;
}

}  // namespace farm::drivers
