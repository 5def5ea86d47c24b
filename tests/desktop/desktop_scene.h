// A small built-in scene for the desktop tests: ground, a few boxes, a shadowed sun, fog,
// a sky camera, and a canvas with a panel and a title text at known places.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/gl/gl_scene.h"

namespace farm::test {

// Where the scene's canvas puts things, in canvas units (800 x 480 reference).
struct DemoLayout {
  static constexpr float kPanelSize = 80;  // top-left square panel, 10 units from the corner
  static constexpr float kPanelMargin = 10;
  static constexpr float kTitleWidth = 400, kTitleHeight = 60;  // top centre, 20 units down
  static constexpr float kTitleTop = 20;
  static constexpr int kTitleFont = 40;
  static constexpr Color kPanelColor{0.9f, 0.2f, 0.1f, 1};
  static constexpr Color kTitleColor{1, 1, 1, 1};
};

void buildDemoScene(World& world);

// A ready-made mesh of the unit box for hand-filled SceneFrames.
gl::MeshData boxMesh();

}  // namespace farm::test
