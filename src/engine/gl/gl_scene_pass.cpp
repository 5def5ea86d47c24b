/*
 * Draws the 3D view of a frame, camera by camera. drawScene picks the window's target or a smaller
 * one that upscale stretches at the end, and calls drawCamera for each camera. That renders the
 * shadow maps, culls and orders the draws, uploads their instances and sets the uniforms, then
 * draws opaque batches, sky and transparent draws in that order. The batches find their instance
 * data by position, so the lists must not be reordered between upload and drawing.
 */
#include "engine/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace farm::gl {

namespace {

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Draws sharing mesh, texture, tiling and shading go out as one instanced call.
bool sameBatch(const Visible& a, const Visible& b) {
  // Colour, emission and received shadows may differ inside a batch because they travel with each
  // instance. Mirroring may not, since the front-face winding is set once for the whole run.
  return a.mesh->owner == b.mesh->owner && a.draw->look.texture == b.draw->look.texture &&
         a.draw->look.tiling == b.draw->look.tiling && a.draw->look.unlit == b.draw->look.unlit && a.mirrored == b.mirrored;
}

// Compares the same fields as sameBatch, so draws that can share a call end up side by side; a
// field added to one belongs in the other too. Distance comes last, which makes the first draw of
// each run its nearest.
bool batchOrder(const Visible& a, const Visible& b) {
  if (a.mesh->owner != b.mesh->owner) return a.mesh->owner < b.mesh->owner;
  if (a.draw->look.texture != b.draw->look.texture) return a.draw->look.texture < b.draw->look.texture;
  if (a.draw->look.tiling.x != b.draw->look.tiling.x) return a.draw->look.tiling.x < b.draw->look.tiling.x;
  if (a.draw->look.tiling.y != b.draw->look.tiling.y) return a.draw->look.tiling.y < b.draw->look.tiling.y;
  if (a.draw->look.unlit != b.draw->look.unlit) return a.draw->look.unlit < b.draw->look.unlit;
  if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
  return a.distance < b.distance;
}

}  // namespace

void GlRenderer::Impl::setSceneUniforms(const CameraDesc& cam, const SceneFrame& frame, const LightDesc* sun, bool shadows,
                                        const Mat4& shadowMatrix, float texelWorld) {
  const EnvironmentDesc& env = frame.environment;
  CameraUniforms& c = cameraUniforms;
  // Each program notes the stamp of the pass whose uniforms it holds, so after this step none of
  // them counts as current.
  ++cameraStamp;
  c.viewProj = cam.projection * cam.view;
  c.shadowMatrix = shadowMatrix;
  // In world units, 1.5 shadow texels: a texel of 0.06 m gives 0.09 m.
  c.normalOffset = shadows ? texelWorld * 1.5f : 0.0f;
  c.shadowTexel = shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f;
  c.ambient = rgb(env.ambient) * env.ambientIntensity;
  // The direction must not be zero, as normalizing it would give NaN.
  c.toSun = sun ? -glm::normalize(sun->direction) : Vec3(0, 1, 0);
  c.sunColor = sun ? rgb(sun->color) * sun->intensity : Vec3(0.0f);
  c.cameraPosition = cam.position;

  // The lights that reach nearest the camera, up to the shader's limit.
  std::vector<const LightDesc*> locals;
  for (const LightDesc& l : frame.lights)
    if (l.kind != LightDesc::Kind::Directional && l.range > 0 && l.intensity > 0) locals.push_back(&l);
  // Sorts by the distance to the edge of a light's reach, not to its centre: one 20 m away with
  // range 15 scores 5 and goes before one 8 m away with range 2, which scores 6.
  std::sort(locals.begin(), locals.end(), [&](const LightDesc* a, const LightDesc* b) {
    return glm::length(a->position - cam.position) - a->range < glm::length(b->position - cam.position) - b->range;
  });
  if (locals.size() > shaders::kMaxLights) locals.resize(shaders::kMaxLights);
  for (size_t i = 0; i < locals.size(); ++i) {
    const LightDesc& l = *locals[i];
    c.lightPosition[i] = Vec4(l.position, l.range);
    c.lightColor[i] = Vec4(rgb(l.color) * l.intensity, 1);
    // Cosine of half the cone, so 60 degrees gives cos 30, about 0.87. Point lights get -2, which
    // lies below every cosine, so a cone test against it cannot fail.
    const float edge =
        l.kind == LightDesc::Kind::Spot ? std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f)) : -2.0f;
    c.lightDirection[i] = Vec4(glm::normalize(l.direction), edge);
  }
  c.lightCount = static_cast<int>(locals.size());
  c.fogParams = Vec3(env.fogStart, env.fogEnd, env.fogDensity);
  c.fogColor = rgb(env.fogColor);
  c.features = 0;
  // Vertex lighting wins over shadows, and the soft and moving bits are set only together with
  // kShadowed. movingShadows has to be settled by then, so the shadow pass comes first.
  if (settings.vertexLighting) c.features |= kVertexLit;
  else if (shadows) {
    c.features |= settings.softShadows ? kShadowed | kSoftShadows : kShadowed;
    if (movingShadows) c.features |= kMovingShadows;
  }
  if (c.lightCount > 0) c.features |= kLit;
  // Adds one because 0 in the two fog bits means no fog; ExponentialSquared (2) becomes 3 and
  // fills both.
  if (env.fog) c.features |= static_cast<uint32_t>(1 + static_cast<int>(env.fogMode)) << kFogShift;
}

// The copies of a merged draw of the run list[first..end), or 0 when the run goes out
// instanced. The software renderer in the browser sets up every instance of an instanced
// draw as a draw of its own, so runs of a small mesh go out as plain draws of copies of it.
int GlRenderer::Impl::copiesFor(const std::vector<Visible>& list, size_t first, size_t end, bool oneByOne) const {
  if (!settings.mergeInstances || oneByOne || end - first < 2) return 0;
  const size_t vertices = std::max<size_t>(1, list[first].mesh->vertexCount);
  // 24 vertices allow 170 copies, cut to 64; 500 allow 8; above 1024 fewer than 4 fit and the run
  // stays instanced. pushMerged and drawBatches both rely on this result, so it must depend on
  // nothing that changes between them.
  const int copies = static_cast<int>(std::min<size_t>(kMaxCopies, kCopiesVertexBudget / vertices));
  return copies >= 4 ? copies : 0;
}

// Fills and uploads the Instances blocks of the merged runs of `list` (opaque, in drawing
// order), a block for every `copies` of a run.
void GlRenderer::Impl::pushMerged(const std::vector<Visible>& list) {
  mergedData.clear();
  mergedOffsets.clear();
  // The alignment counted in floats: 256 bytes are 64.
  const size_t align = static_cast<size_t>(blockAlignment) / sizeof(float);
  for (size_t i = 0; i < list.size();) {
    size_t j = i + 1;
    while (j < list.size() && sameBatch(list[i], list[j])) ++j;
    const int copies = copiesFor(list, i, j, false);
    for (size_t k = i; copies && k < j; ++k) {
      // A run of 20 draws at 8 copies opens blocks at its draws 0, 8 and 16.
      if ((k - i) % static_cast<size_t>(copies) == 0) {
        // Rounds the start up to the alignment glBindBufferRange demands: with 64 floats, a size
        // of 100 becomes 128, byte offset 512.
        mergedData.resize((mergedData.size() + align - 1) / align * align);
        mergedOffsets.push_back(mergedData.size() * sizeof(float));
      }
      const MeshDraw& d = *list[k].draw;
      const float* m = glm::value_ptr(d.model);
      mergedData.insert(mergedData.end(), m, m + 16);
      // The inverse transpose keeps normals perpendicular to their surface under uneven scaling;
      // the model matrix must be invertible.
      const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(d.model)));
      // Uniform blocks in std140 layout give each mat3 column the room of four floats, hence the
      // padding zero.
      for (int c = 0; c < 3; ++c) mergedData.insert(mergedData.end(), {n[c].x, n[c].y, n[c].z, 0.0f});
      const Color& col = d.look.color;
      const Color& e = d.look.emission;
      // The emission's alpha slot carries the receive-shadows flag instead.
      mergedData.insert(mergedData.end(), {col.r, col.g, col.b, col.a, e.r, e.g, e.b, d.receiveShadows ? 1.0f : 0.0f});
    }
    i = j;
  }
  if (mergedOffsets.empty()) return;
  // Every block is bound whole, the last one too.
  const size_t bytes = mergedOffsets.back() + kMergedBlockBytes;
  // A last block with few copies leaves the vector short; padding it keeps glBufferData from
  // reading past its end.
  mergedData.resize(std::max(mergedData.size(), bytes / sizeof(float)));
  glBindBuffer(GL_UNIFORM_BUFFER, mergedBuffer);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes), mergedData.data(), GL_STREAM_DRAW);
}

// `base`: where the list's instances start in the instance buffer.
// `viewFlip`: the camera's view mirrors (ours do: they look along +z), so front faces
// turn clockwise on screen.
void GlRenderer::Impl::drawBatches(const std::vector<Visible>& list, bool oneByOne, size_t base, bool viewFlip) {
  SceneProgram* current = nullptr;
  size_t block = 0;  // the next merged run's first block in mergedOffsets
  for (size_t i = 0; i < list.size();) {
    size_t j = i + 1;
    if (!oneByOne)
      while (j < list.size() && sameBatch(list[i], list[j])) ++j;
    const MeshDraw& d = *list[i].draw;
    const int copies = copiesFor(list, i, j, oneByOne);
    // Either call may give null; the run is then skipped, but its blocks are still counted below.
    GpuMesh* m = copies ? copiesOf(*list[i].mesh, copies) : mesh(*list[i].mesh);
    const GLuint tex = texture(d.look.texture);
    SceneProgram* program = m ? sceneProgram(programKey(d, tex) | (copies ? kMerged : 0u)) : nullptr;
    if (program) {
      if (program != current) {
        useSceneProgram(*program);
        current = program;
      }
      // Two flips cancel out: a mirrored model under a mirroring view is counterclockwise again,
      // and only one of the two makes it clockwise.
      bindLook(*program, d, list[i].mirrored != viewFlip, tex);
    }
    if (program && copies) {
      drawCopies(*m, j - i, copies, block);
    } else if (program) {
      // An instance's place in the buffer is its place in the list plus the base, as drawCamera
      // pushed them in list order.
      bindInstances(*m, base + i);
      glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats.drawCalls;
      stats.meshesDrawn += static_cast<int>(j - i);
      const size_t triangles = (j - i) * static_cast<size_t>(m->indexCount) / 3;
      stats.triangles += static_cast<int>(triangles);
      submitted(triangles);
    }
    // Steps over the run's blocks, rounding up: 20 draws at 8 copies take 3. It runs even for a
    // skipped run, or later runs would read the wrong instances.
    if (copies) block += (j - i + static_cast<size_t>(copies) - 1) / static_cast<size_t>(copies);
    i = j;
  }
  // The sky triangle may come next with face culling still on, so the last batch's winding must
  // not carry over.
  glFrontFace(GL_CCW);
}

// The program must already be in use, since glUniform2f writes to the current one. One call serves
// a whole run because sameBatch has matched texture, tiling and mirroring.
void GlRenderer::Impl::bindLook(SceneProgram& program, const MeshDraw& d, bool clockwise, GLuint tex) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  glBindSampler(0, repeatSampler);
  glUniform2f(program.loc("uTiling"), d.look.tiling.x, d.look.tiling.y);
  glFrontFace(clockwise ? GL_CW : GL_CCW);
}

// `count` instances of a run out of its merged blocks, from `block` on.
void GlRenderer::Impl::drawCopies(GpuMesh& m, size_t count, int copies, size_t block) {
  glBindVertexArray(m.copiesVao);
  for (size_t done = 0; done < count; done += static_cast<size_t>(copies), ++block) {
    // The last draw takes what is left: 20 instances at 8 copies go out as 8, 8 and 4. Its shorter
    // index count draws just the first 4 copies of the mesh.
    const size_t n = std::min(count - done, static_cast<size_t>(copies));
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, mergedBuffer, static_cast<GLintptr>(mergedOffsets[block]),
                      static_cast<GLsizeiptr>(kMergedBlockBytes));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n) * m.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    const size_t triangles = n * static_cast<size_t>(m.indexCount) / 3;
    stats.triangles += static_cast<int>(triangles);
    submitted(triangles);
  }
  stats.meshesDrawn += static_cast<int>(count);
}

void GlRenderer::Impl::drawSky(const CameraDesc& cam, const EnvironmentDesc& env) {
  glUseProgram(skyProgram);
  // Leads from clip space back to the world, which gives the sky a view direction for each pixel.
  const Mat4 inv = glm::inverse(cam.projection * cam.view);
  glUniformMatrix4fv(u(skyProgram, "uInverseViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(u(skyProgram, "uCameraPosition"), 1, glm::value_ptr(cam.position));
  // With fog on, the horizon takes the fog's colour so distant ground melts into the sky.
  const Vec3 horizon = env.fog ? glm::mix(rgb(env.skyHorizon), rgb(env.fogColor), 0.7f) : rgb(env.skyHorizon);
  glUniform3fv(u(skyProgram, "uTop"), 1, glm::value_ptr(rgb(env.skyTop)));
  glUniform3fv(u(skyProgram, "uHorizon"), 1, glm::value_ptr(horizon));
  glUniform3fv(u(skyProgram, "uGround"), 1, glm::value_ptr(env.fog ? horizon : rgb(env.skyGround)));
  // Sky at the far depth equals the cleared depth buffer, and GL_LESS would reject it there. Drawn
  // after the opaque meshes, it fills only the pixels they left open.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

// Points the GL at the camera's viewport of the target `fb` (w x h pixels) and clears it as
// the camera asks.
void GlRenderer::Impl::beginCamera(const CameraDesc& cam, GLuint fb, int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  const int vx = static_cast<int>(std::lround(cam.viewport.x * w));
  const int vy = static_cast<int>(std::lround(cam.viewport.y * h));
  // At least one pixel, however small the viewport fraction or the target.
  const int vw = std::max(1, static_cast<int>(std::lround(cam.viewport.width * w)));
  const int vh = std::max(1, static_cast<int>(std::lround(cam.viewport.height * h)));
  glViewport(vx, vy, vw, vh);
  // glClear ignores the viewport but obeys the scissor, so this confines the clear to the camera's
  // own part of the target.
  glScissor(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  // glClear leaves depth untouched while the depth mask is off, so the mask goes on first.
  glDepthMask(GL_TRUE);
  switch (cam.clear) {
    // The colour is not cleared, as drawSky later paints the pixels no opaque mesh covered.
    case CameraDesc::Clear::Sky: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraDesc::Clear::SolidColor:
      glClearColor(cam.background.r, cam.background.g, cam.background.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraDesc::Clear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraDesc::Clear::Nothing: break;
  }
}

// The camera's visible draws: the opaque ones in `ordered` (batched by mesh and look), the
// transparent ones in `transparent`, far to near.
void GlRenderer::Impl::cullAndOrder(const CameraDesc& cam, const SceneFrame& frame, std::vector<Visible>& ordered,
                                    std::vector<Visible>& transparent) {
  const auto planes = frustumPlanes(cam.projection * cam.view);
  visible.clear();
  for (const MeshDraw& d : frame.draws) {
    Vec3 c, hh;
    worldBox(d.mesh, d.model, c, hh);
    if (!boxVisible(planes, c, hh)) {
      ++stats.meshesCulled;
      continue;
    }
    const float distance = glm::length(c - cam.position);
    // The half extents' length is the radius of a sphere around the box. A negative level means
    // the draw is too small on screen to bother with.
    int level = lodLevel(glm::length(hh), distance, pixelsPerMetre);
    if (level < 0) {
      ++stats.meshesCulled;
      continue;
    }
    // Transparent draws keep their full mesh, though the tiniest have already been left out above.
    if (d.look.transparent) level = 0;
    // Holds pointers into the frame and the LOD cache, so both must stay put until the camera is
    // drawn. A negative determinant means an odd number of mirrored axes: scale (-1, 1, 1)
    // mirrors, (-1, -1, 1) only rotates.
    const Visible v{&d, &lods.level(d.mesh, level), distance, glm::determinant(glm::mat3(d.model)) < 0};
    (d.look.transparent ? transparent : visible).push_back(v);
  }
  // Batches by mesh and look, each front to back inside; batches ordered by their nearest.
  std::sort(visible.begin(), visible.end(), batchOrder);
  // A second sort is needed because a run's nearest draw is known only once the run is formed.
  // Runs spanning 12 to 40 m and 3 to 90 m swap whole, so the second goes first.
  std::vector<std::pair<float, std::pair<size_t, size_t>>> runs;
  for (size_t i = 0; i < visible.size();) {
    size_t j = i + 1;
    while (j < visible.size() && sameBatch(visible[i], visible[j])) ++j;
    runs.push_back({visible[i].distance, {i, j}});
    i = j;
  }
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ordered.reserve(visible.size());
  for (const auto& r : runs) ordered.insert(ordered.end(), visible.begin() + r.second.first, visible.begin() + r.second.second);
  // Blending depends on order, so these are sorted by distance alone and never grouped.
  std::sort(transparent.begin(), transparent.end(), [](const Visible& a, const Visible& b) { return a.distance > b.distance; });
}

void GlRenderer::Impl::drawCamera(const CameraDesc& cam, const SceneFrame& frame, GLuint fb, int w, int h) {
  const LightDesc* sun = nullptr;
  for (const LightDesc& l : frame.lights)
    if (l.kind == LightDesc::Kind::Directional && l.intensity > 0) {
      sun = &l;
      break;
    }
  const float fov = glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f));
  // At 720 pixels high, 60 degrees and detail 1 this is 720 / (2 * 0.577), about 624, so a metre
  // spans some 62 pixels at 10 m. The height is that of the scaled target, so a lower sceneScale
  // also coarsens meshes sooner.
  pixelsPerMetre = std::clamp(settings.detail, 0.1f, 4.0f) * std::max(1.0f, cam.viewport.height * static_cast<float>(h)) /
                   (2.0f * std::tan(fov * 0.5f));
  float texelWorld = 0;
  Mat4 shadowMatrix(1.0f);
  // If the map cannot be made, the camera is still drawn, just without shadows.
  const bool shadows = settings.shadows && sun && sun->shadows && ensureShadowMap(settings.shadowMapSize);
  // Comes before beginCamera because the shadow pass draws into framebuffers of its own.
  if (shadows) shadowMatrix = renderShadowMap(cam, *sun, frame, texelWorld);

  beginCamera(cam, fb, w, h);
  const bool viewFlip = glm::determinant(glm::mat3(cam.view)) < 0;
  std::vector<Visible> ordered, transparent;
  cullAndOrder(cam, frame, ordered, transparent);
  instanceData.clear();
  // Opaque first, then transparent: drawBatches gets 0 and ordered.size() as the bases of the two
  // lists.
  for (const Visible& v : ordered) pushInstance(*v.draw);
  for (const Visible& v : transparent) pushInstance(*v.draw);
  uploadInstances();
  pushMerged(ordered);

  setSceneUniforms(cam, frame, sun, shadows, shadowMatrix, texelWorld);
  glActiveTexture(GL_TEXTURE1);
  // Binds 0 when there are no shadows, so that no map of an earlier camera stays on the unit.
  glBindTexture(GL_TEXTURE_2D, shadows ? staticShadowDepth : 0);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shadows && movingShadows ? shadowDepth : 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  drawBatches(ordered, false, 0, viewFlip);
  // Has to precede the transparent draws: they write no depth, so a later sky would paint over
  // them.
  if (cam.clear == CameraDesc::Clear::Sky) drawSky(cam, frame.environment);
  if (!transparent.empty()) {
    glEnable(GL_BLEND);
    // Alpha has its own source factor of one so that an opaque target stays opaque: 0.5 over 1
    // gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Instances of the transparent draws follow the opaque ones in the buffer.
    drawBatches(transparent, true, ordered.size(), viewFlip);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  // Otherwise later clears and the upscale would be cut to this camera's viewport.
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  checkGl("scene pass");
}

void GlRenderer::Impl::drawScene(const SceneFrame& f) {
  // Without a camera the target keeps its old contents; clearing it is left to the caller.
  if (!ready || f.cameras.empty()) return;
  const float scale = std::clamp(settings.sceneScale, 0.25f, 1.0f);
  const bool scaled = scale < 0.999f;
  int w = width, h = height;
  GLuint fb = target;
  if (scaled) {
    w = std::max(1, static_cast<int>(std::lround(width * scale)));
    h = std::max(1, static_cast<int>(std::lround(height * scale)));
    if (!sceneTarget.ensure(w, h)) {
      clearTarget();
      return;
    }
    fb = sceneTarget.id();
    // Cleared whole, since cameras may cover only part of it or leave its colour as it was.
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const CameraDesc& cam : f.cameras) drawCamera(cam, f, fb, w, h);
  if (scaled) upscale(w, h);
  // Sweeps the caches every 300 drawn frames, and only after the last camera, when the mesh
  // pointers taken from lods are no longer needed.
  if (++frameCounter % 300 == 0) {
    sweep();
    lods.sweep();
  }
}

// Stretches the scene target (w x h pixels) over the whole target.
void GlRenderer::Impl::upscale(int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glUseProgram(upscaleProgram);
  glUniform1i(u(upscaleProgram, "uScene"), 0);
  // The part of full size the scene was drawn at: 640 of 1280 pixels gives 0.5.
  glUniform2f(u(upscaleProgram, "uRatio"), static_cast<float>(w) / static_cast<float>(width),
              static_cast<float>(h) / static_cast<float>(height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneTarget.colorTexture());
  // Takes off the repeating sampler bindLook left on this unit, so the texture's own filter and
  // wrap settings apply.
  glBindSampler(0, 0);
  glBindVertexArray(skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glBindVertexArray(0);
}

}  // namespace farm::gl
