#include "engine/gl/gl_collect.h"

#include "engine/prefs/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gl/gl_text.h"
#include "engine/render/gui.h"
#include "engine/render/particles.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/event_system.h"
#include "engine/ui/key_shortcuts.h"
#include "engine/ui/layout.h"
#include "engine/ui/notice.h"

namespace farm::gl {
namespace {

static_assert(sizeof(MeshVertex) == 8 * sizeof(float), "the GL upload reads MeshVertex as 8 packed floats");

struct Bounds {
  std::weak_ptr<const Mesh> owner;
  Vec3 min, max;
};

// Meshes never change once made, so their bounds are worked out once.
Bounds& boundsOf(const std::shared_ptr<Mesh>& mesh) {
  static std::unordered_map<const Mesh*, Bounds> cache;
  auto it = cache.find(mesh.get());
  if (it == cache.end() || it->second.owner.expired()) {
    if (cache.size() > 4096) std::erase_if(cache, [](const auto& kv) { return kv.second.owner.expired(); });
    it = cache.insert_or_assign(mesh.get(), Bounds{mesh, mesh->boundsMin(), mesh->boundsMax()}).first;
  }
  return it->second;
}

// World matrices of one frame's transforms, each parent's worked out once: the valley's
// props hang in deep groups, and walking each prop's chain to the root costs more than
// drawing it.
class WorldMatrices {
 public:
  const Mat4& of(const Transform& t) {
    auto [it, added] = cache_.try_emplace(&t);
    if (added) {
      const Mat4 local = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                         glm::scale(Mat4(1.0f), t.localScale());
      // The parent's entry may rehash the table: look this one up again after it.
      const Mat4 world = t.parent() ? of(*t.parent()) * local : local;
      it = cache_.find(&t);
      it->second = world;
    }
    return it->second;
  }
  void clear() { cache_.clear(); }

 private:
  std::unordered_map<const Transform*, Mat4> cache_;
};

// The nearest LodGroup on or above the renderer's object, and whether the renderer hangs
// under that group's stand-in.
void resolveGroup(const MeshRenderer& r, MeshRenderer::DrawCache& cache) {
  cache.group = nullptr;
  cache.farSide = false;
  const Transform* groupAt = nullptr;
  for (const Transform* t = &r.transform(); t && !groupAt; t = t->parent())
    if (const auto* g = t->gameObject().getComponent<LodGroup>(); g && g->isActiveAndEnabled()) {
      cache.group = g;
      groupAt = t;
    }
  if (!cache.group) return;
  const GameObject* far = cache.group->far.get();
  if (!far) return;
  for (const Transform* t = &r.transform(); t != groupAt; t = t->parent())
    if (&t->gameObject() == far) cache.farSide = true;
}

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A y-up screen rect to GUI pixels (y down).
Rect toGui(const Rect& r, float screenHeight) { return {r.x, screenHeight - r.y - r.height, r.width, r.height}; }

Rect spriteUv(const ui::Sprite* s) {
  if (!s || !s->texture || s->texture->width <= 0 || s->texture->height <= 0 || s->region.width <= 0 || s->region.height <= 0)
    return {0, 0, 1, 1};
  const float tw = static_cast<float>(s->texture->width), th = static_cast<float>(s->texture->height);
  return {s->region.x / tw, s->region.y / th, s->region.width / tw, s->region.height / th};
}

// Radial fill: a fan from the centre over fill * 360 degrees, starting at the origin's
// edge, with vertices on the rect's outline (corners included, so edges stay straight).
void radialFill(Layer2D& out, const std::shared_ptr<const ui::Texture>& tex, Rect g, Rect uv, Color color, float fill, int origin,
                bool clockwise) {
  const float hw = g.width * 0.5f, hh = g.height * 0.5f;
  if (hw <= 0 || hh <= 0 || fill <= 0) return;
  const Vec2 c{g.x + hw, g.y + hh};
  static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left (y up)
  const float start = glm::radians(kStart[std::clamp(origin, 0, 3)]);
  const float sweep = glm::radians(360.0f * fill) * (clockwise ? -1.0f : 1.0f);
  auto vertexAt = [&](float a) {
    const Vec2 d{std::cos(a), std::sin(a)};
    const float t =
        std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e9f, std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e9f);
    const Vec2 l = d * t;  // y up, from the centre
    return Vertex2D{
        {c.x + l.x, c.y - l.y}, {uv.x + (l.x + hw) / (2 * hw) * uv.width, uv.y + (l.y + hh) / (2 * hh) * uv.height}, color};
  };
  std::vector<float> angles{0.0f};
  const float cornerAngles[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
  for (float ca : cornerAngles) {
    // The corner's offset from the start along the sweep's direction, in [0, 2 pi).
    float off = (ca - start) * (clockwise ? -1.0f : 1.0f);
    off = std::fmod(off, glm::two_pi<float>());
    if (off < 0) off += glm::two_pi<float>();
    if (off > 0 && off < std::abs(sweep)) angles.push_back(off);
  }
  angles.push_back(std::abs(sweep));
  std::sort(angles.begin(), angles.end());
  const Vertex2D centre{c, {uv.x + uv.width * 0.5f, uv.y + uv.height * 0.5f}, color};
  const float dir = clockwise ? -1.0f : 1.0f;
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    if (angles[i + 1] - angles[i] < 1e-6f) continue;
    out.triangle(tex, centre, vertexAt(start + dir * angles[i]), vertexAt(start + dir * angles[i + 1]));
  }
}

void drawImage(Layer2D& out, const ui::Image& img, Rect g, Color tint) {
  const ui::Sprite* sprite = img.sprite.get();
  std::shared_ptr<const ui::Texture> tex = sprite ? sprite->texture : nullptr;
  const Rect uv = spriteUv(sprite);
  const Color color = mul(img.color, tint);
  if (color.a <= 0) return;
  if (img.type != ui::Image::Type::Filled) {
    out.quad(tex, g, uv, color);
    return;
  }
  const float f = img.fillAmount();
  if (f <= 0) return;
  switch (img.fillMethod) {
    case ui::Image::FillMethod::Horizontal: {
      Rect r = g, u = uv;
      r.width *= f;
      u.width *= f;
      if (img.fillOrigin == 1) {
        r.x = g.x + g.width - r.width;
        u.x = uv.x + uv.width - u.width;
      }
      out.quad(tex, r, u, color);
      break;
    }
    case ui::Image::FillMethod::Vertical: {
      Rect r = g, u = uv;
      r.height *= f;
      u.height *= f;
      if (img.fillOrigin == 1) u.y = uv.y + uv.height - u.height;  // from the top: the upper part of the texture
      else r.y = g.y + g.height - r.height;                        // from the bottom (GUI y grows downwards)
      out.quad(tex, r, u, color);
      break;
    }
    case ui::Image::FillMethod::Radial360: radialFill(out, tex, g, uv, color, f, img.fillOrigin, img.fillClockwise); break;
  }
}

struct CanvasWalk {
  Layer2D& out;
  TextBaker* text;
  float screenHeight;
  float scale;
  std::unordered_map<const ui::Image*, Color> tints;

  void visit(const Transform& t) {
    const GameObject& o = t.gameObject();
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    if (const auto* rt = o.getComponent<ui::RectTransform>()) {
      const Rect g = toGui(rt->screenRect(), screenHeight);
      for (const auto& c : o.components()) {
        if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        if (const auto* img = dynamic_cast<const ui::Image*>(c.get())) {
          auto it = tints.find(img);
          drawImage(out, *img, g, it == tints.end() ? Color{} : it->second);
        } else if (const auto* txt = dynamic_cast<const ui::Text*>(c.get()); txt && text && !txt->text.empty()) {
          TextStyle st;
          st.pixelSize = static_cast<float>(txt->fontSize) * scale;
          st.alignment = static_cast<int>(txt->alignment);
          st.color = txt->color;
          st.outline = txt->outline;
          st.outlineColor = txt->outlineColor;
          // Canvas units, y up, to window pixels, y down; at least a pixel so it shows.
          st.outlineOffset = {std::max(1.0f, std::abs(txt->outlineDistance.x * scale)),
                              std::max(1.0f, std::abs(txt->outlineDistance.y * scale))};
          text->draw(out, txt->text, g, st);
        }
      }
    }
    for (const Transform* c : t.children()) visit(*c);
  }
};

void findButtons(const Transform& t, std::unordered_map<const ui::Image*, Color>& tints) {
  const GameObject& o = t.gameObject();
  if (!o.activeInHierarchy()) return;
  for (ui::Button* b : o.getComponents<ui::Button>()) {
    if (!b->isActiveAndEnabled()) continue;
    const ui::Image* target = b->targetGraphic.get();
    if (!target) target = o.getComponent<ui::Image>();
    if (target) tints[target] = b->currentColor();
  }
  for (const Transform* c : t.children()) findButtons(*c, tints);
}

}  // namespace

void collectParticles(World& world, SceneFrame& out) {
  auto* pw = world.get<ParticleWorld>();
  if (!pw) return;
  const std::shared_ptr<Mesh>& box = ParticleSystem::mesh();
  const Bounds& b = boundsOf(box);
  for (const ParticleSystem* s : pw->systems()) {
    const float size = std::max(0.0f, s->size);
    if (size <= 0) continue;
    for (const ParticleSystem::Particle& p : s->particles()) {
      // Every particle of every system shares the box and a plain look (colour goes per
      // instance), so the renderer sends them all as one instanced batch.
      MeshDraw d;
      d.mesh.owner = box;
      d.mesh.vertices = reinterpret_cast<const float*>(box->vertices.data());
      d.mesh.vertexCount = box->vertices.size();
      d.mesh.indices = box->indices.data();
      d.mesh.indexCount = box->indices.size();
      d.mesh.boundsMin = b.min;
      d.mesh.boundsMax = b.max;
      d.look.color = s->colorAt(p);
      d.look.color.a = 1;
      d.model = glm::translate(Mat4(1.0f), p.position) * glm::mat4_cast(p.spin) * glm::scale(Mat4(1.0f), Vec3(size));
      d.castShadows = false;
      out.draws.push_back(std::move(d));
    }
  }
}

namespace {

void collectCameras(const RenderWorld& rw, const Screen& screen, SceneFrame& out) {
  for (Camera* cam : rw.camerasInDrawOrder()) {
    CameraDesc d;
    d.view = cam->viewMatrix();
    d.projection = cam->projectionMatrix(screen);
    d.position = cam->transform().position();
    d.nearClip = cam->nearClip;
    d.farClip = cam->farClip;
    d.fieldOfView = cam->fieldOfView;
    d.viewport = cam->viewport;
    d.clear = static_cast<CameraDesc::Clear>(cam->clearFlags);
    d.background = cam->backgroundColor;
    out.cameras.push_back(d);
  }
}

void collectLights(const RenderWorld& rw, SceneFrame& out) {
  for (Light* l : rw.lights()) {
    LightDesc d;
    d.kind = static_cast<LightDesc::Kind>(l->kind);
    d.color = l->color;
    d.intensity = l->intensity;
    d.position = l->transform().position();
    d.direction = l->direction();
    d.range = l->range;
    d.spotAngle = l->spotAngle;
    d.shadows = l->shadows != Light::Shadows::None;
    out.lights.push_back(d);
  }
}

// Every mesh renderer that draws, after the cameras are in `out`.
void collectDraws(const RenderWorld& rw, SceneFrame& out, float detail) {
  // Which side of each LOD group draws: the nearest camera decides, so a group near any
  // view keeps its detail. Lower detail brings the stand-ins nearer, as it does coarser meshes.
  const float reach = std::clamp(detail, 0.1f, 4.0f);
  static std::unordered_map<const LodGroup*, bool> groupFar;
  groupFar.clear();
  for (const LodGroup* g : rw.lodGroups()) {
    const Vec3 at = g->transform().position();
    float nearest = std::numeric_limits<float>::infinity();
    for (const CameraDesc& c : out.cameras) nearest = std::min(nearest, glm::length(c.position - at));
    groupFar[g] = g->showsFar(nearest / reach);
  }
  static WorldMatrices matrices;
  matrices.clear();
  const uint64_t generation = rw.lodGeneration();
  for (MeshRenderer* r : rw.renderers()) {
    if (!r->mesh || r->mesh->indices.empty()) continue;
    MeshRenderer::DrawCache& cache = r->drawCache;
    const Transform& t = r->transform();
    const uint64_t stamp = t.worldStamp();
    if (cache.stamp != stamp || cache.lodGeneration != generation) {
      // A reparent moves the stamp too, so the group is looked up again with the matrix.
      cache.stamp = stamp;
      cache.lodGeneration = generation;
      cache.model = matrices.of(t);
      resolveGroup(*r, cache);
    }
    if (cache.group) {
      auto it = groupFar.find(cache.group);
      if (it != groupFar.end() && it->second != cache.farSide) continue;
    }
    MeshDraw d;
    d.id = reinterpret_cast<uintptr_t>(r);
    const Bounds& b = boundsOf(r->mesh);
    d.mesh.owner = r->mesh;
    d.mesh.vertices = reinterpret_cast<const float*>(r->mesh->vertices.data());
    d.mesh.vertexCount = r->mesh->vertices.size();
    d.mesh.indices = r->mesh->indices.data();
    d.mesh.indexCount = r->mesh->indices.size();
    d.mesh.boundsMin = b.min;
    d.mesh.boundsMax = b.max;
    if (const Material* m = r->material()) {
      d.look.color = m->color;
      d.look.texture = m->texture;
      d.look.tiling = m->tiling;
      d.look.emission = m->emission;
      d.look.transparent = m->transparent;
      d.look.unlit = m->unlit;
    } else {
      d.look.color = {0.8f, 0.8f, 0.8f, 1};
    }
    d.model = cache.model;
    d.castShadows = r->castShadows;
    d.receiveShadows = r->receiveShadows;
    out.draws.push_back(std::move(d));
  }
}

void collectEnvironment(const RenderWorld& rw, SceneFrame& out) {
  const EnvironmentSettings& e = rw.environmentSettings();
  EnvironmentDesc& env = out.environment;
  env.fog = e.fog;
  env.fogMode = static_cast<EnvironmentDesc::FogMode>(e.fogMode);
  env.fogColor = e.fogColor;
  env.fogDensity = e.fogDensity;
  env.fogStart = e.fogStart;
  env.fogEnd = e.fogEnd;
  env.skyTop = e.skyTop;
  env.skyHorizon = e.skyHorizon;
  env.skyGround = e.skyGround;
  env.ambient = e.ambient;
  env.ambientIntensity = e.ambientIntensity;
  // Without a sun the sky and the haze it lights go dark with the land.
  if (!rw.sunOn()) {
    const auto tint = [&](Color& c) {
      c.r *= e.nightTint.r;
      c.g *= e.nightTint.g;
      c.b *= e.nightTint.b;
    };
    for (Color* c : {&env.fogColor, &env.skyTop, &env.skyHorizon, &env.skyGround}) tint(*c);
  }
}

}  // namespace

void collectScene(World& world, SceneFrame& out, float detail) {
  RenderWorld* rw = world.get<RenderWorld>();
  if (!rw) return;
  collectCameras(*rw, world.screen(), out);
  collectLights(*rw, out);
  collectDraws(*rw, out, detail);
  collectParticles(world, out);
  collectEnvironment(*rw, out);
}

void collectCanvases(World& world, Layer2D& out, TextBaker* text) {
  for (ui::Canvas* c : ui::Canvas::topLevel(world)) {
    CanvasWalk walk{out, text, static_cast<float>(world.screen().height), c->scale(), {}};
    findButtons(c->transform(), walk.tints);
    walk.visit(c->transform());
  }
}

void collectGuiPass(World& world, Layer2D& out) {
  Gui* gui = world.get<Gui>();
  if (!gui) return;
  for (const GuiDraw& d : gui->drawList()) {
    if (!d.texture) continue;
    out.quad(d.texture, d.rect, Rect{0, 0, 1, 1}, d.color, d.matrix);
  }
}

void collectKeyHints(World& world, Layer2D& out, TextBaker& text, const std::vector<KeyHint>& hints) {
  if (const auto* settings = world.get<SettingsService>(); settings && !settings->settings().keyHints) return;
  // A phone has a touch screen and a back key, nothing the labels could name.
  if (world.application().platform() == PlatformCode::Android) return;
  // Under a full-screen ad the keys press nothing of the game, and the labels would show
  // through the ad.
  if (world.suspended()) return;
  const float h = static_cast<float>(world.screen().height);
  for (const KeyHint& k : hints) {
    GameObject* o = world.findByPath(k.path);
    if (!o || !o->activeInHierarchy()) continue;
    const auto* rt = o->getComponent<ui::RectTransform>();
    if (!rt) continue;
    const ui::Canvas* canvas = rt->canvas();
    const float scale = canvas ? canvas->scale() : 1.0f;
    const float inset = 6 * scale;
    // Under something drawn over its control (the result dialog over the panel) the key
    // presses what covers it, as a finger there would, and the label would draw over the
    // cover: no label when the control's centre or the label's corner is covered.
    const Rect at = rt->screenRect();
    const auto reaches = [&](Vec2 p) {
      const GameObject* top = ui::EventSystem::raycast(world, p);
      const Transform* t = top ? &top->transform() : nullptr;
      while (t && t != &o->transform()) t = t->parent();
      return !top || t;
    };
    if (!reaches(at.center()) || !reaches({at.x + at.width - inset, at.y + at.height - inset})) continue;
    const Rect g = toGui(at, h);
    TextStyle st;
    st.pixelSize = 11 * scale;
    st.alignment = 2;  // upper right
    st.color = {1, 1, 1, 0.9f};
    st.outline = true;
    st.outlineColor = {0, 0, 0, 0.7f};
    st.outlineOffset = {std::max(1.0f, scale), std::max(1.0f, scale)};
    text.draw(out, k.label, Rect{g.x, g.y + 2 * scale, g.width - 3 * scale, g.height}, st);
  }
}

void collectNotice(World& world, Layer2D& out, TextBaker& text) {
  const auto* notices = world.get<ui::Notices>();
  // Under a full-screen ad the line waits with the game rather than show through it.
  if (!notices || !notices->showing() || world.suspended()) return;
  const float a = notices->alpha();
  if (a <= 0) return;
  const float h = static_cast<float>(world.screen().height);
  const float scale = h / ui::Canvas::kReferenceHeight;
  Rect g = toGui(notices->screenRect(world), h);
  TextStyle st;
  st.pixelSize = ui::Notices::kFontSize * scale;
  // The place is kept for the line without the font at hand: the band shrinks round the
  // drawn line, and a line wider than the place comes down to fit it.
  const float pad = ui::Notices::kMargin * scale;
  const float w = text.measure(notices->text(), st.pixelSize);
  if (w > g.width - 2 * pad && w > 0) st.pixelSize *= (g.width - 2 * pad) / w;
  const float band = std::min(g.width, std::min(w, g.width - 2 * pad) + 2 * pad);
  g.x += (g.width - band) * 0.5f;
  g.width = band;
  out.quad(nullptr, g, Rect{0, 0, 1, 1}, Color{0.05f, 0.07f, 0.06f, 0.6f * a});
  st.alignment = 4;  // middle centre
  st.color = {1, 1, 1, a};
  st.outline = true;
  st.outlineColor = {0, 0, 0, 0.6f * a};
  st.outlineOffset = {std::max(1.0f, scale), std::max(1.0f, scale)};
  text.draw(out, notices->text(), g, st);
}

std::vector<KeyHint> keyHintsOf(World& world) {
  std::vector<KeyHint> out;
  if (const auto* keys = world.get<ui::KeyShortcuts>())
    for (const Shortcut& s : keys->table())
      if (!s.hint.empty())
        for (const std::string& p : s.paths) out.push_back({p, s.hint});
  return out;
}

void installCollectors(GlRenderer& renderer) {
  auto text = std::make_shared<TextBaker>();
  renderer.setSceneCollector([&renderer](World& w, SceneFrame& f) { collectScene(w, f, renderer.settings().detail); });
  renderer.addLayerCollector([text](World& w, Layer2D& out) { collectCanvases(w, out, text.get()); });
  renderer.addLayerCollector([text](World& w, Layer2D& out) { collectKeyHints(w, out, *text, keyHintsOf(w)); });
  renderer.addLayerCollector(collectGuiPass);
  renderer.addLayerCollector([text](World& w, Layer2D& out) { collectNotice(w, out, *text); });
  renderer.onShutdown([text] { text->release(); });
}

}  // namespace farm::gl
