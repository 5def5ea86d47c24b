// The GL renderer's state, shared by the files of its passes: gl_renderer.cpp (GL objects,
// uploads, programs, instances), gl_shadow_pass.cpp, gl_scene_pass.cpp and gl_2d_pass.cpp.
// Private to the GL module.
#pragma once

#include <array>
#include <unordered_map>

#include "engine/gl/gl_device.h"
#include "engine/gl/gl_lod.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/gl_shaders.h"

namespace farm::gl {

constexpr int kInstanceFloats = 16 + 9 + 4 + 4;

// Copies a merged draw holds at most (its Instances block is sized for them), and the
// vertices a mesh's copies may add up to: copies of small meshes only.
constexpr int kMaxCopies = 64;
constexpr size_t kCopiesVertexBudget = 4096;
constexpr size_t kMergedBlockBytes = kMaxCopies * shaders::kMergedFloats * sizeof(float);

struct GpuMesh {
  std::weak_ptr<const void> owner;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  // The mesh repeated `copies` times with each vertex's copy number, made on first merged use.
  GLuint copiesVao = 0, copiesVbo = 0, copiesIbo = 0;
  int copies = 0;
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
  kMerged = 1u << 9,         // copies of the mesh in one plain draw
};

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
inline std::array<Plane, 6> frustumPlanes(const Mat4& m) {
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
inline void worldBox(const MeshData& mesh, const Mat4& model, Vec3& centre, Vec3& half) {
  const Vec3 c = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
  const Vec3 e = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
  centre = Vec3(model * Vec4(c, 1));
  const glm::mat3 a(model);
  half = Vec3(std::abs(a[0][0]) * e.x + std::abs(a[1][0]) * e.y + std::abs(a[2][0]) * e.z,
              std::abs(a[0][1]) * e.x + std::abs(a[1][1]) * e.y + std::abs(a[2][1]) * e.z,
              std::abs(a[0][2]) * e.x + std::abs(a[1][2]) * e.y + std::abs(a[2][2]) * e.z);
}

inline bool boxVisible(const std::array<Plane, 6>& planes, Vec3 c, Vec3 h) {
  for (const Plane& p : planes) {
    const float r = h.x * std::abs(p.n.x) + h.y * std::abs(p.n.y) + h.z * std::abs(p.n.z);
    if (glm::dot(p.n, c) + p.d < -r) return false;
  }
  return true;
}

struct Visible {
  const MeshDraw* draw;
  const MeshData* mesh;  // the draw's mesh or a coarser copy of it
  float distance;
  bool mirrored;
};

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
  // The merged runs' instances of this camera pass, one block each at an aligned offset.
  GLuint mergedBuffer = 0;
  GLint blockAlignment = 256;
  std::vector<float> mergedData;
  std::vector<size_t> mergedOffsets;  // bytes, a block per merged draw in drawing order
  size_t pendingTriangles = 0;        // drawn since the last flush
  std::vector<Visible> visible;
  LodCache lods;
  float pixelsPerMetre = 1000;  // of the camera being drawn: pixels a metre spans one metre away

  ~Impl() { release(); }

  GLint u(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

  // The program key of a draw in this camera pass.
  uint32_t programKey(const MeshDraw& d, GLuint tex) const {
    uint32_t key = tex != white ? kTexture : 0u;
    if (d.look.unlit) return key | kUnlit;
    return key | cameraUniforms.features;
  }

  // GL objects, uploads, programs and instances (gl_renderer.cpp).
  SceneProgram* sceneProgram(uint32_t key);
  void useSceneProgram(SceneProgram& p);
  void release();
  static void freeMesh(GpuMesh& m);
  void sweep();
  GpuMesh* mesh(const MeshData& data);
  GLuint texture(const std::shared_ptr<const ui::Texture>& t);
  bool init(std::string& error);
  void pushInstance(const MeshDraw& d);
  void submitted(size_t triangles);
  void bindInstances(GpuMesh& m, size_t first);
  void uploadInstances();
  GpuMesh* copiesOf(const MeshData& data, int copies);

  // The sun's shadow maps (gl_shadow_pass.cpp).
  static bool makeDepthTarget(int size, GLuint& texture, GLuint& fbo);
  void freeShadowMaps();
  bool ensureShadowMap(int size);
  void drawCasters(const std::vector<Visible>& list);
  Mat4 fitShadowFrustum(const CameraDesc& cam, const LightDesc& sun, float& texelWorld);
  size_t sortCasters(const SceneFrame& frame, const Mat4& lightVP, float texelWorld, size_t& joiningTriangles);
  Mat4 renderShadowMap(const CameraDesc& cam, const LightDesc& sun, const SceneFrame& frame, float& texelWorld);

  // The cameras' passes (gl_scene_pass.cpp).
  void setSceneUniforms(const CameraDesc& cam, const SceneFrame& frame, const LightDesc* sun, bool shadows,
                        const Mat4& shadowMatrix, float texelWorld);
  int copiesFor(const std::vector<Visible>& list, size_t first, size_t end, bool oneByOne) const;
  void pushMerged(const std::vector<Visible>& list);
  void bindLook(SceneProgram& program, const MeshDraw& d, bool clockwise, GLuint tex);
  void drawCopies(GpuMesh& m, size_t count, int copies, size_t block);
  void drawBatches(const std::vector<Visible>& list, bool oneByOne, size_t base, bool viewFlip);
  void drawSky(const CameraDesc& cam, const EnvironmentDesc& env);
  void beginCamera(const CameraDesc& cam, GLuint fb, int w, int h);
  void cullAndOrder(const CameraDesc& cam, const SceneFrame& frame, std::vector<Visible>& ordered,
                    std::vector<Visible>& transparent);
  void drawCamera(const CameraDesc& cam, const SceneFrame& frame, GLuint fb, int w, int h);
  void drawScene(const SceneFrame& f);
  void upscale(int w, int h);

  // The 2D layers (gl_2d_pass.cpp).
  void drawLayer(const Layer2D& layer);
  void clearTarget();
};

}  // namespace farm::gl
