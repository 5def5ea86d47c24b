// The OpenGL 3.3 core renderer, as a World Subsystem: its render hook draws the scene's
// cameras (sky, shadowed sun, point and spot lights, fog), its guiEnd hook draws the 2D
// layer (UI canvases, then the immediate-mode GUI pass) on top.
//
// What it draws comes from collectors (gl_collect.h) that turn the World's components into
// a SceneFrame and a Layer2D each frame; tests may set their own. The renderer owns its GL
// objects (shaders, uploaded meshes and textures, shadow map, framebuffers); they live as
// long as it and need the context that was current at init() to be current at every hook
// and at destruction.
//
// Built for the software renderer, where the thread that issues the draws shades every
// vertex and the fragment work is spread over the others: shaders are compiled per feature
// set (no branches on uniforms), distant draws use coarser copies of their meshes and
// sub-pixel ones are left out (gl_lod.h), and the shadows of still casters are drawn into a
// kept map that is redrawn only when the camera leaves its margin or one of them moves or
// goes (casters that come to rest cast from the per-frame map until then).
//
// Must not touch: game state, input, the window. No GL or SDL type appears here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/gl/gl_scene.h"

namespace farm::gl {

struct RenderSettings {
  bool shadows = true;
  int shadowMapSize = 1024;
  float shadowDistance = 30;    // metres from the camera that cast and receive shadows
  float sceneScale = 1;         // 3D resolution relative to the window (0.5 .. 1)
  bool vertexLighting = false;  // light per vertex, not per pixel (no shadows then)
  bool softShadows = false;     // four shadow-map taps a pixel instead of one
  // Scales the on-screen size by which distant draws take coarser copies and the tiniest
  // are left out (gl_lod.h): below 1, detail goes sooner.
  float detail = 1;
  // Blends between mipmap levels on scene textures; without it each pixel reads the nearest
  // level (on the software renderer half the texture cost of the ground and fields).
  bool trilinear = true;
  // Runs of one small mesh go out as plain draws of copies of it, each copy reading its
  // instance from a uniform block, instead of as instanced draws: the browser's software
  // renderer sets up each instance of an instanced draw as a draw of its own.
#ifdef __EMSCRIPTEN__
  bool mergeInstances = true;
#else
  bool mergeInstances = false;
#endif
  // Triangles drawn between flushes of the GL queue at full scene scale, fewer at a lower one
  // (0: only at the end of the frame). In the browser a flush ends the frame's render pass
  // and the next draw loads the whole target again, so there the frame goes out in one piece.
#ifdef __EMSCRIPTEN__
  int flushTriangles = 0;
#else
  int flushTriangles = 4000;
#endif
};

struct FrameStats {
  int drawCalls = 0;
  int meshesDrawn = 0;
  int meshesCulled = 0;
  int triangles = 0;        // camera passes
  int shadowTriangles = 0;  // shadow pass
  int shadowUpdates = 0;    // redraws of the still casters' shadow map
};

class GlRenderer final : public Subsystem {
 public:
  using SceneCollector = std::function<void(World&, SceneFrame&)>;
  using LayerCollector = std::function<void(World&, Layer2D&)>;

  GlRenderer();
  ~GlRenderer() override;

  // Compiles the shaders; the GL context must be current. False with the reason in `error`.
  bool init(std::string& error);
  bool ready() const;
  // Frees every GL object (the context must still be current); init() may run again.
  void shutdown();
  // Runs at shutdown(), for GL objects others made for this renderer (font atlases).
  void onShutdown(std::function<void()> fn);

  // Where frames go: a framebuffer object name (0: the window's) and its size in pixels.
  void setTarget(unsigned framebuffer, int width, int height);
  void setSettings(const RenderSettings& s);
  const RenderSettings& settings() const;

  void setSceneCollector(SceneCollector c);
  // 2D layers draw in the order added, after the scene (UI canvases first, GUI pass last).
  void addLayerCollector(LayerCollector c);

  // Draws one scene / 2D layer now, outside the frame hooks (tests, benchmarks).
  void drawScene(const SceneFrame& frame);
  void drawLayer(const Layer2D& layer);
  // Clears the target to opaque black (start of a frame with no camera).
  void clearTarget();

  const FrameStats& stats() const;

  void render(World& world) override;
  void guiEnd(World& world) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The target's pixels as RGBA8, rows top down (as image files store them).
std::vector<uint8_t> readTargetPixels(unsigned framebuffer, int width, int height);

}  // namespace farm::gl
