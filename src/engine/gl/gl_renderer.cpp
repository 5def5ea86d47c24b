#include "engine/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/gl/gl_device.h"
#include "engine/gl/gl_lod.h"
#include "engine/gl/gl_shaders.h"
#include "engine/ui/texture.h"

namespace farm::gl {
namespace {

constexpr int kInstanceFloats = 16 + 9 + 4 + 4;

struct GpuMesh {
  std::weak_ptr<const void> owner;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

struct GpuTexture {
  std::weak_ptr<const ui::Texture> owner;
  GLuint id = 0;
};

// Features of a scene program variant (gl_shaders.h): bits of its key.
enum : uint32_t {
  kTexture = 1u << 0,
  kUnlit = 1u << 1,
  kShadowed = 1u << 2,
  kLit = 1u << 3,  // point and spot lights
  kVertexLit = 1u << 4,
  kSoftShadows = 1u << 5,
  kMovingShadows = 1u << 6,  // a second map with this frame's moving casters
  kFogShift = 7,             // two bits: fog mode 0..3
};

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
  return d;
}

struct SceneProgram {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  long long cameraStamp = -1;  // the camera pass whose uniforms it holds
  GLint loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    const GLint l = glGetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
  }
};

// What every scene program of one camera pass is told.
struct CameraUniforms {
  Mat4 viewProj{1.0f}, shadowMatrix{1.0f};
  float normalOffset = 0, shadowTexel = 0;
  Vec3 ambient{0.0f}, toSun{0, 1, 0}, sunColor{0.0f}, cameraPosition{0.0f};
  int lightCount = 0;
  Vec4 lightPosition[shaders::kMaxLights], lightColor[shaders::kMaxLights], lightDirection[shaders::kMaxLights];
  Vec3 fogParams{0.0f}, fogColor{0.0f};
  uint32_t features = 0;  // the pass's shared bits of the program key
};

struct Plane {
  Vec3 n;
  float d;
};

// Gribb-Hartmann: the six planes of a clip matrix, normals pointing inwards.
std::array<Plane, 6> frustumPlanes(const Mat4& m) {
  const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
  const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
  const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
  const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
  const Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> out;
  for (int i = 0; i < 6; ++i) {
    const float len = glm::length(Vec3(raw[i]));
    out[i] = {Vec3(raw[i]) / len, raw[i].w / len};
  }
  return out;
}

// World-space centre and half extents of a local box under `model`.
void worldBox(const MeshData& mesh, const Mat4& model, Vec3& centre, Vec3& half) {
  const Vec3 c = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
  const Vec3 e = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
  centre = Vec3(model * Vec4(c, 1));
  const glm::mat3 a(model);
  half = Vec3(std::abs(a[0][0]) * e.x + std::abs(a[1][0]) * e.y + std::abs(a[2][0]) * e.z,
              std::abs(a[0][1]) * e.x + std::abs(a[1][1]) * e.y + std::abs(a[2][1]) * e.z,
              std::abs(a[0][2]) * e.x + std::abs(a[1][2]) * e.y + std::abs(a[2][2]) * e.z);
}

bool boxVisible(const std::array<Plane, 6>& planes, Vec3 c, Vec3 h) {
  for (const Plane& p : planes) {
    const float r = h.x * std::abs(p.n.x) + h.y * std::abs(p.n.y) + h.z * std::abs(p.n.z);
    if (glm::dot(p.n, c) + p.d < -r) return false;
  }
  return true;
}

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

struct Visible {
  const MeshDraw* draw;
  const MeshData* mesh;  // the draw's mesh or a coarser copy of it
  float distance;
  bool mirrored;
};

// Draws sharing mesh, texture, tiling and shading go out as one instanced call.
bool sameBatch(const Visible& a, const Visible& b) {
  return a.mesh->owner == b.mesh->owner && a.draw->look.texture == b.draw->look.texture &&
         a.draw->look.tiling == b.draw->look.tiling && a.draw->look.unlit == b.draw->look.unlit && a.mirrored == b.mirrored;
}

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

struct GlRenderer::Impl {
  bool ready = false;
  GLuint target = 0;
  int width = 1, height = 1;
  RenderSettings settings;
  FrameStats stats;
  SceneCollector sceneCollector;
  std::vector<LayerCollector> layerCollectors;
  std::vector<std::function<void()>> shutdownHooks;
  SceneFrame collected;  // this frame's scene, gathered before drawing
  Layer2D collected2D;

  GLuint shadowProgram = 0, skyProgram = 0, program2D = 0, upscaleProgram = 0;
  std::unordered_map<uint32_t, SceneProgram> scenePrograms;
  CameraUniforms cameraUniforms;
  long long cameraStamp = 0;
  GLuint instanceBuffer = 0;
  GLuint vao2D = 0, vbo2D = 0;
  GLuint skyVao = 0;
  GLuint white = 0;
  GLuint repeatSampler = 0, clampSampler = 0;
  GLuint shadowFbo = 0, shadowDepth = 0;  // this frame's moving casters
  // Casters that have not moved for a while are drawn into the static map only when it
  // goes stale (the light's frustum stepped, or one of its casters moved or went); the
  // scene samples both maps.
  GLuint staticShadowFbo = 0, staticShadowDepth = 0;
  bool staticShadowValid = false;
  Mat4 staticShadowViewProj{0.0f};
  long long staticShadowGeneration = 0;  // bumped at each redraw
  size_t staticCasters = 0, staticTriangles = 0;
  // Where the shadow maps look from, kept while the camera stays within their margin.
  Vec3 shadowCentre{0.0f};
  float shadowRadius = 0;
  Mat4 shadowRotation{0.0f};
  struct CasterTrack {
    Mat4 model;
    const void* mesh = nullptr;
    int stillFrames = 0;
    long long seen = 0;
    long long keptIn = 0;            // the static map's generation it was drawn into
    const void* keptMesh = nullptr;  // with this copy of its mesh
  };
  std::unordered_map<uintptr_t, CasterTrack> casterTracks;
  std::vector<Visible> movingCasters;
  std::vector<Visible> joiningCasters;  // still, but not in the static map yet
  std::vector<CasterTrack*> stillTracks;
  bool movingShadows = false;  // this frame's moving casters are in shadowDepth
  long long shadowFrame = 0;
  static constexpr int kStillFrames = 30;  // frames unmoved before a caster counts as still
  int shadowSize = 0;
  Framebuffer sceneTarget;
  std::unordered_map<const void*, GpuMesh> meshes;
  std::unordered_map<const ui::Texture*, GpuTexture> textures;
  long long frameCounter = 0;
  std::vector<float> instanceData;
  size_t pendingTriangles = 0;  // drawn since the last flush
  std::vector<Visible> visible;
  LodCache lods;
  float pixelsPerMetre = 1000;  // of the camera being drawn: pixels a metre spans one metre away

  ~Impl() { release(); }

  GLint u(GLuint program, const char* name) { return glGetUniformLocation(program, name); }
  // The variant of `key`, compiled on first use; nullptr (logged once) if it fails.
  SceneProgram* sceneProgram(uint32_t key) {
    auto it = scenePrograms.find(key);
    if (it != scenePrograms.end()) return it->second.id ? &it->second : nullptr;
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
    glUniform1i(p.loc("uTexture"), 0);
    glUniform1i(p.loc("uShadowMap"), 1);
    glUniform1i(p.loc("uMovingShadowMap"), 2);
    return &p;
  }

  // Makes `p` current with this camera pass's uniforms.
  void useSceneProgram(SceneProgram& p) {
    glUseProgram(p.id);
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
    if (c.lightCount > 0) {
      glUniform4fv(p.loc("uLightPosition"), c.lightCount, glm::value_ptr(c.lightPosition[0]));
      glUniform4fv(p.loc("uLightColor"), c.lightCount, glm::value_ptr(c.lightColor[0]));
      glUniform4fv(p.loc("uLightDirection"), c.lightCount, glm::value_ptr(c.lightDirection[0]));
    }
    glUniform3fv(p.loc("uFogParams"), 1, glm::value_ptr(c.fogParams));
    glUniform3fv(p.loc("uFogColor"), 1, glm::value_ptr(c.fogColor));
  }

  // The program key of a draw in this camera pass.
  uint32_t programKey(const MeshDraw& d, GLuint tex) const {
    uint32_t key = tex != white ? kTexture : 0u;
    if (d.look.unlit) return key | kUnlit;
    return key | cameraUniforms.features;
  }

  void release() {
    if (!ready) return;
    for (auto& [k, m] : meshes) freeMesh(m);
    meshes.clear();
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    for (auto& [k, p] : scenePrograms)
      if (p.id) glDeleteProgram(p.id);
    scenePrograms.clear();
    GLuint programs[] = {shadowProgram, skyProgram, program2D, upscaleProgram};
    for (GLuint p : programs)
      if (p) glDeleteProgram(p);
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteBuffers(1, &vbo2D);
    glDeleteVertexArrays(1, &vao2D);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteTextures(1, &white);
    glDeleteSamplers(1, &repeatSampler);
    glDeleteSamplers(1, &clampSampler);
    freeShadowMaps();
    shadowSize = 0;
    casterTracks.clear();
    sceneTarget.release();
    ready = false;
  }

  static void freeMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }

  // Drops GL copies of meshes and textures nothing holds any more.
  void sweep() {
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
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  GpuMesh* mesh(const MeshData& data) {
    if (!data.owner || !data.vertices || data.indexCount < 3) return nullptr;
    auto it = meshes.find(data.owner.get());
    if (it != meshes.end() && !it->second.owner.expired()) return &it->second;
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indexCount * sizeof(uint32_t)), data.indices,
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    for (GLuint a = 3; a <= 11; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return &meshes.emplace(data.owner.get(), m).first->second;
  }

  GLuint texture(const std::shared_ptr<const ui::Texture>& t) {
    if (!t) return white;
    auto it = textures.find(t.get());
    if (it != textures.end() && !it->second.owner.expired()) return it->second.id;
    if (it != textures.end()) {
      glDeleteTextures(1, &it->second.id);
      textures.erase(it);
    }
    // Headless placeholders carry a size but no pixels: they draw as plain colour.
    if (t->width <= 0 || t->height <= 0 || t->pixels.size() != static_cast<size_t>(t->width) * t->height * 4) return white;
    GpuTexture g;
    g.owner = t;
    glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    textures.emplace(t.get(), g);
    return g.id;
  }

  bool init(std::string& error) {
    {
      // The fullest variant up front: a mistake in the shared source shows at init.
      const std::string head = variantDefines(kTexture | kShadowed | kMovingShadows | kLit | (1u << kFogShift));
      const std::string vs = head + shaders::kSceneVertex, fs = head + shaders::kSceneFragment;
      const GLuint probe = compileProgram("scene", vs.c_str(), fs.c_str(), error);
      if (!probe) return false;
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
    glGenVertexArrays(1, &skyVao);
    glGenVertexArrays(1, &vao2D);
    glGenBuffers(1, &vbo2D);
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);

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

  static bool makeDepthTarget(int size, GLuint& texture, GLuint& fbo) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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

  void freeShadowMaps() {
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
  bool ensureShadowMap(int size) {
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

  void pushInstance(const MeshDraw& d) {
    const float* m = glm::value_ptr(d.model);
    instanceData.insert(instanceData.end(), m, m + 16);
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(d.model)));
    const float* np = glm::value_ptr(n);
    instanceData.insert(instanceData.end(), np, np + 9);
    const Color& c = d.look.color;
    const Color& e = d.look.emission;
    instanceData.insert(instanceData.end(), {c.r, c.g, c.b, c.a, e.r, e.g, e.b, d.receiveShadows ? 1.0f : 0.0f});
  }

  // The software renderer bins a frame's triangles on this thread and rasterises them on its
  // others only once the frame is flushed; handing over every few thousand triangles lets
  // the raster threads work while the rest are binned.
  void submitted(size_t triangles) {
    pendingTriangles += triangles;
    if (settings.flushTriangles > 0 && pendingTriangles >= static_cast<size_t>(settings.flushTriangles)) {
      glFlush();
      pendingTriangles = 0;
    }
  }

  // Points the mesh's instance attributes at `first` instance of the bound buffer.
  void bindInstances(GpuMesh& m, size_t first) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    const size_t base = first * kInstanceFloats * sizeof(float);
    auto ptr = [&](size_t floats) { return reinterpret_cast<void*>(base + floats * sizeof(float)); };
    for (GLuint i = 0; i < 4; ++i) glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride, ptr(i * 4));
    for (GLuint i = 0; i < 3; ++i) glVertexAttribPointer(7 + i, 3, GL_FLOAT, GL_FALSE, stride, ptr(16 + i * 3));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, ptr(25));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, ptr(29));
  }

  void uploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), instanceData.data());
  }

  // Instanced depth draws of `list` (sorted by mesh) into the bound shadow framebuffer.
  void drawCasters(const std::vector<Visible>& list) {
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

  // The sun's view of the part of the camera's frustum that shows shadows; returns the
  // matrix from world to shadow-map coordinates (0..1), and the world size of a texel.
  Mat4 renderShadowMap(const CameraDesc& cam, const LightDesc& sun, const SceneFrame& frame, float& texelWorld) {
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
    const Mat4 lightVP = lightProj * lightView;

    const auto planes = frustumPlanes(lightVP);
    const float texelsPerMetre = std::clamp(settings.detail, 0.1f, 4.0f) / texelWorld;
    visible.clear();
    movingCasters.clear();
    joiningCasters.clear();
    stillTracks.clear();
    ++shadowFrame;
    size_t keptSeen = 0, joiningTriangles = 0;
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

  void setSceneUniforms(const CameraDesc& cam, const SceneFrame& frame, const LightDesc* sun, bool shadows,
                        const Mat4& shadowMatrix, float texelWorld) {
    const EnvironmentDesc& env = frame.environment;
    CameraUniforms& c = cameraUniforms;
    ++cameraStamp;
    c.viewProj = cam.projection * cam.view;
    c.shadowMatrix = shadowMatrix;
    c.normalOffset = shadows ? texelWorld * 1.5f : 0.0f;
    c.shadowTexel = shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f;
    c.ambient = rgb(env.ambient) * env.ambientIntensity;
    c.toSun = sun ? -glm::normalize(sun->direction) : Vec3(0, 1, 0);
    c.sunColor = sun ? rgb(sun->color) * sun->intensity : Vec3(0.0f);
    c.cameraPosition = cam.position;

    // The lights that reach nearest the camera, up to the shader's limit.
    std::vector<const LightDesc*> locals;
    for (const LightDesc& l : frame.lights)
      if (l.kind != LightDesc::Kind::Directional && l.range > 0 && l.intensity > 0) locals.push_back(&l);
    std::sort(locals.begin(), locals.end(), [&](const LightDesc* a, const LightDesc* b) {
      return glm::length(a->position - cam.position) - a->range < glm::length(b->position - cam.position) - b->range;
    });
    if (locals.size() > shaders::kMaxLights) locals.resize(shaders::kMaxLights);
    for (size_t i = 0; i < locals.size(); ++i) {
      const LightDesc& l = *locals[i];
      c.lightPosition[i] = Vec4(l.position, l.range);
      c.lightColor[i] = Vec4(rgb(l.color) * l.intensity, 1);
      const float edge =
          l.kind == LightDesc::Kind::Spot ? std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f)) : -2.0f;
      c.lightDirection[i] = Vec4(glm::normalize(l.direction), edge);
    }
    c.lightCount = static_cast<int>(locals.size());
    c.fogParams = Vec3(env.fogStart, env.fogEnd, env.fogDensity);
    c.fogColor = rgb(env.fogColor);
    c.features = 0;
    if (settings.vertexLighting) c.features |= kVertexLit;
    else if (shadows) {
      c.features |= settings.softShadows ? kShadowed | kSoftShadows : kShadowed;
      if (movingShadows) c.features |= kMovingShadows;
    }
    if (c.lightCount > 0) c.features |= kLit;
    if (env.fog) c.features |= static_cast<uint32_t>(1 + static_cast<int>(env.fogMode)) << kFogShift;
  }

  // `base`: where the list's instances start in the instance buffer.
  // `viewFlip`: the camera's view mirrors (ours do: they look along +z), so front faces
  // turn clockwise on screen.
  void drawBatches(const std::vector<Visible>& list, bool oneByOne, size_t base, bool viewFlip) {
    SceneProgram* current = nullptr;
    for (size_t i = 0; i < list.size();) {
      size_t j = i + 1;
      if (!oneByOne)
        while (j < list.size() && sameBatch(list[i], list[j])) ++j;
      const MeshDraw& d = *list[i].draw;
      GpuMesh* m = mesh(*list[i].mesh);
      const GLuint tex = texture(d.look.texture);
      SceneProgram* program = m ? sceneProgram(programKey(d, tex)) : nullptr;
      if (program) {
        if (program != current) {
          useSceneProgram(*program);
          current = program;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindSampler(0, repeatSampler);
        glUniform2f(program->loc("uTiling"), d.look.tiling.x, d.look.tiling.y);
        glFrontFace(list[i].mirrored != viewFlip ? GL_CW : GL_CCW);
        bindInstances(*m, base + i);
        glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
        ++stats.drawCalls;
        stats.meshesDrawn += static_cast<int>(j - i);
        const size_t triangles = (j - i) * static_cast<size_t>(m->indexCount) / 3;
        stats.triangles += static_cast<int>(triangles);
        submitted(triangles);
      }
      i = j;
    }
    glFrontFace(GL_CCW);
  }

  void drawSky(const CameraDesc& cam, const EnvironmentDesc& env) {
    glUseProgram(skyProgram);
    const Mat4 inv = glm::inverse(cam.projection * cam.view);
    glUniformMatrix4fv(u(skyProgram, "uInverseViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(u(skyProgram, "uCameraPosition"), 1, glm::value_ptr(cam.position));
    // With fog on, the horizon takes the fog's colour so distant ground melts into the sky.
    const Vec3 horizon = env.fog ? glm::mix(rgb(env.skyHorizon), rgb(env.fogColor), 0.7f) : rgb(env.skyHorizon);
    glUniform3fv(u(skyProgram, "uTop"), 1, glm::value_ptr(rgb(env.skyTop)));
    glUniform3fv(u(skyProgram, "uHorizon"), 1, glm::value_ptr(horizon));
    glUniform3fv(u(skyProgram, "uGround"), 1, glm::value_ptr(env.fog ? horizon : rgb(env.skyGround)));
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
  }

  void drawCamera(const CameraDesc& cam, const SceneFrame& frame, GLuint fb, int w, int h) {
    const LightDesc* sun = nullptr;
    for (const LightDesc& l : frame.lights)
      if (l.kind == LightDesc::Kind::Directional && l.intensity > 0) {
        sun = &l;
        break;
      }
    const float fov = glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f));
    pixelsPerMetre = std::clamp(settings.detail, 0.1f, 4.0f) * std::max(1.0f, cam.viewport.height * static_cast<float>(h)) /
                     (2.0f * std::tan(fov * 0.5f));
    float texelWorld = 0;
    Mat4 shadowMatrix(1.0f);
    const bool shadows = settings.shadows && sun && sun->shadows && ensureShadowMap(settings.shadowMapSize);
    if (shadows) shadowMatrix = renderShadowMap(cam, *sun, frame, texelWorld);

    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    const int vx = static_cast<int>(std::lround(cam.viewport.x * w));
    const int vy = static_cast<int>(std::lround(cam.viewport.y * h));
    const int vw = std::max(1, static_cast<int>(std::lround(cam.viewport.width * w)));
    const int vh = std::max(1, static_cast<int>(std::lround(cam.viewport.height * h)));
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (cam.clear) {
      case CameraDesc::Clear::Sky: glClear(GL_DEPTH_BUFFER_BIT); break;
      case CameraDesc::Clear::SolidColor:
        glClearColor(cam.background.r, cam.background.g, cam.background.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraDesc::Clear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
      case CameraDesc::Clear::Nothing: break;
    }

    const auto planes = frustumPlanes(cam.projection * cam.view);
    const bool viewFlip = glm::determinant(glm::mat3(cam.view)) < 0;
    visible.clear();
    std::vector<Visible> transparent;
    for (const MeshDraw& d : frame.draws) {
      Vec3 c, hh;
      worldBox(d.mesh, d.model, c, hh);
      if (!boxVisible(planes, c, hh)) {
        ++stats.meshesCulled;
        continue;
      }
      const float distance = glm::length(c - cam.position);
      int level = lodLevel(glm::length(hh), distance, pixelsPerMetre);
      if (level < 0) {
        ++stats.meshesCulled;
        continue;
      }
      if (d.look.transparent) level = 0;
      const Visible v{&d, &lods.level(d.mesh, level), distance, glm::determinant(glm::mat3(d.model)) < 0};
      (d.look.transparent ? transparent : visible).push_back(v);
    }
    // Batches by mesh and look, each front to back inside; batches ordered by their nearest.
    std::sort(visible.begin(), visible.end(), batchOrder);
    std::vector<std::pair<float, std::pair<size_t, size_t>>> runs;
    for (size_t i = 0; i < visible.size();) {
      size_t j = i + 1;
      while (j < visible.size() && sameBatch(visible[i], visible[j])) ++j;
      runs.push_back({visible[i].distance, {i, j}});
      i = j;
    }
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Visible> ordered;
    ordered.reserve(visible.size());
    for (const auto& r : runs) ordered.insert(ordered.end(), visible.begin() + r.second.first, visible.begin() + r.second.second);
    std::sort(transparent.begin(), transparent.end(), [](const Visible& a, const Visible& b) { return a.distance > b.distance; });

    instanceData.clear();
    for (const Visible& v : ordered) pushInstance(*v.draw);
    for (const Visible& v : transparent) pushInstance(*v.draw);
    uploadInstances();

    setSceneUniforms(cam, frame, sun, shadows, shadowMatrix, texelWorld);
    glActiveTexture(GL_TEXTURE1);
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
    if (cam.clear == CameraDesc::Clear::Sky) drawSky(cam, frame.environment);
    if (!transparent.empty()) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      // Instances of the transparent draws follow the opaque ones in the buffer.
      drawBatches(transparent, true, ordered.size(), viewFlip);
      glFrontFace(GL_CCW);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    checkGl("scene pass");
  }

  void drawScene(const SceneFrame& f) {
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
      glBindFramebuffer(GL_FRAMEBUFFER, fb);
      glViewport(0, 0, w, h);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraDesc& cam : f.cameras) drawCamera(cam, f, fb, w, h);
    if (scaled) upscale(w, h);
    if (++frameCounter % 300 == 0) {
      sweep();
      lods.sweep();
    }
  }

  // Stretches the scene target (w x h pixels) over the whole target.
  void upscale(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(upscaleProgram);
    glUniform1i(u(upscaleProgram, "uScene"), 0);
    glUniform2f(u(upscaleProgram, "uRatio"), static_cast<float>(w) / static_cast<float>(width),
                static_cast<float>(h) / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneTarget.colorTexture());
    glBindSampler(0, 0);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glBindVertexArray(0);
  }

  void drawLayer(const Layer2D& layer) {
    if (!ready || layer.empty()) return;
    size_t total = 0;
    for (const Batch2D& b : layer.batches()) total += b.vertices.size();
    if (total == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program2D);
    glUniform2f(u(program2D, "uScreen"), static_cast<float>(width), static_cast<float>(height));
    const GLint mode = u(program2D, "uMode");
    glBindVertexArray(vao2D);
    glBindBuffer(GL_ARRAY_BUFFER, vbo2D);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(Vertex2D)), nullptr, GL_STREAM_DRAW);
    size_t offset = 0;
    for (const Batch2D& b : layer.batches()) {
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(Vertex2D)),
                      static_cast<GLsizeiptr>(b.vertices.size() * sizeof(Vertex2D)), b.vertices.data());
      offset += b.vertices.size();
    }
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, clampSampler);
    offset = 0;
    for (const Batch2D& b : layer.batches()) {
      if (b.vertices.empty()) continue;
      if (b.fontAtlas) {
        glUniform1i(mode, 2);
        glBindTexture(GL_TEXTURE_2D, b.fontAtlas);
      } else {
        const GLuint tex = texture(b.texture);
        glUniform1i(mode, tex == white ? 0 : 1);
        glBindTexture(GL_TEXTURE_2D, tex);
      }
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(offset), static_cast<GLsizei>(b.vertices.size()));
      ++stats.drawCalls;
      offset += b.vertices.size();
    }
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    checkGl("2d pass");
  }

  void clearTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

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
  for (auto& fn : impl_->shutdownHooks) fn();
  impl_->release();
}
void GlRenderer::onShutdown(std::function<void()> fn) { impl_->shutdownHooks.push_back(std::move(fn)); }

void GlRenderer::setTarget(unsigned framebuffer, int width, int height) {
  impl_->target = framebuffer;
  impl_->width = std::max(1, width);
  impl_->height = std::max(1, height);
}
void GlRenderer::setSettings(const RenderSettings& s) {
  impl_->settings = s;
  impl_->settings.shadowMapSize = std::clamp(s.shadowMapSize, 256, 4096);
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

void GlRenderer::render(World& world) {
  if (!impl_->ready) return;
  impl_->stats = {};
  impl_->collected.clear();
  if (impl_->sceneCollector) impl_->sceneCollector(world, impl_->collected);
  // A scene drawn at a lower resolution is stretched over the whole target: clearing the
  // target first would be one more full-window pass for nothing.
  if (impl_->collected.cameras.empty() || impl_->settings.sceneScale >= 0.999f) impl_->clearTarget();
  impl_->drawScene(impl_->collected);
}

void GlRenderer::guiEnd(World& world) {
  if (!impl_->ready) return;
  for (auto& c : impl_->layerCollectors) {
    impl_->collected2D.clear();
    c(world, impl_->collected2D);
    impl_->drawLayer(impl_->collected2D);
  }
}

std::vector<uint8_t> readTargetPixels(unsigned framebuffer, int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  if (framebuffer == 0) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom up; files want them top down.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

}  // namespace farm::gl
