// The browser page around the game (private to the platform backend): the animation-frame
// loop, the store's copy in IndexedDB, addresses opened in a new tab and the page shown when
// the game ends. The page's side lives in web/page.js.
#pragma once

#include <functional>
#include <string>

namespace farm {
class World;
}

namespace farm::web {

// The World the tests' probe (farm_probe) reads while the page runs it.
void setProbedWorld(World* world);

// Calls `frame` once per animation frame until it returns false, then `done` once. Returns
// at once: the frames run after the caller's stack is gone, so what they use must outlive it.
void runFrames(std::function<bool()> frame, std::function<void()> done);

// Copies the data folder to IndexedDB (after a store flush). Overlapping requests merge.
void syncStorage();

// A new tab with `url`, or, when the browser blocks it outside a tap, a link on the page.
void openInNewTab(const std::string& url);

// The page holds the game still (a portrait view under "Turn your phone").
bool pageHolds();

// The tab is hidden, or was at some moment since the last call.
bool awaySinceLastLook();

// Runs `f` inside the browser's event as the tab goes to the background: a phone often ends
// a hidden tab without another frame, so what must be kept is written then.
void onHide(std::function<void()> f);

// The browser keeps nothing of this page (IndexedDB refused).
bool storageRefused();

// What the page knows of the device: a phone-sized screen, a touch screen, and whether the
// address names a quality (which then stands).
struct Device {
  bool small = false;
  bool touch = false;
  bool qualityNamed = false;
};
const Device& device();

// The game quit: the page says "Thanks for playing" with a Play again button.
void showEnded();

}  // namespace farm::web
