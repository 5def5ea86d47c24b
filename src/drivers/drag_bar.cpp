#include "drivers/drag_bar.h"

#include <algorithm>

#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"

namespace farm::drivers {

Vec2 BarHand::pointFor(const ui::Scrollbar& bar, float value) {
  const auto* rt = bar.getComponent<ui::RectTransform>();
  const Rect r = rt ? rt->screenRect() : Rect{0, 0, 0, 0};
  const float handle = std::clamp(bar.size, 0.0f, 1.0f);
  const float t = std::clamp(value, 0.0f, 1.0f) * (1 - handle) + handle * 0.5f;
  using D = ui::Scrollbar::Direction;
  switch (bar.direction) {
    case D::LeftToRight: return {r.x + t * r.width, r.y + r.height * 0.5f};
    case D::RightToLeft: return {r.x + (1 - t) * r.width, r.y + r.height * 0.5f};
    case D::BottomToTop: return {r.x + r.width * 0.5f, r.y + t * r.height};
    case D::TopToBottom: return {r.x + r.width * 0.5f, r.y + (1 - t) * r.height};
  }
  return r.center();
}

bool BarHand::dragTo(World& w, const std::string& path, float value) {
  GameObject* o = w.findByPath(path);
  const ui::Scrollbar* bar = o ? o->getComponent<ui::Scrollbar>() : nullptr;
  if (!bar) {
    error_ = "no scroll bar at '" + path + "'";
    return false;
  }
  if (down_ && path != path_) {
    release(w);
    return true;
  }
  if (!down_) {
    // On the handle where it is now, so the bar keeps its value until the finger moves.
    at_ = pointFor(*bar, bar->value());
    ui::touch(w, finger_, TouchPhase::Began, at_);
    down_ = true;
    path_ = path;
    return true;
  }
  at_ = pointFor(*bar, value);
  ui::touch(w, finger_, TouchPhase::Moved, at_);
  return true;
}

void BarHand::release(World& w) {
  if (!down_) return;
  ui::touch(w, finger_, TouchPhase::Ended, at_);
  down_ = false;
  path_.clear();
}

}  // namespace farm::drivers
