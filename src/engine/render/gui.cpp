/*
 * Records each textured rectangle drawn in a frame with the tint, depth and matrix set at that
 * moment, so later state changes leave earlier draws alone. guiBegin clears the list and the
 * state, drawTexture appends, and drawList returns a sorted copy.
 */
#include "engine/render/gui.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace farm {

std::vector<Vec2> GuiDraw::corners() const {
  const Vec2 pts[4] = {{rect.x, rect.y},
                       {rect.x + rect.width, rect.y},
                       {rect.x + rect.width, rect.y + rect.height},
                       {rect.x, rect.y + rect.height}};
  std::vector<Vec2> out;
  for (Vec2 p : pts) {
    const Vec4 q = matrix * Vec4(p, 0, 1);
    out.emplace_back(q.x, q.y);
  }
  return out;
}

Gui& Gui::of(World& world) {
  if (auto* g = world.get<Gui>()) return *g;
  return world.add(std::make_unique<Gui>());
}

void Gui::rotateAroundPivot(float degrees, Vec2 pivot) {
  // With y down, a positive turn about +z carries +x towards +y: clockwise on screen.
  Mat4 r = glm::translate(Mat4(1.0f), Vec3(pivot, 0));
  r = glm::rotate(r, glm::radians(degrees), Vec3(0, 0, 1));
  r = glm::translate(r, Vec3(-pivot, 0));
  // Multiplying on the left applies this turn after those already in the matrix, so the pivot is a
  // point in final GUI pixels.
  matrix = r * matrix;
}

void Gui::drawTexture(Rect rect, std::shared_ptr<const ui::Texture> texture) {
  if (!texture) return;
  draws_.push_back({rect, std::move(texture), color, depth, matrix, static_cast<int>(draws_.size())});
}

std::vector<GuiDraw> Gui::drawList() const {
  std::vector<GuiDraw> out = draws_;
  // The sort must be stable: depths 0, 5, 0 come out as calls 1, 0, 2.
  std::stable_sort(out.begin(), out.end(), [](const GuiDraw& a, const GuiDraw& b) { return a.depth > b.depth; });
  return out;
}

// The flip is its own inverse: at height 1080, y 100 becomes 980 and 980 becomes 100.
Vec2 Gui::screenToGui(Vec2 p, const Screen& screen) { return {p.x, static_cast<float>(screen.height) - p.y}; }
Vec2 Gui::guiToScreen(Vec2 p, const Screen& screen) { return {p.x, static_cast<float>(screen.height) - p.y}; }

void Gui::guiBegin(World&) {
  draws_.clear();
  color = Color{1, 1, 1, 1};
  depth = 0;
  matrix = Mat4(1.0f);
}

}  // namespace farm
