// Small UI scene builders shared by the input and UI tests: a canvas, rect elements,
// buttons with event triggers, scroll bars; and a World set up with Input and EventSystem.
#pragma once

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/elements.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "support/fixtures.h"
#include "support/level_flags.h"

namespace farm::test {

struct UiWorld {
  LevelFlagsReset levelFlags;  // the wheel and the bars built here read them
  World world;
  Input* input = nullptr;
  ui::EventSystem* events = nullptr;

  explicit UiWorld(int width = 800, int height = 480, PlatformCode platform = PlatformCode::DesktopEditor) {
    registerAllTypes();
    world.screen() = {width, height};
    world.application().setPlatform(platform);
    events = &ui::installUi(world);
    input = world.get<Input>();
  }

  GameObject& canvas(const std::string& name = "Canvas") {
    GameObject& o = world.createObject(name);
    o.setLayer(kUiLayer);
    o.addComponent<ui::Canvas>();
    o.addComponent<ui::RectTransform>();
    return o;
  }

  // An element anchored at `anchor` (min = max) with its pivot there too, unless given.
  GameObject& element(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject& o = world.createObject(name, &parent.transform());
    auto& rt = o.addComponent<ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    o.addComponent<ui::Image>();
    return o;
  }

  ui::Button& button(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject& o = element(parent, name, anchor, pos, size);
    return o.addComponent<ui::Button>();
  }

  // Screen centre of an element.
  Vec2 centre(const GameObject& o) const { return o.getComponent<ui::RectTransform>()->screenRect().center(); }

  void frame(int n = 1) { runFrames(world, n); }
};

}  // namespace farm::test
