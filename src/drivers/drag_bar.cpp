#include "drivers/drag_bar.h"

#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"

namespace farm::drivers {

void BarHand::useReflexes(Reflexes& r) {
  reflexes_ = &r;
  r.onFrame([this](World& w) {
    if (auto p = late_.take(w)) due_ = *p;
    // Held every frame, as a finger stays on the bar.
    if (due_.path.empty()) releaseNow(w);
    else dragNow(w, due_.path, due_.value);
  });
}

bool BarHand::dragTo(World& w, const std::string& path, float value) {
  if (!reflexes_) return dragNow(w, path, value);
  if (!w.findByPath(path)) {
    error_ = "no scroll bar at '" + path + "'";
    return false;
  }
  late_.decide(w, *reflexes_, Push{path, value}, true);
  return true;
}

void BarHand::release(World& w) {
  if (!reflexes_) return releaseNow(w);
  late_.decide(w, *reflexes_, Push{}, true);
}

bool BarHand::dragNow(World& w, const std::string& path, float value) {
  GameObject* o = w.findByPath(path);
  const ui::Scrollbar* bar = o ? o->getComponent<ui::Scrollbar>() : nullptr;
  if (!bar) {
    error_ = "no scroll bar at '" + path + "'";
    return false;
  }
  if (down_ && path != path_) {
    releaseNow(w);
    return true;
  }
  if (!down_) {
    // On the handle where it is now, so the bar keeps its value until the finger moves.
    at_ = bar->screenPoint(bar->value());
    ui::touch(w, finger_, TouchPhase::Began, at_);
    down_ = true;
    moved_ = false;
    path_ = path;
    return true;
  }
  Vec2 to = bar->screenPoint(value);
  // A handle already where the finger is wanted (left at an end by a pause) needs the finger
  // to move before the bar takes it as a drag: go a little way in first, as a finger would.
  if (!moved_ && glm::distance(to, at_) < 1.0f) to = bar->screenPoint(value + (value < 0.5f ? 0.1f : -0.1f));
  moved_ = true;
  at_ = to;
  ui::touch(w, finger_, TouchPhase::Moved, at_);
  return true;
}

void BarHand::releaseNow(World& w) {
  if (!down_) return;
  ui::touch(w, finger_, TouchPhase::Ended, at_);
  down_ = false;
  path_.clear();
}

}  // namespace farm::drivers
