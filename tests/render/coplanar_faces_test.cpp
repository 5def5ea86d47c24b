// Two faces drawn in the same plane, facing the same way and overlapping, flicker in stripes
// as the depth test picks one, then the other (the trailer bed did). Every shipped template
// and every scene, as loaded, is searched for such pairs among its boxes and planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

#include "engine/assets/assets.h"
#include "engine/render/mesh.h"
#include "engine/render/render.h"
#include "engine/scene/scenes.h"
#include "engine/ui/ui.h"
#include "support/fixtures.h"
#include "support/level_flags.h"

namespace farm {
namespace {

const std::string kRoot = FARM_SOURCE_DIR;

// Nearer than this two parallel faces share a depth at the distances the cameras see them.
constexpr float kSameDepth = 0.002f;  // m
// Overlaps thinner than this are faces that only meet along an edge.
constexpr float kTouch = 0.002f;  // m

struct Face {
  const MeshRenderer* owner;
  Vec3 normal, centre, u, v;  // u, v: half edges
  float offset;
};

// The LOD group a renderer answers to and which side of it it draws on: the near and the
// far parts of one group never show together.
std::pair<const LodGroup*, bool> lodSide(const GameObject& o) {
  bool far = false;
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    if (const auto* g = t->gameObject().getComponent<LodGroup>()) {
      const GameObject* f = g->far.get();
      for (const Transform* s = &o.transform(); s && f; s = s->parent())
        if (&s->gameObject() == f) far = true;
      return {g, far};
    }
  }
  return {nullptr, false};
}

void addFaces(const MeshRenderer& r, std::vector<Face>& out) {
  if (!r.mesh) return;
  const std::string& mesh = r.mesh->path();
  const Mat4 m = r.transform().localToWorld();
  const Vec3 o(m[3]), x(m[0]), y(m[1]), z(m[2]);
  auto add = [&](Vec3 centre, Vec3 u, Vec3 v, Vec3 outward) {
    Vec3 n = glm::cross(u, v);
    if (glm::length(n) < 1e-8f) return;
    n = glm::normalize(n);
    if (glm::dot(n, outward) < 0) n = -n;
    out.push_back({&r, n, centre, u, v, glm::dot(n, centre)});
  };
  if (mesh == "Primitives/Box") {
    const std::array<Vec3, 3> axes{x, y, z};
    for (int a = 0; a < 3; ++a)
      for (float s : {-0.5f, 0.5f}) {
        const Vec3 c = o + axes[a] * s;
        add(c, axes[(a + 1) % 3] * 0.5f, axes[(a + 2) % 3] * 0.5f, axes[a] * s);
      }
  } else if (mesh == "Primitives/Plane") {
    add(o, x * 5.0f, z * 5.0f, y);
  }
}

// Whether two rectangles in one plane overlap by more than an edge: separating axes.
bool overlap(const Face& a, const Face& b) {
  const Vec3 axes[] = {a.u, a.v, b.u, b.v};
  for (Vec3 axis : axes) {
    const float len = glm::length(axis);
    if (len < 1e-8f) return false;
    axis /= len;
    auto reach = [&](const Face& f) { return std::abs(glm::dot(f.u, axis)) + std::abs(glm::dot(f.v, axis)); };
    const float gap = std::abs(glm::dot(b.centre - a.centre, axis)) - reach(a) - reach(b);
    if (gap > -kTouch) return false;
  }
  return true;
}

std::string where(const Vec3& p) {
  std::ostringstream s;
  s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return s.str();
}

// Each pair of faces that would fight, described by the two objects' paths.
// `all`: renderers switched off count too (a template's glow comes on later); else only what
// draws now (a level's alternative vehicles stand on one spot, one of them on).
std::vector<std::string> fights(const std::vector<GameObject*>& roots, bool all = true) {
  std::vector<Face> faces;
  for (GameObject* root : roots)
    for (const MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>(true))
      if (all || r->gameObject().activeInHierarchy()) addFaces(*r, faces);
  // The undersides of what stands on the ground are never seen.
  std::erase_if(faces, [](const Face& f) { return f.normal.y < -0.999f && f.centre.y < 0.01f; });
  // Buckets by rounded facing and depth; a pair closer than kSameDepth is in one bucket or
  // in neighbouring depth buckets.
  using Key = std::tuple<int, int, int, long>;
  std::map<Key, std::vector<size_t>> buckets;
  auto facing = [](const Face& f) {
    return std::tuple<int, int, int>(std::lround(f.normal.x * 200), std::lround(f.normal.y * 200), std::lround(f.normal.z * 200));
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    const auto [nx, ny, nz] = facing(faces[i]);
    buckets[{nx, ny, nz, static_cast<long>(std::floor(faces[i].offset / kSameDepth))}].push_back(i);
  }
  std::vector<std::string> found;
  for (const auto& [key, list] : buckets) {
    const auto [nx, ny, nz, depth] = key;
    for (long d : {depth, depth + 1}) {
      auto it = buckets.find({nx, ny, nz, d});
      if (it == buckets.end()) continue;
      for (size_t i : list)
        for (size_t j : it->second) {
          if (d == depth && j <= i) continue;
          const Face &a = faces[i], &b = faces[j];
          if (a.owner == b.owner || glm::dot(a.normal, b.normal) < 0.9999f) continue;
          // One material both sides: whichever wins, the same colour shows.
          if (a.owner->material() == b.owner->material()) continue;
          if (std::abs(a.offset - b.offset) >= kSameDepth || !overlap(a, b)) continue;
          const auto la = lodSide(a.owner->gameObject()), lb = lodSide(b.owner->gameObject());
          if (la.first && la.first == lb.first && la.second != lb.second) continue;
          found.push_back(a.owner->gameObject().path() + " and " + b.owner->gameObject().path() + " at " + where(a.centre));
        }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

void installResources(World& w) {
  ui::registerUiResources(w.resources());
  registerRenderResources(w.resources());
  registerAssetResources(w.resources());
}

// The detector itself on a small fixture: a plate sunk flush into a slab's top, the same
// plate a centimetre proud, laid on the top, and one that only meets the slab along an edge.
TEST(CoplanarFaces, APlateOnASlabFightsLiftedOrEdgeToEdgeItDoesNot) {
  test::registerAllTypes();
  struct Case {
    const char* name;
    Vec3 plateAt;
    size_t fights;
  };
  for (const Case& c : {Case{"sunk flush with the top", {0, 0.45f, 0}, 1}, Case{"a centimetre proud", {0, 0.46f, 0}, 0},
                        Case{"laid on the top (the faces that meet look away from each other)", {0, 0.55f, 0}, 0},
                        Case{"beside, edge to edge", {3, 0.45f, 0}, 0}}) {
    SCOPED_TRACE(c.name);
    World w;
    installResources(w);
    SceneLoadResult r = loadSceneText(w, R"({"objects": [
      {"name": "Slab", "scale": [4, 1, 2], "components": [{"type": "MeshRenderer", "mesh": "Primitives/Box", "materials": ["Materials/#806040"]}]},
      {"name": "Plate", "scale": [2, 0.1, 1], "components": [{"type": "MeshRenderer", "mesh": "Primitives/Box", "materials": ["Materials/#c0c0c0"]}]}]})",
                                      "fixture", {});
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    r.roots[1]->transform().setPosition(c.plateAt);
    EXPECT_EQ(fights(r.roots).size(), c.fights);
  }
}

TEST(CoplanarFaces, NoShippedTemplateDrawsTwoFacesInOnePlane) {
  test::registerAllTypes();
  const std::filesystem::path dir = kRoot + "/assets/templates";
  int checked = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".json") continue;
    const std::string name = std::filesystem::relative(e.path(), dir).replace_extension().generic_string();
    SCOPED_TRACE(name);
    World w;
    installResources(w);
    SceneLoadOptions options;
    options.templatesDir = dir.string();
    // A template may call on objects of the level it goes into (its canvas, its camera):
    // bare stand-ins at those paths let it load alone, as only its shapes count here.
    SceneLoadResult r;
    for (int tries = 0; tries < 20; ++tries) {
      r = loadSceneText(w, R"({"objects": [{"template": ")" + name + R"("}]})", name, options);
      if (r.ok) break;
      bool stood = false;
      for (const std::string& error : r.errors) {
        const std::string mark = "no object \"";
        const size_t from = error.find(mark);
        const size_t to = from == std::string::npos ? from : error.find('"', from + mark.size());
        if (to == std::string::npos) continue;
        Transform* parent = nullptr;
        std::string path;
        std::istringstream parts(error.substr(from + mark.size(), to - from - mark.size()));
        for (std::string part; std::getline(parts, part, '/');) {
          path += (path.empty() ? "" : "/") + part;
          GameObject* o = w.findByPath(path);
          if (!o) o = &w.createObject(part, parent);
          parent = &o->transform();
        }
        stood = true;
      }
      if (!stood) break;
    }
    // One that needs more of its level than bare objects is seen in the scenes test.
    if (!r.ok) continue;
    for (const std::string& f : fights(r.roots)) ADD_FAILURE() << f;
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

TEST(CoplanarFaces, NoSceneOfTheBuildDrawsTwoFacesInOnePlane) {
  test::registerAllTypes();
  std::string error;
  auto build = BuildOrder::load(kRoot + "/assets/scenes/build.json", error);
  ASSERT_TRUE(build) << error;
  SceneFiles files(std::move(*build));
  for (int i = 0; i < files.sceneCount(); ++i) {
    SCOPED_TRACE(files.sceneName(i));
    test::LevelFlagsReset flags;  // the levels' controllers start as they load
    World w;
    installResources(w);
    w.setSceneSource(&files);
    ASSERT_TRUE(w.loadSceneNow(i));
    test::runFrames(w, 2);  // the chosen vehicle and its trailer on
    std::vector<GameObject*> roots;
    for (GameObject* o : w.rootObjects()) roots.push_back(o);
    for (const std::string& f : fights(roots, false)) ADD_FAILURE() << f;
  }
}

}  // namespace
}  // namespace farm
