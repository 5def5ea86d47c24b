/*
 * Fills a world with a repeatable scene of primitives, a driving tractor, a following camera and a
 * canvas of icons, runs it through the desktop loop for a set number of frames and prints what
 * they cost. One entry point creates the world and passes it to the other, which also accepts a
 * world filled by the caller. The latter adjusts a copy of the options, starts the loop and has
 * the report read the statistics of the last run, so the report is valid only once that run has
 * ended.
 */
#include "bench/render_scene.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/core/world.h"
#include "engine/platform/desktop.h"
#include "engine/render/mesh.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace farm::desktop {
namespace {

// Drives the bench's tractor down the rows with the camera behind it, as a mission's follow
// camera does: a moving caster and a shadow frustum that keeps stepping are part of the
// frame's cost, as they are in play.
class BenchDrive final : public Behaviour {
 public:
  // Both pointers must be set before the first update, which uses them unchecked.
  Transform* vehicle = nullptr;
  Transform* camera = nullptr;
  float z = -8;

  void update() override {
    z += 6.0f * world().time().deltaTime();
    // The run from -8 to 60 takes about 11.3 s at 6 m/s and then starts again, so a long bench
    // repeats the same views.
    if (z > 60) z = -8;
    vehicle->setPosition({0, 0, z});
    // Only the position changes; the camera keeps the 20 degree pitch it was given when built. The
    // first update also replaces its starting position.
    camera->setPosition({0, 6, z - 12});
  }
};

// Position, scale and angles are relative to the parent, so moving the parent's transform carries
// all its parts along.
GameObject& part(World& world, Transform& parent, PrimitiveShape shape, Vec3 position, Vec3 scale, Vec3 euler,
                 const std::shared_ptr<Material>& material) {
  GameObject& o = world.createObject("Part", &parent);
  o.transform().setLocalPosition(position);
  o.transform().setLocalScale(scale);
  o.transform().setLocalEulerAngles(euler);
  MeshRenderer& r = o.addComponent<MeshRenderer>();
  r.mesh = makePrimitive(shape);
  r.setMaterial(material);
  return o;
}

}  // namespace

void buildRenderBenchScene(World& world) {
  ui::installUi(world);
  const PrimitiveShape shapes[] = {PrimitiveShape::Box, PrimitiveShape::Cylinder, PrimitiveShape::Sphere, PrimitiveShape::Wedge,
                                   PrimitiveShape::Capsule};
  // One mesh per shape and one material per colour, shared by all the props through shared_ptr.
  std::vector<std::shared_ptr<Mesh>> meshes;
  for (PrimitiveShape s : shapes) meshes.push_back(makePrimitive(s));
  const Color palette[] = {
      {0.75f, 0.2f, 0.15f, 1}, {0.9f, 0.75f, 0.3f, 1}, {0.3f, 0.5f, 0.8f, 1}, {0.55f, 0.4f, 0.25f, 1}, {0.85f, 0.85f, 0.8f, 1}};
  std::vector<std::shared_ptr<Material>> materials;
  for (const Color& c : palette) {
    auto m = std::make_shared<Material>();
    m->color = c;
    materials.push_back(m);
  }

  GameObject& cam = world.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 7, -18});
  cam.transform().setEulerAngles({20, 0, 0});
  cam.addComponent<Camera>().farClip = 500;

  GameObject& sun = world.createObject("Sun");
  sun.transform().setEulerAngles({50, 30, 0});
  Light& l = sun.addComponent<Light>();
  l.kind = Light::Kind::Directional;
  l.shadows = Light::Shadows::Soft;

  Environment& env = world.createObject("Environment").addComponent<Environment>();
  env.fog = true;
  env.fogStart = 60;
  env.fogEnd = 250;

  auto ground = std::make_shared<Material>();
  ground->color = {0.35f, 0.6f, 0.25f, 1};
  GameObject& g = world.createObject("Ground");
  g.transform().setLocalScale({40, 1, 40});
  MeshRenderer& gr = g.addComponent<MeshRenderer>();
  gr.mesh = makePrimitive(PrimitiveShape::Plane);
  gr.setMaterial(ground);

  // A field of 300 props in rows ahead of the camera, like a farm's fences, bales and sheds.
  for (int i = 0; i < 300; ++i) {
    GameObject& o = world.createObject("Prop");
    // 20 columns from x = -38 to 38 and 15 rows from z = -10 to 74; prop 47 is column 7, row 2, at
    // (-10, 2). The columns nearest the tractor's line at x = 0 are at -2 and 2.
    const float x = static_cast<float>(i % 20) * 4.0f - 38.0f;
    const float z = static_cast<float>(i / 20) * 6.0f - 10.0f;
    o.transform().setPosition({x, 0.8f, z});
    // The turn varies from prop to prop without random numbers, so each run draws the same scene:
    // prop 10 gets 370 % 360 = 10 degrees.
    o.transform().setEulerAngles({0, static_cast<float>(i * 37 % 360), 0});
    o.transform().setLocalScale(Vec3(1.6f));
    MeshRenderer& r = o.addComponent<MeshRenderer>();
    // The shape changes with each prop and the colour after every third, giving 15 different pairs
    // before the pattern repeats. Prop 7 takes mesh 2 and material 2, prop 8 mesh 3 with the same
    // material.
    r.mesh = meshes[static_cast<size_t>(i) % meshes.size()];
    r.setMaterial(materials[static_cast<size_t>(i / 3) % materials.size()]);
  }

  // A tractor: body, cab, bonnet and four wheels.
  auto red = std::make_shared<Material>();
  red->color = {0.8f, 0.15f, 0.1f, 1};
  auto black = std::make_shared<Material>();
  black->color = {0.1f, 0.1f, 0.1f, 1};
  GameObject& tractor = world.createObject("Tractor");
  Transform& t = tractor.transform();
  part(world, t, PrimitiveShape::Box, {0, 1.2f, 0}, {1.6f, 0.8f, 3.2f}, {0, 0, 0}, red);
  part(world, t, PrimitiveShape::Box, {0, 2.2f, -0.6f}, {1.4f, 1.2f, 1.4f}, {0, 0, 0}, red);
  part(world, t, PrimitiveShape::Wedge, {0, 1.8f, 1.0f}, {1.2f, 0.4f, 1.2f}, {0, 0, 0}, red);
  for (int i = 0; i < 4; ++i) {
    // Odd numbers go to +x, and the first two are the front wheels, with the smaller d. The 90
    // degree roll below lays the cylinder's axis across the tractor.
    const float x = i % 2 ? 0.95f : -0.95f, z = i < 2 ? 1.0f : -1.0f, d = i < 2 ? 0.9f : 1.5f;
    part(world, t, PrimitiveShape::Cylinder, {x, d * 0.5f, z}, {d, 0.2f, d}, {0, 0, 90}, black);
  }
  BenchDrive& drive = world.createObject("Drive").addComponent<BenchDrive>();
  drive.vehicle = &t;
  drive.camera = &cam.transform();

  GameObject& canvas = world.createObject("Canvas");
  canvas.addComponent<ui::Canvas>();
  canvas.addComponent<ui::RectTransform>();
  for (int i = 0; i < 40; ++i) {
    GameObject& o = world.createObject("Icon", &canvas.transform());
    auto& rt = o.addComponent<ui::RectTransform>();
    // With anchors and pivot all at the same corner, the offsets below place each icon's top left
    // corner, measured from the canvas's.
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 1};
    // A pitch of 39 leaves 5 units between icons 34 wide; the twentieth starts at 10 + 19 * 39 =
    // 751, and the second row is 40 lower.
    rt.anchoredPosition = {10.0f + static_cast<float>(i % 20) * 39.0f, -10.0f - static_cast<float>(i / 20) * 40.0f};
    rt.sizeDelta = {34, 34};
    ui::Image& img = o.addComponent<ui::Image>();
    img.color = palette[static_cast<size_t>(i) % 5];
    // Ten of the 40 icons are partly filled discs, so the canvas mixes two kinds of image.
    if (i % 4 == 0) {
      img.type = ui::Image::Type::Filled;
      img.fillMethod = ui::Image::FillMethod::Radial360;
      img.setFillAmount(0.7f);
    }
  }
}

int runRenderBench(const Options& options, long long frames, std::ostream& out) {
#ifdef __EMSCRIPTEN__
  World& world = *new World;  // the page's frames outlive this call
#else
  World world;
#endif
  buildRenderBenchScene(world);
  return runRenderBench(world, options, frames, out);
}

namespace {

void reportRenderBench(const Options& o, std::ostream& out) {
  const RunStats& s = lastRunStats();
  // Busy time averaged over the frames: 1.2 s over 300 frames is 4 ms, printed as 250 frames per
  // second. Without frames it stays 0, and the output below avoids dividing by it.
  const double ms = s.frames > 0 ? s.busySeconds * 1000.0 / static_cast<double>(s.frames) : 0;
  out << "render bench: " << o.width << " x " << o.height << ", quality " << qualityName(o.quality) << ", "
      << (o.forceOffscreen ? "offscreen" : "window") << ", " << s.frames << " frames\n"
      << "  " << (ms > 0 ? 1000.0 / ms : 0) << " frames per second, " << ms << " ms per frame, " << s.drawCalls << " draw calls, "
      << s.meshesDrawn << " meshes and " << s.triangles << " triangles (" << s.shadowTriangles
      << " more in the shadow pass) in the last frame\n";
  if (s.frames > 0) {
    const double n = static_cast<double>(s.frames);
    // What the whole process used beyond the main thread is attributed to the other threads.
    out << "  CPU per frame: " << s.mainCpuSeconds * 1000.0 / n << " ms on the main thread, "
        << (s.processCpuSeconds - s.mainCpuSeconds) * 1000.0 / n << " ms on the renderer's other threads; " << s.shadowUpdates
        << " redraws of the still casters' shadow map\n";
  }
  // The average hides a slow stretch (a view down the whole field): report the worst second.
  constexpr size_t kWindow = 60;
  // Runs shorter than one window get no such line.
  if (s.frameSeconds.size() >= kWindow) {
    double sum = 0, worst = 0;
    size_t worstEnd = 0;
    for (size_t i = 0; i < s.frameSeconds.size(); ++i) {
      sum += s.frameSeconds[i];
      // A sliding sum: from the 61st frame on, the frame that drops out of the window is
      // subtracted, so one pass is enough.
      if (i >= kWindow) sum -= s.frameSeconds[i - kWindow];
      // The window is first full at i = 59. The largest total of seconds is the slowest stretch.
      if (i + 1 >= kWindow && sum > worst) {
        worst = sum;
        worstEnd = i;
      }
    }
    // Frames counted from the level's start (the warm-up included), to find the view again.
    const long long first = o.warmupFrames + static_cast<long long>(worstEnd + 1 - kWindow) + 1;
    out << "  slowest " << kWindow << " frames in a row: " << static_cast<double>(kWindow) / worst
        << " frames per second (frames " << first << " to " << first + static_cast<long long>(kWindow) - 1 << ")\n";
  }
}

}  // namespace

int runRenderBench(World& world, const Options& options, long long frames, std::ostream& out) {
  // A copy, so the caller's options stay as they were.
  Options o = options;
  // A fixed time step ties the tractor's position to the frame number, not to the machine's speed,
  // so runs draw the same views.
  o.fixedDt = true;
  o.unlimited = true;
  o.warmupFrames = 30;
  // At least ten frames are measured after the warm-up: asking for 5 runs 40 in total, asking for
  // 300 runs 330.
  o.maxFrames = o.warmupFrames + std::max(10LL, frames);
  o.screenshot.reset();
  o.forceOffscreen = o.forceOffscreen || !displayAvailable();
#ifdef __EMSCRIPTEN__
  // The page's frames run after runDesktop returns: the figures follow its last frame.
  o.finished = [shown = o, &out] { reportRenderBench(shown, out); };
  // The callback holds its own copy of the options but a reference to `out`, so the stream and the
  // world must live until the last frame.
  return runDesktop(world, o);
#else
  const int rc = runDesktop(world, o);
  // A failed run prints no figures, and its code goes back to the caller unchanged.
  if (rc == 0) reportRenderBench(o, out);
  return rc;
#endif
}

}  // namespace farm::desktop
