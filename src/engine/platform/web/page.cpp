#include "engine/platform/web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <exception>
#include <string>
#include <utility>

#include "engine/core/log.h"

namespace {

std::function<bool()> gFrame;
std::function<void()> gDone;
bool gHeld = false;
bool gHidden = false;  // the tab is in the background
bool gAway = false;    // it was, since the frame loop last looked
bool gNoStorage = false;
std::function<void()> gOnHide;
farm::web::Device gDevice;

void tick() {
  bool more = false;
  try {
    more = gFrame();
  } catch (const std::exception& e) {
    // Out of the browser's loop it would be a bare "Exception" on the console.
    farm::Log::error(std::string("the frame loop stopped: ") + e.what());
  }
  if (more) return;
  emscripten_cancel_main_loop();
  gFrame = nullptr;
  if (gDone) std::exchange(gDone, nullptr)();
}

// The page's side (web/page.js); a bare page without it gets none of these.
EM_JS(void, pageSync, (), {
  if (Module.farmPage) Module.farmPage.sync();
});
EM_JS(void, pageOpen, (const char* url), {
  if (Module.farmPage) Module.farmPage.open(UTF8ToString(url));
});
EM_JS(void, pageEnded, (), {
  if (Module.farmPage) Module.farmPage.ended();
});

// A hidden tab gets no animation frames in most browsers; this also covers those that keep
// calling, and tells the loop afterwards that it was away.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  gHidden = e->hidden != 0;
  gAway = gAway || gHidden;
  if (gHidden && gOnHide) {
    try {
      gOnHide();
    } catch (const std::exception& ex) {
      farm::Log::error(std::string("saving as the tab was hidden failed: ") + ex.what());
    }
  }
  return EM_FALSE;
}

}  // namespace

// The page holds the game while it is portrait.
extern "C" EMSCRIPTEN_KEEPALIVE void farm_page_hold(int held) { gHeld = held != 0; }
// The browser refused IndexedDB (a private window): the game plays on without saving.
extern "C" EMSCRIPTEN_KEEPALIVE void farm_page_no_storage() { gNoStorage = true; }
extern "C" EMSCRIPTEN_KEEPALIVE void farm_page_device(int small, int touch, int qualityNamed) {
  gDevice = {small != 0, touch != 0, qualityNamed != 0};
}

namespace farm::web {

void runFrames(std::function<bool()> frame, std::function<void()> done) {
  gFrame = std::move(frame);
  gDone = std::move(done);
  // 0: at the browser's animation frame, which also stops in a hidden tab.
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
  emscripten_set_main_loop(tick, 0, 0);
}

bool pageHolds() { return gHeld; }
bool awaySinceLastLook() {
  const bool away = gAway;
  gAway = gHidden;
  return away;
}
void onHide(std::function<void()> f) { gOnHide = std::move(f); }
bool storageRefused() { return gNoStorage; }
const Device& device() { return gDevice; }
void syncStorage() { pageSync(); }
void openInNewTab(const std::string& url) { pageOpen(url.c_str()); }
void showEnded() { pageEnded(); }

}  // namespace farm::web
