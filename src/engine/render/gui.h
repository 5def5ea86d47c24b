// The immediate-mode GUI pass: behaviours draw textures from their gui() callback, and
// every draw lands in this frame's draw list, which the desktop renderer draws last (after
// the scene and the UI canvas) and tests read.
//
// Coordinates: GUI pixels, origin top left, y down, the size of World::screen(). `matrix`
// maps GUI pixels to GUI pixels and applies to each draw made while it is set.
//
// State rule: colour, depth and matrix are reset (white, 0, identity) once per frame, at
// guiBegin, before the first behaviour's gui(); they then carry over from one behaviour's
// callback to the next. A behaviour that changes them sets every one it relies on at the
// start of its callback (the steering wheel sets colour, depth and its rotation each call).
// Cleared at each guiBegin, the draw list holds only the frame's draws.
//
// Order: higher depth draws first, lower depth on top; equal depths in call order.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace farm {
namespace ui {
class Texture;
}

struct GuiDraw {
  Rect rect;  // GUI pixels, before `matrix`
  std::shared_ptr<const ui::Texture> texture;
  Color color;
  int depth = 0;
  Mat4 matrix{1.0f};
  int sequence = 0;  // call order within the frame

  // The rect's corners after `matrix`: top left, top right, bottom right, bottom left.
  std::vector<Vec2> corners() const;
};

class Gui final : public Subsystem {
 public:
  // The world's GUI pass, added on first use.
  static Gui& of(World& world);

  Color color{1, 1, 1, 1};  // tints the next draws
  int depth = 0;
  Mat4 matrix{1.0f};

  // Turns the following draws by `degrees` about `pivot` (GUI pixels); positive turns
  // clockwise on screen. Composes onto the current matrix: matrix = R(pivot) * matrix.
  void rotateAroundPivot(float degrees, Vec2 pivot);
  // Records a draw of `texture` stretched into `rect`. A null texture draws nothing.
  void drawTexture(Rect rect, std::shared_ptr<const ui::Texture> texture);

  // This frame's draws in drawing order (see Order above).
  std::vector<GuiDraw> drawList() const;
  // This frame's draws in call order.
  const std::vector<GuiDraw>& calls() const { return draws_; }

  // Screen point (origin bottom left) to GUI point (origin top left), and back.
  static Vec2 screenToGui(Vec2 screenPoint, const Screen& screen);
  static Vec2 guiToScreen(Vec2 guiPoint, const Screen& screen);

  void guiBegin(World& world) override;

 private:
  std::vector<GuiDraw> draws_;
};

}  // namespace farm
