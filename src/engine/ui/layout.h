// Canvas and rect layout. A Canvas is the root of a UI tree, laid out for a reference
// screen (800 x 480) and scaled to the World's Screen by height: scale = height / 480, so
// a wider screen adds room at the sides. Elements carry a RectTransform (beside the
// object's Transform, which UI layout ignores) anchored to a corner, edge, centre or
// stretched inside the nearest parent RectTransform.
//
// Units: canvas units for anchored position and size delta (reference pixels, y up);
// screen pixels (origin bottom left, y up) for screenRect(). Rects are computed on demand
// from the current fields and screen, so nothing goes stale.
//
// Must not touch: drawing, input devices.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace farm::ui {

class Canvas final : public Component {
 public:
  static constexpr float kReferenceWidth = 800.0f;
  static constexpr float kReferenceHeight = 480.0f;

  // Canvases with higher order draw on top; equal orders keep creation order.
  int sortingOrder = 0;

  // Screen pixels per canvas unit for the World's screen.
  float scale() const;
  // The canvas's own rect in canvas units: (0, 0, screen width / scale, 480).
  Rect canvasRect() const;

  Canvas();
  // The live canvases of `world` that no live canvas above contains (nested ones draw and
  // take hits with their parent), lowest sortingOrder first, ties in creation order.
  static std::vector<Canvas*> topLevel(World& world);

 protected:
  void onLiveChanged(bool live) override;

 private:
  uint64_t order_;
};

class RectTransform final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f};     // pivot, from the anchors' reference point
  Vec2 sizeDelta{100.0f, 100.0f};  // size beyond the anchors' span

  // Rect in the canvas's units, origin at the canvas's bottom left.
  Rect canvasRect() const;
  // Rect in screen pixels (canvas rect times the canvas scale). An element with no canvas
  // above it lays out in screen pixels at scale 1.
  Rect screenRect() const;
  // The pivot's position relative to the parent rect's pivot, in canvas units (what a
  // transform's local position is to a UI element). Setting it moves anchoredPosition.
  Vec2 localPosition() const;
  void setLocalPosition(Vec2 p);

  // The Canvas this element belongs to (nearest above it, itself included); nullptr if none.
  Canvas* canvas() const;
  // The nearest RectTransform above this one; nullptr at the canvas.
  RectTransform* parentRect() const;

  // Lays out a child rect inside `parent` (both canvas units); the one formula the layout uses.
  static Rect place(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta);
};

}  // namespace farm::ui
