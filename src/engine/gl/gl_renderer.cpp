/*
 * Keeps the GL side of a frame: GL copies of meshes and textures, compiled scene shader variants,
 * packed instance data and the order of drawing. init must succeed before render or guiEnd do
 * anything. render lets the scene collector fill a reused SceneFrame and draws it; guiEnd then
 * does the same with a 2D layer for each layer collector. Meshes and textures are cached by the
 * address of their source with a weak owner beside it, so an entry whose owner died is replaced on
 * use or dropped by sweep. shutdown runs the hooks, then frees the GL objects.
 */
#include "engine/gl/gl_renderer_impl.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/ui/texture.h"

namespace farm::gl {

namespace {

// Turns the bits of a variant key into the #define lines put before the shared scene shaders.
// kTexture with fog mode 2 gives TEXTURE and FOG 2, while fog mode 0 defines nothing. MERGED
// carries kMaxCopies as its value, so the shader is built with the same limit as the C++ code.
std::string variantDefines(uint32_t key) {
  std::string d;
  if (key & kTexture) d += "#define TEXTURE\n";
  if (key & kUnlit) d += "#define UNLIT\n";
  if (key & kShadowed) d += "#define SHADOWS\n";
  if (key & kLit) d += "#define LIGHTS\n";
  if (key & kVertexLit) d += "#define VERTEX_LIT\n";
  if (key & kSoftShadows) d += "#define SOFT_SHADOWS\n";
  if (key & kMovingShadows) d += "#define MOVING_SHADOWS\n";
  if (const uint32_t fog = (key >> kFogShift) & 3u) d += "#define FOG " + std::to_string(fog) + "\n";
  if (key & kMerged) d += "#define MERGED " + std::to_string(kMaxCopies) + "\n";
  return d;
}

}  // namespace

// The variant of `key`, compiled on first use; nullptr (logged once) if it fails.
SceneProgram* GlRenderer::Impl::sceneProgram(uint32_t key) {
  auto it = scenePrograms.find(key);
  if (it != scenePrograms.end()) return it->second.id ? &it->second : nullptr;
  // The entry is made before compiling, so a failure is remembered as id 0: later calls return
  // nullptr without compiling or logging again.
  SceneProgram& p = scenePrograms[key];
  std::string error;
  const std::string head = variantDefines(key);
  const std::string vs = head + shaders::kSceneVertex, fs = head + shaders::kSceneFragment;
  p.id = compileProgram(("scene variant " + std::to_string(key)).c_str(), vs.c_str(), fs.c_str(), error);
  if (!p.id) {
    Log::error("renderer: " + error);
    return nullptr;
  }
  glUseProgram(p.id);
  // A program remembers its sampler units, so setting them once is enough.
  glUniform1i(p.loc("uTexture"), 0);
  glUniform1i(p.loc("uShadowMap"), 1);
  glUniform1i(p.loc("uMovingShadowMap"), 2);
  // The Instances block reads from binding point 0, so the data of a merged draw has to be bound
  // there.
  if (key & kMerged) glUniformBlockBinding(p.id, glGetUniformBlockIndex(p.id, "Instances"), 0);
  return &p;
}

// Makes `p` current with this camera pass's uniforms.
void GlRenderer::Impl::useSceneProgram(SceneProgram& p) {
  glUseProgram(p.id);
  // Uniform values stay with their program, so they are sent once per camera pass. Whoever changes
  // cameraUniforms must change cameraStamp too, or a program already used keeps the old values.
  if (p.cameraStamp == cameraStamp) return;
  p.cameraStamp = cameraStamp;
  const CameraUniforms& c = cameraUniforms;
  glUniformMatrix4fv(p.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(c.viewProj));
  glUniformMatrix4fv(p.loc("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(c.shadowMatrix));
  glUniform1f(p.loc("uNormalOffset"), c.normalOffset);
  glUniform1f(p.loc("uShadowTexel"), c.shadowTexel);
  glUniform3fv(p.loc("uAmbient"), 1, glm::value_ptr(c.ambient));
  glUniform3fv(p.loc("uSunDirection"), 1, glm::value_ptr(c.toSun));
  glUniform3fv(p.loc("uSunColor"), 1, glm::value_ptr(c.sunColor));
  glUniform3fv(p.loc("uCameraPosition"), 1, glm::value_ptr(c.cameraPosition));
  glUniform1i(p.loc("uLightCount"), c.lightCount);
  // Without lights the arrays keep stale values; the count above is sent either way and says 0.
  if (c.lightCount > 0) {
    glUniform4fv(p.loc("uLightPosition"), c.lightCount, glm::value_ptr(c.lightPosition[0]));
    glUniform4fv(p.loc("uLightColor"), c.lightCount, glm::value_ptr(c.lightColor[0]));
    glUniform4fv(p.loc("uLightDirection"), c.lightCount, glm::value_ptr(c.lightDirection[0]));
  }
  glUniform3fv(p.loc("uFogParams"), 1, glm::value_ptr(c.fogParams));
  glUniform3fv(p.loc("uFogColor"), 1, glm::value_ptr(c.fogColor));
}

// Needs the GL context to be current still. It also copes with an init that stopped half way,
// since GL ignores deletes of id 0, and the ready flag makes a second call do nothing.
void GlRenderer::Impl::release() {
  if (!ready) return;
  for (auto& [k, m] : meshes) freeMesh(m);
  meshes.clear();
  // Several entries can share the white texture, which is deleted once, further down.
  for (auto& [k, t] : textures)
    if (t.id != white) glDeleteTextures(1, &t.id);
  textures.clear();
  for (auto& [k, p] : scenePrograms)
    if (p.id) glDeleteProgram(p.id);
  scenePrograms.clear();
  GLuint programs[] = {shadowProgram, skyProgram, program2D, upscaleProgram};
  for (GLuint p : programs)
    if (p) glDeleteProgram(p);
  glDeleteBuffers(1, &instanceBuffer);
  glDeleteBuffers(1, &mergedBuffer);
  glDeleteBuffers(1, &vbo2D);
  glDeleteVertexArrays(1, &vao2D);
  glDeleteVertexArrays(1, &skyVao);
  glDeleteTextures(1, &white);
  glDeleteSamplers(1, &repeatSampler);
  glDeleteSamplers(1, &clampSampler);
  freeShadowMaps();
  shadowSize = 0;
  casterTracks.clear();
  // Released here by hand, because its destructor may run when the context is already gone.
  sceneTarget.release();
  ready = false;
}

// GL ignores ids of 0, so a mesh without merged copies passes through as well. Only the copies
// fields are reset: vao, vbo and ibo keep dead ids, so the caller must drop the record afterwards,
// as release, sweep and mesh do.
void GlRenderer::Impl::freeMesh(GpuMesh& m) {
  glDeleteVertexArrays(1, &m.vao);
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ibo);
  glDeleteVertexArrays(1, &m.copiesVao);
  glDeleteBuffers(1, &m.copiesVbo);
  glDeleteBuffers(1, &m.copiesIbo);
  m.copiesVao = m.copiesVbo = m.copiesIbo = 0;
  m.copies = 0;
}

// Drops GL copies of meshes and textures nothing holds any more.
void GlRenderer::Impl::sweep() {
  // erase returns the following entry, so the iterator is advanced only when nothing was erased.
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.owner.expired()) {
      freeMesh(it->second);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->second.owner.expired()) {
      // The shared white texture must outlive the entries that point at it.
      if (it->second.id != white) glDeleteTextures(1, &it->second.id);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
}

// Uploads `data` on first use and returns the cached copy after that; nullptr without an owner,
// vertices or at least one triangle's indices. The copy is reused as long as the owner lives, so
// vertices changed in place under the same owner do not reach GL.
GpuMesh* GlRenderer::Impl::mesh(const MeshData& data) {
  if (!data.owner || !data.vertices || data.indexCount < 3) return nullptr;
  auto it = meshes.find(data.owner.get());
  if (it != meshes.end() && !it->second.owner.expired()) return &it->second;
  // The old owner died and a new mesh now has its address, so the cached copy shows the wrong
  // shape.
  if (it != meshes.end()) {
    freeMesh(it->second);
    meshes.erase(it);
  }
  GpuMesh m;
  m.owner = data.owner;
  m.indexCount = static_cast<GLsizei>(data.indexCount);
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertexCount * 8 * sizeof(float)), data.vertices, GL_STATIC_DRAW);
  glGenBuffers(1, &m.ibo);
  // The element buffer binding is stored in the vertex array, which therefore has to be bound by
  // now.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indexCount * sizeof(uint32_t)), data.indices,
               GL_STATIC_DRAW);
  // Eight floats make 32 bytes: position at byte 0, normal at 12, uv at 24.
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  // Locations 3 to 11 advance once per instance instead of once per vertex. bindInstances must
  // give them their pointers before a draw.
  for (GLuint a = 3; a <= 11; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return &meshes.emplace(data.owner.get(), m).first->second;
}

// Null textures, those without usable pixels and all-white ones share the id `white`, so callers
// need no special case. A placeholder is not cached, so if its pixels arrive later they are
// uploaded then.
GLuint GlRenderer::Impl::texture(const std::shared_ptr<const ui::Texture>& t) {
  if (!t) return white;
  auto it = textures.find(t.get());
  if (it != textures.end() && !it->second.owner.expired()) return it->second.id;
  if (it != textures.end()) {
    if (it->second.id != white) glDeleteTextures(1, &it->second.id);
    textures.erase(it);
  }
  // Headless placeholders carry a size but no pixels: they draw as plain colour.
  if (t->width <= 0 || t->height <= 0 || t->pixels.size() != static_cast<size_t>(t->width) * t->height * 4) return white;
  GpuTexture g;
  g.owner = t;
  // A plain white texture (the sprite of flat-coloured panels and fades) multiplies by one:
  // drawn as no texture it gives the same picture without a texture read for every pixel.
  if (std::all_of(t->pixels.begin(), t->pixels.end(), [](uint8_t v) { return v == 255; })) {
    // Cached, so that the pixels are not scanned again on each use. Code that deletes textures has
    // to check for this id first.
    g.id = white;
    textures.emplace(t.get(), g);
    return white;
  }
  glGenTextures(1, &g.id);
  glBindTexture(GL_TEXTURE_2D, g.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
  // Both samplers minify through mipmaps, so the full chain is needed.
  glGenerateMipmap(GL_TEXTURE_2D);
  textures.emplace(t.get(), g);
  return g.id;
}

// Makes what is not made on demand. On a false return the objects made so far are left for
// GlRenderer::init to release; `ready` is set here only at the very end.
bool GlRenderer::Impl::init(std::string& error) {
  {
    // The fullest variant up front: a mistake in the shared source shows at init.
    const std::string head = variantDefines(kTexture | kShadowed | kMovingShadows | kLit | (1u << kFogShift));
    const std::string vs = head + shaders::kSceneVertex, fs = head + shaders::kSceneFragment;
    const GLuint probe = compileProgram("scene", vs.c_str(), fs.c_str(), error);
    if (!probe) return false;
    // The probe only tests the source; sceneProgram compiles the variants that are really drawn.
    glDeleteProgram(probe);
  }
  shadowProgram = compileProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error);
  if (!shadowProgram) return false;
  skyProgram = compileProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, error);
  if (!skyProgram) return false;
  program2D = compileProgram("2d", shaders::k2DVertex, shaders::k2DFragment, error);
  if (!program2D) return false;
  upscaleProgram = compileProgram("upscale", shaders::kUpscaleVertex, shaders::kUpscaleFragment, error);
  if (!upscaleProgram) return false;

  glGenBuffers(1, &instanceBuffer);
  glGenBuffers(1, &mergedBuffer);
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &blockAlignment);
  // A reported alignment of 4 becomes 16, while 256 stays as it is.
  blockAlignment = std::max(blockAlignment, 16);
  glGenVertexArrays(1, &skyVao);
  glGenVertexArrays(1, &vao2D);
  glGenBuffers(1, &vbo2D);
  // The vertex array records the layout together with vbo2D, so later uploads into that same
  // buffer need no new pointers.
  glBindVertexArray(vao2D);
  glBindBuffer(GL_ARRAY_BUFFER, vbo2D);
  const GLsizei stride = sizeof(Vertex2D);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, color)));
  glBindVertexArray(0);

  const uint8_t px[4] = {255, 255, 255, 255};
  glGenTextures(1, &white);
  glBindTexture(GL_TEXTURE_2D, white);
  // At 1 x 1 this single level is already the whole mipmap chain, so the mipmapping samplers can
  // read it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);

  // A bound sampler overrides the texture's own filter and wrap settings, so one texture can be
  // drawn both repeated and clamped. Only this sampler follows the trilinear setting, here and in
  // setSettings.
  glGenSamplers(1, &repeatSampler);
  glSamplerParameteri(repeatSampler, GL_TEXTURE_MIN_FILTER,
                      settings.trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  glSamplerParameteri(repeatSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(repeatSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(repeatSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glGenSamplers(1, &clampSampler);
  glSamplerParameteri(clampSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(clampSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(clampSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(clampSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glUseProgram(program2D);
  glUniform1i(u(program2D, "uTexture"), 0);
  glUseProgram(0);
  checkGl("renderer init");
  ready = true;
  return true;
}

// Appends one instance as 33 floats: 16 for the model matrix, 9 for the normal matrix, 4 for the
// colour, then 3 of emission with the shadow flag in the fourth place. bindInstances reads this
// same layout, so the two must change together.
void GlRenderer::Impl::pushInstance(const MeshDraw& d) {
  const float* m = glm::value_ptr(d.model);
  instanceData.insert(instanceData.end(), m, m + 16);
  // The inverse transpose keeps normals at right angles to the surface under uneven scale: a scale
  // of 2, 1, 1 becomes 0.5, 1, 1.
  const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(d.model)));
  const float* np = glm::value_ptr(n);
  instanceData.insert(instanceData.end(), np, np + 9);
  const Color& c = d.look.color;
  const Color& e = d.look.emission;
  instanceData.insert(instanceData.end(), {c.r, c.g, c.b, c.a, e.r, e.g, e.b, d.receiveShadows ? 1.0f : 0.0f});
}

// The software renderer bins a frame's triangles on this thread and rasterises them on its
// others only once the frame is flushed; handing over every few thousand triangles lets
// the raster threads work while the rest are binned. A scene drawn at a lower resolution
// is handed over sooner: its triangles cover fewer pixels each, and otherwise a whole small
// scene was binned before the raster threads had anything to do.
void GlRenderer::Impl::submitted(size_t triangles) {
  pendingTriangles += triangles;
  const float scale = std::clamp(settings.sceneScale, 0.25f, 1.0f);
  // Scale shrinks both sides of the picture, hence the square: with flushTriangles at 4000, a
  // scale of 0.5 flushes every 1000. Scales under 0.25 count as 0.25.
  const auto every = static_cast<size_t>(static_cast<float>(settings.flushTriangles) * scale * scale);
  // A setting of 0 turns the flushes off; the floor of 1 covers a threshold that was rounded down
  // to 0.
  if (settings.flushTriangles > 0 && pendingTriangles >= std::max<size_t>(every, 1)) {
    glFlush();
    pendingTriangles = 0;
  }
}

// Points the mesh's instance attributes at `first` instance of the bound buffer.
void GlRenderer::Impl::bindInstances(GpuMesh& m, size_t first) {
  glBindVertexArray(m.vao);
  // glVertexAttribPointer records the buffer bound at the time of the call, so this has to come
  // before the pointers. The mesh's own attributes 0 to 2 keep their buffer.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  // Shifting the pointers makes instance 0 of a draw the one at `first`: with 33 floats each,
  // first = 2 starts 264 bytes in.
  const size_t base = first * kInstanceFloats * sizeof(float);
  auto ptr = [&](size_t floats) { return reinterpret_cast<void*>(base + floats * sizeof(float)); };
  // A matrix takes one location per column: 3 to 6 for the model, 7 to 9 for the normals. The
  // colour then starts at float 25 and the emission at 29.
  for (GLuint i = 0; i < 4; ++i) glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride, ptr(i * 4));
  for (GLuint i = 0; i < 3; ++i) glVertexAttribPointer(7 + i, 3, GL_FLOAT, GL_FALSE, stride, ptr(16 + i * 3));
  glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, ptr(25));
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, ptr(29));
}

// The mesh's GL copy with its `copies` copies (and nullptr where it has none).
GpuMesh* GlRenderer::Impl::copiesOf(const MeshData& data, int copies) {
  GpuMesh* m = mesh(data);
  // A mesh holds one merged set at a time. Another count replaces it, so switching back and forth
  // between counts uploads the mesh again each time.
  if (!m || m->copies == copies) return m;
  if (m->copies) {
    glDeleteVertexArrays(1, &m->copiesVao);
    glDeleteBuffers(1, &m->copiesVbo);
    glDeleteBuffers(1, &m->copiesIbo);
  }
  const size_t n = data.vertexCount;
  std::vector<float> vertices;
  vertices.reserve(n * 9 * static_cast<size_t>(copies));
  std::vector<uint32_t> indices;
  indices.reserve(data.indexCount * static_cast<size_t>(copies));
  // Repeats the mesh, with a ninth float in each vertex naming its copy. With 24 vertices, 36
  // indices and 4 copies that makes 96 vertices and 144 indices, and the indices of copy 2 are
  // raised by 48.
  for (int c = 0; c < copies; ++c) {
    for (size_t v = 0; v < n; ++v) {
      vertices.insert(vertices.end(), data.vertices + v * 8, data.vertices + v * 8 + 8);
      vertices.push_back(static_cast<float>(c));
    }
    const auto offset = static_cast<uint32_t>(n * static_cast<size_t>(c));
    for (size_t i = 0; i < data.indexCount; ++i) indices.push_back(data.indices[i] + offset);
  }
  m->copies = copies;
  glGenVertexArrays(1, &m->copiesVao);
  glBindVertexArray(m->copiesVao);
  glGenBuffers(1, &m->copiesVbo);
  glBindBuffer(GL_ARRAY_BUFFER, m->copiesVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m->copiesIbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->copiesIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = 9 * sizeof(float);
  const auto at = [](size_t floats) { return reinterpret_cast<void*>(floats * sizeof(float)); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(3));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(6));
  // Location 12 carries the copy number; it lies past 3 to 11, which the per-instance attributes
  // of the plain vertex array use.
  glEnableVertexAttribArray(12);
  glVertexAttribPointer(12, 1, GL_FLOAT, GL_FALSE, stride, at(8));
  glBindVertexArray(0);
  return m;
}

void GlRenderer::Impl::uploadInstances() {
  // Has to run after the last pushInstance and before the draws that read the data.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // Null data gives the buffer new storage, so the driver need not wait for earlier draws that
  // still read the old one; the next call fills it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), instanceData.data());
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs Impl to be a complete type when it deletes it.
GlRenderer::~GlRenderer() = default;

// Does nothing and succeeds when already initialised. After a failure `error` holds the compile or
// link log and init may be told apart from success by ready() staying false.
bool GlRenderer::init(std::string& error) {
  if (impl_->ready) return true;
  if (!impl_->init(error)) {
    impl_->ready = true;  // lets release() free what was made
    impl_->release();
    return false;
  }
  return true;
}
bool GlRenderer::ready() const { return impl_->ready; }
void GlRenderer::shutdown() {
  if (!impl_->ready) return;
  // Hooks run before the release, while the renderer's GL objects still exist. They stay in the
  // list, so they run again if the renderer is initialised and shut down once more.
  for (auto& fn : impl_->shutdownHooks) fn();
  impl_->release();
}
void GlRenderer::onShutdown(std::function<void()> fn) { impl_->shutdownHooks.push_back(std::move(fn)); }

void GlRenderer::setTarget(unsigned framebuffer, int width, int height) {
  impl_->target = framebuffer;
  // A size of 0 becomes 1, so a ratio of the two sides stays finite.
  impl_->width = std::max(1, width);
  impl_->height = std::max(1, height);
}
void GlRenderer::setSettings(const RenderSettings& s) {
  impl_->settings = s;
  // A request for 100 gives 256 and one for 8192 gives 4096; settings() returns the clamped value.
  impl_->settings.shadowMapSize = std::clamp(s.shadowMapSize, 256, 4096);
  // Before init there is no sampler to change, and init reads the stored setting itself.
  if (impl_->ready)
    glSamplerParameteri(impl_->repeatSampler, GL_TEXTURE_MIN_FILTER,
                        s.trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
}
const RenderSettings& GlRenderer::settings() const { return impl_->settings; }
void GlRenderer::setSceneCollector(SceneCollector c) { impl_->sceneCollector = std::move(c); }
void GlRenderer::addLayerCollector(LayerCollector c) { impl_->layerCollectors.push_back(std::move(c)); }
void GlRenderer::drawScene(const SceneFrame& frame) { impl_->drawScene(frame); }
void GlRenderer::drawLayer(const Layer2D& layer) { impl_->drawLayer(layer); }
void GlRenderer::clearTarget() { impl_->clearTarget(); }
const FrameStats& GlRenderer::stats() const { return impl_->stats; }

// Collects first and clears afterwards, because the clear depends on what was found: with a camera
// and a sceneScale of 0.5 it is skipped, but with no camera nothing would cover the last frame, so
// the target is cleared.
void GlRenderer::render(World& world) {
  if (!impl_->ready) return;
  // The counts start again here; guiEnd does not reset them.
  impl_->stats = {};
  impl_->collected.clear();
  if (impl_->sceneCollector) impl_->sceneCollector(world, impl_->collected);
  // A scene drawn at a lower resolution is stretched over the whole target: clearing the
  // target first would be one more full-window pass for nothing.
  if (impl_->collected.cameras.empty() || impl_->settings.sceneScale >= 0.999f) impl_->clearTarget();
  impl_->drawScene(impl_->collected);
}

// Draws the layers in the order their collectors were added, so a later one covers an earlier one.
// It belongs after render, which may clear the target. The one Layer2D is reused, hence the clear
// before each collector.
void GlRenderer::guiEnd(World& world) {
  if (!impl_->ready) return;
  for (auto& c : impl_->layerCollectors) {
    impl_->collected2D.clear();
    c(world, impl_->collected2D);
    impl_->drawLayer(impl_->collected2D);
  }
}

// Returns tightly packed RGBA, top row first and fully opaque. glReadPixels waits until the
// drawing is done, which makes this slow inside a frame. The framebuffer stays bound for reading.
std::vector<uint8_t> readTargetPixels(unsigned framebuffer, int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // The default framebuffer holds the picture being drawn in its back buffer, so this has to be
  // called before the swap.
  if (framebuffer == 0) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom up; files want them top down.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends inwards: of 5 rows, 0 changes with 4 and 1 with 3, while the middle
  // one stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  // Alpha in the target is whatever blending left there, and would make parts of a saved picture
  // see-through.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

}  // namespace farm::gl
