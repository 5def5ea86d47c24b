// What the browser tests read of the running game (they press with real input events; this
// only tells them where things are): the scene, the player's vehicle, the texts shown and
// every control on screen in the page's CSS pixels, top-left origin.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/web/page.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "engine/vehicles/vehicles.h"

namespace {

farm::World* gWorld = nullptr;

// The texts shown on and under `t`, joined by spaces.
std::string label(const farm::Transform& t) {
  std::string out;
  const farm::GameObject& o = t.gameObject();
  if (!o.activeInHierarchy()) return out;
  if (const auto* text = o.getComponent<farm::ui::Text>(); text && !text->text.empty()) out = text->text;
  for (const farm::Transform* c : t.children()) {
    const std::string more = label(*c);
    if (!more.empty()) out += (out.empty() ? "" : " ") + more;
  }
  return out;
}

void collect(const farm::Transform& t, double sx, double sy, double pageHeight, nlohmann::json& controls, nlohmann::json& texts) {
  const farm::GameObject& o = t.gameObject();
  if (!o.activeInHierarchy()) return;
  const bool control = o.getComponent<farm::ui::Button>() || o.getComponent<farm::ui::Scrollbar>();
  if (const auto* rt = control ? o.getComponent<farm::ui::RectTransform>() : nullptr) {
    const farm::Rect r = rt->screenRect();
    controls.push_back({{"path", o.path()},
                        {"label", label(t)},
                        {"x", r.x * sx},
                        {"y", pageHeight - (r.y + r.height) * sy},
                        {"width", r.width * sx},
                        {"height", r.height * sy}});
  }
  if (const auto* text = o.getComponent<farm::ui::Text>(); text && !text->text.empty()) texts.push_back(text->text);
  for (const farm::Transform* c : t.children()) collect(*c, sx, sy, pageHeight, controls, texts);
}

}  // namespace

namespace farm::web {
void setProbedWorld(World* world) { gWorld = world; }
}  // namespace farm::web

// A JSON text the caller frees; "{}" before the game runs. `cssWidth` and `cssHeight` are the
// canvas's size on the page.
extern "C" EMSCRIPTEN_KEEPALIVE char* farm_probe(double cssWidth, double cssHeight) {
  nlohmann::json j = nlohmann::json::object();
  if (farm::World* w = gWorld) {
    const double sx = cssWidth / std::max(1, w->screen().width), sy = cssHeight / std::max(1, w->screen().height);
    j["scene"] = w->buildIndex();
    j["frame"] = w->time().frameInScene();
    j["time"] = w->time().timeSinceLevelLoadAsDouble();  // the clock a level's timer counts on
    if (const auto* v = w->findComponentOfType<farm::VehicleController>()) {
      const farm::Vec3 p = v->gameObject().transform().position();
      j["vehicle"] = {p.x, p.y, p.z};
    }
    nlohmann::json controls = nlohmann::json::array(), texts = nlohmann::json::array();
    for (farm::GameObject* root : w->rootObjects()) collect(root->transform(), sx, sy, cssHeight, controls, texts);
    j["controls"] = std::move(controls);
    j["texts"] = std::move(texts);
  }
  const std::string text = j.dump();
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}
