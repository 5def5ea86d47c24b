/*
 * Works out where UI elements lie by walking up the Transform tree at each call, with no cached
 * rects. An element asks its container for a rect, which asks its own container in turn, until a
 * canvas or the bare screen ends the recursion; place() turns a container's rect into the child's.
 * Canvases also enter themselves in a per-world list as they go live, which topLevel() filters and
 * sorts.
 */
#include "engine/ui/layout.h"

#include <algorithm>

#include "engine/core/world.h"

namespace farm::ui {
namespace {

uint64_t g_canvasCount = 0;

// The live canvases of one world, so finding them costs by canvases, not scene size.
class LiveCanvases final : public Subsystem {
 public:
  // Borrowed pointers: a canvas takes itself out through onLiveChanged(false).
  std::vector<Canvas*> list;
};

}  // namespace

Canvas::Canvas() : order_(++g_canvasCount) {}

void Canvas::onLiveChanged(bool live) {
  auto* set = world().get<LiveCanvases>();
  if (!set) {
    if (!live) return;
    set = &world().add(std::make_unique<LiveCanvases>());
  }
  // Erasing first keeps one entry per canvas even if live is reported twice.
  std::erase(set->list, this);
  if (live) set->list.push_back(this);
}

std::vector<Canvas*> Canvas::topLevel(World& world) {
  std::vector<Canvas*> out;
  auto* set = world.get<LiveCanvases>();
  if (!set) return out;
  for (Canvas* c : set->list) {
    if (c->gameObject().isDestroyed()) continue;
    bool nested = false;
    // The walk goes on past a switched-off canvas, so a canvas under one is still top level unless
    // a live canvas sits higher up.
    for (const Transform* t = c->transform().parent(); t && !nested; t = t->parent())
      if (const Canvas* above = t->gameObject().getComponent<Canvas>()) nested = above->isActiveAndEnabled();
    if (!nested) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->order_ < b->order_;
  });
  return out;
}

float Canvas::scale() const {
  const int h = world().screen().height;
  // A screen 720 pixels high gives 1.5. Zero height gives 1, which keeps the division in
  // canvasRect() finite.
  return h > 0 ? static_cast<float>(h) / kReferenceHeight : 1.0f;
}

Rect Canvas::canvasRect() const {
  const float s = scale();
  return {0, 0, static_cast<float>(world().screen().width) / s, kReferenceHeight};
}

Canvas* RectTransform::canvas() const {
  for (Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().getComponent<Canvas>()) return c;
  return nullptr;
}

RectTransform* RectTransform::parentRect() const {
  if (gameObject().getComponent<Canvas>()) return nullptr;
  for (Transform* t = transform().parent(); t; t = t->parent()) {
    // Tested before the canvas check, so a RectTransform on the canvas object itself is returned
    // as the parent.
    if (RectTransform* r = t->gameObject().getComponent<RectTransform>()) return r;
    if (t->gameObject().getComponent<Canvas>()) return nullptr;
  }
  return nullptr;
}

// In an 800 x 480 parent at the origin, with both anchors and the pivot at (1, 0), position (-10,
// 20) and size (100, 50), the pivot lands at (790, 20) and the corner at (690, 20).
Rect RectTransform::place(const Rect& parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta) {
  const Vec2 origin{parent.x, parent.y}, extent{parent.width, parent.height};
  const Vec2 lo = origin + aMin * extent, hi = origin + aMax * extent;
  const Vec2 size = (hi - lo) + sizeDelta;
  const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
  const Vec2 corner = pivotAt - size * pivot;
  return {corner.x, corner.y, size.x, size.y};
}

namespace {

// The rect children lay out in: the parent element's, the canvas's, or the bare screen.
Rect containerOf(const RectTransform& r) {
  if (RectTransform* p = r.parentRect()) return p->canvasRect();
  if (Canvas* c = r.canvas()) return c->canvasRect();
  return {0, 0, static_cast<float>(r.world().screen().width), static_cast<float>(r.world().screen().height)};
}

}  // namespace

Rect RectTransform::canvasRect() const {
  // The canvas's own rect is the screen, whatever its fields say.
  if (Canvas* c = gameObject().getComponent<Canvas>()) return c->canvasRect();
  return place(containerOf(*this), anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

Rect RectTransform::screenRect() const {
  const Rect r = canvasRect();
  const Canvas* c = canvas();
  const float s = c ? c->scale() : 1.0f;
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Vec2 RectTransform::localPosition() const {
  const Rect parent = containerOf(*this);
  const Rect own = canvasRect();
  const Vec2 parentPivot{0.5f, 0.5f};
  const RectTransform* p = parentRect();
  // Without a parent RectTransform, positions count from the container's centre.
  const Vec2 pp = p ? p->pivot : parentPivot;
  const Vec2 parentPivotAt{parent.x + parent.width * pp.x, parent.y + parent.height * pp.y};
  const Vec2 ownPivotAt{own.x + own.width * pivot.x, own.y + own.height * pivot.y};
  return ownPivotAt - parentPivotAt;
}

// Moving anchoredPosition shifts the pivot one for one, so adding the difference lands it on p.
void RectTransform::setLocalPosition(Vec2 p) { anchoredPosition += p - localPosition(); }

}  // namespace farm::ui
