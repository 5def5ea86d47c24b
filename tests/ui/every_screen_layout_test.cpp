// Every screen of the game laid out at the window sizes players have, from the smallest
// phone-like 800 x 480 to 4K: each control a finger can press is wholly on screen, large
// enough to hit, and not under another control nor under the notice line. Levels are
// checked once their controls show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/notice.h"
#include "frontend/level_selection.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"
#include "vehicle/rotation.h"

namespace farm {
namespace {

struct Control {
  std::string path;
  Rect rect;
};

bool takesPointer(const GameObject& o) {
  if (!o.activeInHierarchy()) return false;
  if (const auto* b = o.getComponent<ui::Button>()) return b->enabled() && b->interactable;
  if (const auto* s = o.getComponent<ui::Scrollbar>()) return s->enabled() && s->interactable;
  if (const auto* t = o.getComponent<ui::EventTrigger>()) return t->enabled();
  return false;
}

bool within(const GameObject& o, const GameObject& root) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (&t->gameObject() == &root) return true;
  return false;
}

std::vector<Control> liveControls(World& w) {
  std::vector<Control> out;
  for (GameObject* root : w.rootObjects())
    for (auto* rt : root->getComponentsInChildren<ui::RectTransform>()) {
      GameObject& o = rt->gameObject();
      if (takesPointer(o)) out.push_back({o.path(), rt->screenRect()});
    }
  return out;
}

float overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// `mayBeBare`: a level that plays itself (the silage unloading) shows no controls.
void checkAt(World& w, int width, int height, const std::string& scene, bool mayBeBare) {
  SCOPED_TRACE(scene + " at " + std::to_string(width) + " x " + std::to_string(height));
  w.screen() = {width, height};
  test::runFrames(w, 1);  // the wheel lays itself out in the GUI pass
  std::vector<Control> controls = liveControls(w);
  if (!mayBeBare) {
    EXPECT_FALSE(controls.empty()) << "no control a finger can press";
  }
  if (std::getenv("FARM_LIST_CONTROLS"))
    for (const Control& c : controls)
      std::printf("%s %s %.0f %.0f %.0f %.0f\n", scene.c_str(), c.path.c_str(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
  // A fingertip is about 7 mm: 36 px on the 800 x 480 reference screen, scaled with it.
  const float least = 36.0f * static_cast<float>(height) / 480.0f;
  for (const Control& c : controls) {
    EXPECT_GE(c.rect.x, -1.0f) << c.path;
    EXPECT_GE(c.rect.y, -1.0f) << c.path;
    EXPECT_LE(c.rect.x + c.rect.width, width + 1.0f) << c.path;
    EXPECT_LE(c.rect.y + c.rect.height, height + 1.0f) << c.path;
    EXPECT_GE(std::min(c.rect.width, c.rect.height), least * 0.98f) << c.path << " is too small to hit";
  }
  // The steering wheel's touch area (GUI pixels, y down) takes part like any control.
  for (GameObject* root : w.rootObjects())
    for (auto* wheel : root->getComponentsInChildren<game::SteeringWheel>()) {
      if (!wheel->isActiveAndEnabled() || !game::GameController::showSteering) continue;
      auto screenOf = [&](const Rect& g) { return Rect{g.x, static_cast<float>(height) - g.y - g.height, g.width, g.height}; };
      const Rect drawn = screenOf(wheel->steeringRect);  // the touch area may run off the edge
      EXPECT_GE(drawn.x, -1.0f);
      EXPECT_GE(drawn.y, -1.0f);
      EXPECT_LE(drawn.x + drawn.width, width + 1.0f);
      EXPECT_LE(drawn.y + drawn.height, height + 1.0f);
      // A finger turns the wheel anywhere in its touch area, which is what must be large.
      const Rect touch = screenOf(wheel->steeringRect2);
      EXPECT_GE(std::min(touch.width, touch.height), 200.0f * static_cast<float>(height) / 480.0f)
          << "the wheel's touch area is too small";
      EXPECT_TRUE(touch.contains(drawn.center()));
      controls.push_back({wheel->gameObject().path() + " (wheel)", touch});
    }
  // The notice line, at its longest, sits where no control is.
  ui::notice(w, "You need more than 3000 to buy this tractor; you have 1200");
  const Rect line = ui::Notices::of(w).screenRect(w);
  EXPECT_GE(line.x, 0.0f);
  EXPECT_GE(line.y, 0.0f);
  EXPECT_LE(line.x + line.width, static_cast<float>(width));
  EXPECT_LE(line.y + line.height, static_cast<float>(height));
  for (const Control& c : controls) EXPECT_EQ(overlap(line, c.rect), 0.0f) << "the notice line covers " << c.path;
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Control &a = controls[i], &b = controls[j];
      GameObject* oa = w.findByPath(a.path);
      GameObject* ob = w.findByPath(b.path);
      if (oa == ob) continue;
      if (oa && ob && (within(*oa, *ob) || within(*ob, *oa))) continue;  // a control inside another
      const float smaller = std::min(a.rect.width * a.rect.height, b.rect.width * b.rect.height);
      EXPECT_LT(overlap(a.rect, b.rect), 0.1f * smaller) << a.path << " and " << b.path << " overlap";
    }
}

// While a level's objective shows, no control (the top-right buttons) and no notice sits over
// its panel.
void checkObjectiveAt(World& w, int width, int height, const std::string& scene) {
  SCOPED_TRACE(scene + " objective at " + std::to_string(width) + " x " + std::to_string(height));
  w.screen() = {width, height};
  test::runFrames(w, 1);
  GameObject* objective = w.findByPath("Canvas/Objective");
  if (!objective || !objective->activeInHierarchy()) return;
  const Rect panel = objective->getComponent<ui::RectTransform>()->screenRect();
  for (const Control& c : liveControls(w)) EXPECT_EQ(overlap(panel, c.rect), 0.0f) << c.path << " covers the objective";
  ui::notice(w, "Progress restored from the backup");
  EXPECT_EQ(overlap(panel, ui::Notices::of(w).screenRect(w)), 0.0f) << "the notice line covers the objective";
}

TEST(EveryScreenLayout, ControlsAreOnScreenLargeEnoughAndApartAtEverySize) {
  test::PlayWorld p(0);
  const int scenes = std::min(14, p.world.sceneSource()->sceneCount());
  int checked = 0;
  for (int index = 0; index < scenes; ++index) {
    if (!game::sceneBuilt(p.world, index)) continue;
    const std::string name = p.world.sceneSource()->sceneName(index);
    ASSERT_TRUE(p.world.loadSceneNow(index)) << name;
    p.world.screen() = {800, 480};
    // Menus at once; missions once the objective is over and their controls show.
    const bool mission = index >= 3 && index <= 12;
    if (mission)
      for (auto [w, h] : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{3840, 2160}})
        checkObjectiveAt(p.world, w, h, name);
    p.world.screen() = {800, 480};
    for (int f = 0; f < (mission ? 60 * 30 : 10); ++f) {
      test::runFrames(p.world, 1);
      if (mission && game::GameController::isstarted) break;
    }
    if (mission) {
      test::runFrames(p.world, 10);
      EXPECT_TRUE(game::GameController::isstarted) << name;
    }
    for (auto [w, h] : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{3840, 2160}})
      checkAt(p.world, w, h, name, mission);
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

}  // namespace
}  // namespace farm
