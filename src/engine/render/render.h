// The scene's presentation as plain data: cameras, lights, mesh renderers and the scene's
// environment (sky, fog, ambient). Headless runs keep all of it; the desktop renderer
// (gl_*) reads it through RenderWorld each frame. Nothing here touches GL or SDL.
//
// Components register with the world's RenderWorld while "enabled and active in
// hierarchy" (Component::onLiveChanged), so switching a camera or light off takes effect
// at once and lookups cost by live components, not scene size.
//
// Units: metres and degrees; colours linear 0..1; a camera's viewport is a rect in
// 0..1 of the screen (origin bottom left).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace farm {

class Registry;

class Camera final : public Component {
 public:
  enum class Clear : int { Sky, SolidColor, DepthOnly, Nothing };

  float depth = -1;           // higher draws later (on top)
  Rect viewport{0, 0, 1, 1};  // fraction of the screen, origin bottom left
  float fieldOfView = 60;     // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Clear clearFlags = Clear::Sky;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  // for SolidColor (and when there is no sky)

  Camera();
  // Order of creation; breaks depth ties and decides "first enabled".
  uint64_t creationOrder() const { return order_; }
  // Width / height of the camera's viewport on `screen`.
  float aspect(const Screen& screen) const;
  Mat4 viewMatrix() const;                            // world -> camera (camera looks along +z)
  Mat4 projectionMatrix(const Screen& screen) const;  // OpenGL clip conventions

  // The enabled camera on an object tagged "MainCamera", else the first enabled camera
  // (creation order); nullptr when none is enabled.
  static Camera* main(World& world);

 protected:
  void onLiveChanged(bool live) override;

 private:
  uint64_t order_;
};

class Light final : public Component {
 public:
  enum class Kind : int { Directional, Point, Spot };
  enum class Shadows : int { None, Hard, Soft };

  Kind kind = Kind::Point;
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float range = 10;      // point and spot, metres
  float spotAngle = 30;  // full cone angle, degrees
  Shadows shadows = Shadows::None;

  // Light travels along the object's forward (+z) for directional and spot lights.
  Vec3 direction() const { return transform().forward(); }

 protected:
  void onLiveChanged(bool live) override;
};

class LodGroup;

class MeshRenderer final : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  std::vector<std::shared_ptr<Material>> materials;  // one per mesh; the first is used
  bool castShadows = true;
  bool receiveShadows = true;

  // The first material (nullptr if none); setting replaces it (run time changes allowed).
  Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }
  void setMaterial(std::shared_ptr<Material> m);

  // What the desktop renderer keeps of this renderer between frames, valid while the
  // world stamp of its transform chain and the world's LOD generation stay the same (a
  // move, a reparent or a group going live or dead refreshes it). Only gl_collect.cpp
  // reads or writes it.
  struct DrawCache {
    uint64_t stamp = ~0ull;  // no transform has this stamp: the first frame refreshes
    uint64_t lodGeneration = 0;
    Mat4 model{1.0f};
    const LodGroup* group = nullptr;  // the nearest LodGroup above (or on) its object
    bool farSide = false;             // under that group's `far` object
  };
  mutable DrawCache drawCache;

 protected:
  void onLiveChanged(bool live) override;
};

// Distance levels for a group of props that come in hundreds (crop plants, tufts, fence
// runs). The renderers under the group's object draw while the nearest camera is within
// `distance` metres of the group's position (times the renderer's detail setting: nearer
// at low quality); beyond it the renderers under `far` (a descendant, optional) draw
// instead, so a distant field costs a few boxes, not its plants.
// Without `far` the group simply vanishes past the distance. The nearest group above a
// renderer decides for it. Only the desktop renderer reads it: headless runs and physics
// see every object as it is.
class LodGroup final : public Component {
 public:
  float distance = 50;
  Ref<GameObject> far;

  // Whether the stand-in shows for a camera `cameraDistance` metres away.
  bool showsFar(float cameraDistance) const { return cameraDistance > distance; }

 protected:
  void onLiveChanged(bool live) override;
};

// Sky, fog and ambient light of a scene.
struct EnvironmentSettings {
  enum class FogMode : int { Linear, Exponential, ExponentialSquared };

  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.72f, 0.80f, 0.88f, 1};
  float fogDensity = 0.01f;  // exponential modes
  float fogStart = 60;       // linear mode, metres from the camera
  float fogEnd = 300;
  Color skyTop{0.25f, 0.48f, 0.85f, 1};
  Color skyHorizon{0.75f, 0.85f, 0.95f, 1};
  Color skyGround{0.42f, 0.40f, 0.36f, 1};
  Color ambient{0.45f, 0.47f, 0.52f, 1};
  float ambientIntensity = 1;
  // The sky's and the fog's colours are multiplied by this while no directional light is on
  // (the sun switched off for the night); white changes nothing.
  Color nightTint{1, 1, 1, 1};
};

// The scene's environment, on any object: one per scene; the most recently enabled one
// wins, and without one the defaults of EnvironmentSettings apply.
class Environment final : public Component, public EnvironmentSettings {
 protected:
  void onLiveChanged(bool live) override;
};

// The live presentation components of one world. Added on first use (of()); the desktop
// renderer reads it, headless runs only keep it current.
class RenderWorld final : public Subsystem {
 public:
  static RenderWorld& of(World& world);

  // Enabled cameras, lowest depth first (ties by creation): the order they draw in.
  std::vector<Camera*> camerasInDrawOrder() const;
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Light*>& lights() const { return lights_; }
  // Whether a directional light is on: without one it is night (the sky takes the night
  // tint, night lamps come on).
  bool sunOn() const;
  const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
  const std::vector<LodGroup*>& lodGroups() const { return lodGroups_; }
  // Grows whenever a LodGroup goes live or dead: renderers' group memberships are stale.
  uint64_t lodGeneration() const { return lodGeneration_; }
  // The live environment component, or nullptr.
  Environment* environment() const { return environments_.empty() ? nullptr : environments_.back(); }
  // Its settings, or the defaults when there is none.
  const EnvironmentSettings& environmentSettings() const;

 private:
  friend class Camera;
  friend class Light;
  friend class MeshRenderer;
  friend class Environment;
  friend class LodGroup;
  template <class T>
  static void track(std::vector<T*>& list, T* c, bool live);
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<Environment*> environments_;
  std::vector<LodGroup*> lodGroups_;
  uint64_t lodGeneration_ = 1;
};

// Camera, Light, MeshRenderer, LodGroup, Environment with their fields.
void registerRenderTypes(Registry& registry);
// The "mesh" and "material" resource kinds.
void registerRenderResources(Resources& resources);

}  // namespace farm
