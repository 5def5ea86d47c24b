/*
 * Fills a World with fixed objects and, separately, hands out a box mesh for frames put together
 * by hand. The scene is built in one pass: UI set-up, camera, light and fog, then the meshes
 * through a local helper, and last a canvas with two children placed from the DemoLayout
 * constants. The box mesh shares nothing with that scene, as it comes from a static of its own.
 */
#include "desktop/desktop_scene.h"

#include "engine/render/mesh.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace farm::test {

void buildDemoScene(World& world) {
  ui::installUi(world);
  auto box = makePrimitive(PrimitiveShape::Box);
  auto plane = makePrimitive(PrimitiveShape::Plane);

  GameObject& cam = world.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 6, -14});
  cam.transform().setEulerAngles({18, 0, 0});
  cam.addComponent<Camera>().farClip = 400;

  GameObject& sun = world.createObject("Sun");
  sun.transform().setEulerAngles({50, 30, 0});
  Light& l = sun.addComponent<Light>();
  l.kind = Light::Kind::Directional;
  l.shadows = Light::Shadows::Soft;

  GameObject& env = world.createObject("Environment");
  Environment& e = env.addComponent<Environment>();
  e.fog = true;
  e.fogStart = 40;
  e.fogEnd = 200;

  // Every call makes a new Material, so tinting one object leaves the others alone, while the mesh
  // is shared.
  auto addMesh = [&](const char* name, std::shared_ptr<Mesh> mesh, Vec3 pos, Vec3 scale, Color color) {
    GameObject& o = world.createObject(name);
    o.transform().setPosition(pos);
    o.transform().setLocalScale(scale);
    MeshRenderer& r = o.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    auto m = std::make_shared<Material>();
    m->color = color;
    r.setMaterial(m);
  };
  addMesh("Ground", plane, {0, 0, 0}, {10, 1, 10}, {0.35f, 0.6f, 0.25f, 1});
  // Centres run x = -6, -3, 0, 3, 6; at height 1 and y = 0.5 each unit box spans y 0 to 1 and so
  // rests on the ground.
  for (int i = 0; i < 5; ++i)
    addMesh("Crate", box, {-6.0f + 3.0f * static_cast<float>(i), 0.5f, 4.0f}, {1.5f, 1, 1.5f}, {0.7f, 0.5f, 0.3f, 1});

  GameObject& canvas = world.createObject("Canvas");
  canvas.addComponent<ui::Canvas>();
  canvas.addComponent<ui::RectTransform>();
  GameObject& panel = world.createObject("Panel", &canvas.transform());
  auto& prt = panel.addComponent<ui::RectTransform>();
  // Anchors and pivot share the top left corner and y grows upwards, hence the negative y offset:
  // the panel covers 10 to 90 units from the left and top edges.
  prt.anchorMin = prt.anchorMax = prt.pivot = {0, 1};
  prt.anchoredPosition = {DemoLayout::kPanelMargin, -DemoLayout::kPanelMargin};
  prt.sizeDelta = {DemoLayout::kPanelSize, DemoLayout::kPanelSize};
  panel.addComponent<ui::Image>().color = DemoLayout::kPanelColor;
  GameObject& title = world.createObject("Title", &canvas.transform());
  auto& trt = title.addComponent<ui::RectTransform>();
  trt.anchorMin = trt.anchorMax = trt.pivot = {0.5f, 1};
  trt.anchoredPosition = {0, -DemoLayout::kTitleTop};
  trt.sizeDelta = {DemoLayout::kTitleWidth, DemoLayout::kTitleHeight};
  ui::Text& t = title.addComponent<ui::Text>();
  t.text = "FARM";
  t.fontSize = DemoLayout::kTitleFont;
  t.alignment = ui::Text::Alignment::MiddleCenter;
  t.color = DemoLayout::kTitleColor;
  t.outline = true;
}

gl::MeshData boxMesh() {
  // Made once and kept, so all copies carry the same owner and their raw pointers stay valid while
  // the vectors are unchanged.
  static std::shared_ptr<Mesh> box = makePrimitive(PrimitiveShape::Box);
  gl::MeshData d;
  d.owner = box;
  d.vertices = reinterpret_cast<const float*>(box->vertices.data());
  d.vertexCount = box->vertices.size();
  d.indices = box->indices.data();
  d.indexCount = box->indices.size();
  d.boundsMin = box->boundsMin();
  d.boundsMax = box->boundsMax();
  return d;
}

}  // namespace farm::test
