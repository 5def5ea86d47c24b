/*
 * Tracks the live render components of a world and answers what a renderer asks about them: the
 * cameras in drawing order, the environment in force, whether a directional light is on.
 * Components add and remove themselves in onLiveChanged through FARM_TRACK, and the first one to
 * go live creates the RenderWorld. Camera turns its transform and lens settings into view and
 * projection matrices. The functions at the end give the registry its field names and the resource
 * system its mesh and material factories.
 */
#include "engine/render/render.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/reflect.h"
#include "engine/render/particles.h"

namespace farm {
namespace {
// Shared by all worlds and not synchronised, so cameras have to be constructed on one thread. The
// first camera gets 1.
uint64_t g_cameraCount = 0;
}

// ---------------------------------------------------------------- RenderWorld

RenderWorld& RenderWorld::of(World& world) {
  if (auto* r = world.get<RenderWorld>()) return *r;
  return world.add(std::make_unique<RenderWorld>());
}

// Removes before adding, so a component is listed at most once, and one that goes live again moves
// to the end.
template <class T>
void RenderWorld::track(std::vector<T*>& list, T* c, bool live) {
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end()) list.erase(it);
  if (live) list.push_back(c);
}

// Goes live: registers (adding the service); goes dead: unregisters if the service exists.
#define FARM_TRACK(list)                                                   \
  if (live) RenderWorld::track(RenderWorld::of(world()).list, this, true); \
  else if (auto* rw = world().get<RenderWorld>()) RenderWorld::track(rw->list, this, false)

std::vector<Camera*> RenderWorld::camerasInDrawOrder() const {
  std::vector<Camera*> out;
  for (Camera* c : cameras_)
    if (!c->gameObject().isDestroyed()) out.push_back(c);
  // Creation numbers differ between cameras, so ties in depth have a fixed order although
  // std::sort is not stable. Depths 1, 0, 0 created in that order draw as second, third, first.
  std::sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->creationOrder() < b->creationOrder();
  });
  return out;
}

// With a live environment the reference points into that component, so use it at once rather than
// keep it; otherwise it is a static set of defaults.
const EnvironmentSettings& RenderWorld::environmentSettings() const {
  static const EnvironmentSettings defaults;
  if (Environment* e = environment()) return *e;
  return defaults;
}

// ---------------------------------------------------------------- Camera

Camera::Camera() : order_(++g_cameraCount) {}

void Camera::onLiveChanged(bool live) { FARM_TRACK(cameras_); }

// The viewport is a fraction of the screen: width 0.5 and height 1 on 1920 x 1080 give 960 / 1080,
// about 0.89. A zero height gives 1 instead of a division by zero.
float Camera::aspect(const Screen& screen) const {
  const float w = viewport.width * static_cast<float>(screen.width);
  const float h = viewport.height * static_cast<float>(screen.height);
  return h > 0 ? w / h : 1.0f;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Built from position and rotation alone, so the object's scale does not distort the view. For
  // an unrotated camera at z = -10, the origin lands at z = 10 after the inverse and at -10 after
  // the mirroring, in front of GL's eye.
  const Mat4 pose = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // Our cameras look along +z; GL's eye looks along -z. Mirroring z keeps screen x and y.
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix(const Screen& screen) const {
  // glm takes the vertical angle, so fieldOfView is vertical and in degrees, and a wider viewport
  // shows more at the sides. nearClip has to be above 0 and differ from farClip.
  return glm::perspective(glm::radians(fieldOfView), aspect(screen), nearClip, farClip);
}

// A tagged, enabled camera wins. Failing that, the earliest created live camera is taken, whatever
// its depth; null when there is none. Looking does not create the RenderWorld.
Camera* Camera::main(World& world) {
  for (GameObject* o : world.findAllWithTag("MainCamera"))
    for (Camera* c : o->getComponents<Camera>())
      if (c->isActiveAndEnabled() && !o->isDestroyed()) return c;
  auto* rw = world.get<RenderWorld>();
  if (!rw) return nullptr;
  Camera* first = nullptr;
  for (Camera* c : rw->cameras())
    if (c->gameObject().isDestroyed()) continue;
    else if (!first || c->creationOrder() < first->creationOrder()) first = c;
  return first;
}

// ---------------------------------------------------------------- the others

void Light::onLiveChanged(bool live) { FARM_TRACK(lights_); }

// Looks at the kind only: a directional light of intensity 0 still counts.
bool RenderWorld::sunOn() const {
  for (const Light* l : lights_)
    if (l->kind == Light::Kind::Directional) return true;
  return false;
}

// Replaces the first slot and leaves further ones alone.
void MeshRenderer::setMaterial(std::shared_ptr<Material> m) {
  if (materials.empty()) materials.push_back(std::move(m));
  else materials.front() = std::move(m);
}

void MeshRenderer::onLiveChanged(bool live) { FARM_TRACK(renderers_); }

void Environment::onLiveChanged(bool live) { FARM_TRACK(environments_); }

void LodGroup::onLiveChanged(bool live) {
  FARM_TRACK(lodGroups_);
  // Moves on with each change of membership, after the list is updated, so a reader that remembers
  // the last number can tell that its copy is stale. Editing a group's distances does not change
  // it here.
  if (auto* rw = world().get<RenderWorld>()) ++rw->lodGeneration_;
}

#undef FARM_TRACK

// ---------------------------------------------------------------- registration

void registerRenderTypes(Registry& r) {
  // The numbers beside the enum names here and below have to match the enum's own values;
  // reordering an enum without these tables would make a name select another value.
  r.add<Camera>("Camera")
      .field("depth", &Camera::depth)
      .field("viewport", &Camera::viewport)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .enumField("clearFlags", &Camera::clearFlags, {{"Sky", 0}, {"SolidColor", 1}, {"DepthOnly", 2}, {"Nothing", 3}})
      .field("backgroundColor", &Camera::backgroundColor);
  r.add<Light>("Light")
      .enumField("kind", &Light::kind, {{"Directional", 0}, {"Point", 1}, {"Spot", 2}})
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spotAngle", &Light::spotAngle)
      .enumField("shadows", &Light::shadows, {{"None", 0}, {"Hard", 1}, {"Soft", 2}});
  r.add<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .field("materials", &MeshRenderer::materials)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("receiveShadows", &MeshRenderer::receiveShadows);
  r.add<LodGroup>("LodGroup").field("distance", &LodGroup::distance).field("far", &LodGroup::far);
  r.add<Environment>("Environment")
      .field("fog", &Environment::fog)
      .enumField("fogMode", &Environment::fogMode, {{"Linear", 0}, {"Exponential", 1}, {"ExponentialSquared", 2}})
      .field("fogColor", &Environment::fogColor)
      .field("fogDensity", &Environment::fogDensity)
      .field("fogStart", &Environment::fogStart)
      .field("fogEnd", &Environment::fogEnd)
      .field("skyTop", &Environment::skyTop)
      .field("skyHorizon", &Environment::skyHorizon)
      .field("skyGround", &Environment::skyGround)
      .field("ambient", &Environment::ambient)
      .field("ambientIntensity", &Environment::ambientIntensity)
      .field("nightTint", &Environment::nightTint);
  registerParticleTypes(r);
}

void registerRenderResources(Resources& resources) {
  resources.registerKind("mesh", [](std::string_view path) { return loadMeshResource(path); });
  // The factory holds a reference to `resources`, which it needs for textures, so it must not be
  // called after that object is gone.
  resources.registerKind("material", [&resources](std::string_view path) { return loadMaterialResource(resources, path); });
}

}  // namespace farm
