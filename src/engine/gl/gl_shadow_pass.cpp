#include "engine/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"

namespace farm::gl {

bool GlRenderer::Impl::makeDepthTarget(int size, GLuint& texture, GLuint& fbo) {
  texture = makeTargetTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, size, size);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlRenderer::Impl::freeShadowMaps() {
  GLuint fbos[] = {shadowFbo, staticShadowFbo};
  GLuint depths[] = {shadowDepth, staticShadowDepth};
  for (GLuint f : fbos)
    if (f) glDeleteFramebuffers(1, &f);
  for (GLuint t : depths)
    if (t) glDeleteTextures(1, &t);
  shadowFbo = staticShadowFbo = shadowDepth = staticShadowDepth = 0;
  staticShadowValid = false;
  shadowRadius = 0;
}

// The map of the moving casters, and the one that keeps the still casters between updates.
bool GlRenderer::Impl::ensureShadowMap(int size) {
  if (shadowFbo && shadowSize == size) return true;
  freeShadowMaps();
  shadowSize = size;
  const bool ok = makeDepthTarget(size, shadowDepth, shadowFbo) && makeDepthTarget(size, staticShadowDepth, staticShadowFbo);
  if (!ok) {
    Log::error("GL shadow map framebuffer is incomplete; shadows are off");
    freeShadowMaps();
  }
  return ok;
}

// Instanced depth draws of `list` (sorted by mesh) into the bound shadow framebuffer.
void GlRenderer::Impl::drawCasters(const std::vector<Visible>& list) {
  if (list.empty()) return;
  instanceData.clear();
  for (const Visible& v : list) pushInstance(*v.draw);
  uploadInstances();
  for (size_t i = 0; i < list.size();) {
    size_t j = i + 1;
    while (j < list.size() && list[j].mesh->owner == list[i].mesh->owner) ++j;
    if (GpuMesh* m = mesh(*list[i].mesh)) {
      bindInstances(*m, i);
      glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats.drawCalls;
      const size_t triangles = (j - i) * static_cast<size_t>(m->indexCount) / 3;
      stats.shadowTriangles += static_cast<int>(triangles);
      submitted(triangles);
    }
    i = j;
  }
}

// Where the sun's view of the camera's shadowed part of its frustum looks from: its
// world-to-clip matrix, and the world size of a map texel in `texelWorld`.
Mat4 GlRenderer::Impl::fitShadowFrustum(const CameraDesc& cam, const LightDesc& sun, float& texelWorld) {
  const Mat4 inv = glm::inverse(cam.projection * cam.view);
  Vec3 corners[8];
  int k = 0;
  for (float z : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float x : {-1.0f, 1.0f}) {
        const Vec4 p = inv * Vec4(x, y, z, 1);
        corners[k++] = Vec3(p) / p.w;
      }
  // Cut the frustum at the shadow distance: view depth is linear along each edge.
  const float cut =
      std::clamp((settings.shadowDistance - cam.nearClip) / std::max(cam.farClip - cam.nearClip, 1e-3f), 0.0f, 1.0f);
  for (int i = 0; i < 4; ++i) corners[4 + i] = corners[i] + (corners[4 + i] - corners[i]) * cut;
  Vec3 centre(0.0f);
  for (const Vec3& c : corners) centre += c;
  centre /= 8.0f;
  float radius = 0;
  for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
  radius = std::ceil(radius);

  const Vec3 dir = glm::normalize(sun.direction);
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  // The map reaches a quarter further than the camera needs, and is centred again only when
  // the camera's part would pass its edge: the still casters' map stays valid while the
  // camera moves and turns inside that margin. Centres fall on whole texels, so the
  // shadows do not shimmer when it moves.
  const float needed = radius;
  radius = std::ceil(needed * 1.25f);
  texelWorld = 2.0f * radius / static_cast<float>(shadowSize);
  const float reach = radius + 80.0f;  // casters up to this far towards the sun still cast
  const Mat4 lightRotation = glm::lookAt(Vec3(0.0f), dir, up);
  const Vec3 wanted = Vec3(lightRotation * Vec4(centre, 1));
  const float slack = radius - needed - texelWorld;
  if (radius != shadowRadius || lightRotation != shadowRotation ||
      glm::any(glm::greaterThan(glm::abs(wanted - shadowCentre), Vec3(slack)))) {
    shadowCentre = glm::round(wanted / texelWorld) * texelWorld;
    shadowRadius = radius;
    shadowRotation = lightRotation;
  }
  const Vec3 c = shadowCentre;
  const Mat4 lightView = glm::translate(Mat4(1.0f), Vec3(-c.x, -c.y, -c.z - reach)) * lightRotation;
  const Mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 0.0f, reach + radius);
  return lightProj * lightView;
}

// Sorts the casters the sun sees into the still ones (`visible`, with their tracks), the moving
// ones, and the still ones the kept map lacks (`joiningCasters`, their triangles counted in
// `joiningTriangles`); returns how many still casters the kept map holds already.
size_t GlRenderer::Impl::sortCasters(const SceneFrame& frame, const Mat4& lightVP, float texelWorld, size_t& joiningTriangles) {
  const auto planes = frustumPlanes(lightVP);
  const float texelsPerMetre = std::clamp(settings.detail, 0.1f, 4.0f) / texelWorld;
  visible.clear();
  movingCasters.clear();
  joiningCasters.clear();
  stillTracks.clear();
  ++shadowFrame;
  size_t keptSeen = 0;
  joiningTriangles = 0;
  for (const MeshDraw& d : frame.draws) {
    if (!d.castShadows || d.look.transparent) continue;
    Vec3 bc, h;
    worldBox(d.mesh, d.model, bc, h);
    if (!boxVisible(planes, bc, h)) continue;
    // Detail by the caster's size in texels of this orthographic map, not on screen: the
    // same from any camera position, so a moving camera leaves the still casters' map alone.
    const int seen = lodLevel(glm::length(h), 1.0f, texelsPerMetre);
    if (seen < 0) continue;
    // Shadows of distant casters are blurred anyway: never the full mesh past the first level.
    const MeshData* m = &lods.level(d.mesh, std::max(1, seen));
    CasterTrack* t = nullptr;
    if (d.id) {
      t = &casterTracks[d.id];
      if (t->mesh == d.mesh.owner.get() && t->model == d.model) ++t->stillFrames;
      else *t = {d.model, d.mesh.owner.get(), 0, 0};
      t->seen = shadowFrame;
      if (t->stillFrames < kStillFrames) t = nullptr;
    }
    const Visible v{&d, m, 0.0f, false};
    if (!t) {
      movingCasters.push_back(v);
      continue;
    }
    visible.push_back(v);
    stillTracks.push_back(t);
    if (t->keptIn == staticShadowGeneration && t->keptMesh == m->owner.get()) {
      ++keptSeen;
    } else {
      joiningCasters.push_back(v);
      joiningTriangles += m->indexCount / 3;
    }
  }
  return keptSeen;
}

// The sun's view of the part of the camera's frustum that shows shadows; returns the
// matrix from world to shadow-map coordinates (0..1), and the world size of a texel.
Mat4 GlRenderer::Impl::renderShadowMap(const CameraDesc& cam, const LightDesc& sun, const SceneFrame& frame, float& texelWorld) {
  const Mat4 lightVP = fitShadowFrustum(cam, sun, texelWorld);
  size_t joiningTriangles = 0;
  const size_t keptSeen = sortCasters(frame, lightVP, texelWorld, joiningTriangles);
  auto byMesh = [](const Visible& a, const Visible& b) { return a.mesh->owner < b.mesh->owner; };

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  // Both faces cast (front-face culling let light through the far walls of flat boxes);
  // the slope-scaled offset and the receivers' normal offset keep lit faces free of acne.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram);
  glUniformMatrix4fv(u(shadowProgram, "uViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
  glViewport(0, 0, shadowSize, shadowSize);

  // Casters that come to rest (a vehicle stopping, a crop patch coming into detail as the
  // camera nears) join the static map at its next redraw and cast from the per-frame map
  // till then, unless they would make that map cost a good part of a redraw.
  const bool stale = !staticShadowValid || lightVP != staticShadowViewProj || keptSeen != staticCasters;
  if (stale || joiningTriangles > staticTriangles / 4) {
    ++staticShadowGeneration;
    for (size_t i = 0; i < visible.size(); ++i) {
      stillTracks[i]->keptIn = staticShadowGeneration;
      stillTracks[i]->keptMesh = visible[i].mesh->owner.get();
    }
    std::sort(visible.begin(), visible.end(), byMesh);
    glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    const int before = stats.shadowTriangles;
    drawCasters(visible);
    staticShadowValid = true;
    staticShadowViewProj = lightVP;
    staticCasters = visible.size();
    staticTriangles = static_cast<size_t>(stats.shadowTriangles - before);
    ++stats.shadowUpdates;
  } else {
    movingCasters.insert(movingCasters.end(), joiningCasters.begin(), joiningCasters.end());
  }
  if (shadowFrame % 300 == 0) std::erase_if(casterTracks, [&](const auto& kv) { return kv.second.seen + 300 < shadowFrame; });
  // Moving casters go into a map of their own, sampled beside the kept one: copying the
  // kept map each frame made the software renderer wait for it to be drawn.
  movingShadows = !movingCasters.empty();
  if (movingShadows) {
    std::sort(movingCasters.begin(), movingCasters.end(), byMesh);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    drawCasters(movingCasters);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  checkGl("shadow pass");
  const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  return bias * lightVP;
}

}  // namespace farm::gl
