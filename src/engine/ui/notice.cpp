/*
 * Keeps one message and its age, and works out from them how strongly the line shows and where.
 * say() stores the text and zeroes the age, beginFrame() lets the age grow and drops the text once
 * hold and fade are over, and alpha() and screenRect() read that state without changing it. For
 * the place, the canvas trees are walked for rects to avoid and the slots are tried against them
 * in order.
 */
#include "engine/ui/notice.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"

namespace farm::ui {
namespace {

// Letters of a UTF-8 line (continuation bytes do not count).
size_t letters(std::string_view s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A generous width per letter (capitals and wide letters included), so the band holds the
// drawn line without the font at hand; the renderer shrinks a line that would not fit.
constexpr float kLetterWidth = 0.62f;

bool isControl(const GameObject& o) {
  for (const auto& c : o.components()) {
    // A switched-off component is passed over, not the whole object: another one on it may still
    // make it a control.
    if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
    if (dynamic_cast<const Selectable*>(c.get()) || dynamic_cast<const EventTrigger*>(c.get()) ||
        dynamic_cast<const NoticeClear*>(c.get()))
      return true;
  }
  return false;
}

void gather(const Transform& t, std::vector<Rect>& out) {
  const GameObject& o = t.gameObject();
  // An inactive object cuts off its whole subtree, while an active one that is no control is still
  // searched below.
  if (!o.activeInHierarchy() || o.isDestroyed()) return;
  if (const auto* rt = o.getComponent<RectTransform>(); rt && isControl(o)) out.push_back(rt->screenRect());
  for (const Transform* c : t.children()) gather(*c, out);
}

float overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // Both sides must be positive: rects apart in both directions give two negative lengths, whose
  // product would look like an area.
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Notices& Notices::of(World& world) {
  if (Notices* n = world.get<Notices>()) return *n;
  return world.add(std::make_unique<Notices>());
}

void Notices::say(World&, std::string_view message) {
  if (message.empty()) return;
  if (text_ != message) {
    text_ = message;
    Log::event("notice", Log::escape(text_));
  }
  age_ = 0;
}

void Notices::sayOnce(World& world, std::string_view message) {
  if (message.empty() || saidOnce_.contains(message)) return;
  saidOnce_.emplace(message);
  say(world, message);
}

float Notices::alpha() const {
  if (text_.empty()) return 0;
  if (age_ <= kHoldSeconds) return 1;
  // At age 3.375 the fade is half done: 1 - 0.375 / 0.75 = 0.5.
  return std::clamp(1.0f - static_cast<float>(age_ - kHoldSeconds) / kFadeSeconds, 0.0f, 1.0f);
}

void Notices::beginFrame(World& world) {
  if (text_.empty()) return;
  age_ += world.time().unscaledDeltaTime();
  if (age_ >= kHoldSeconds + kFadeSeconds) text_.clear();
}

void Notices::sceneLoaded(World&) { saidOnce_.clear(); }

std::vector<Rect> Notices::controlRects(World& world) {
  std::vector<Rect> out;
  // Top-level canvases are enough, as gather() goes down into nested ones; listing those too would
  // count their controls twice.
  for (const Canvas* c : Canvas::topLevel(world)) gather(c->transform(), out);
  return out;
}

Rect Notices::screenRect(World& world) const {
  if (text_.empty()) return {};
  const Screen& screen = world.screen();
  const float scale = screen.height > 0 ? static_cast<float>(screen.height) / Canvas::kReferenceHeight : 1.0f;
  const float screenW = static_cast<float>(screen.width), screenH = static_cast<float>(screen.height);
  const float widest = std::max(0.0f, screenW - 2 * kMargin * scale);
  // At scale 1, 18 letters take 20 * 0.62 * 18 + 32 = 255.2 pixels; on an 800 pixel screen the cap
  // is 768.
  const float width = std::min(widest, (kFontSize * kLetterWidth * static_cast<float>(letters(text_)) + 2 * kMargin) * scale);
  const float height = kBandHeight * scale;
  const std::vector<Rect> controls = controlRects(world);
  Rect best{};
  float bestCover = -1;
  for (float slot : kSlots) {
    const Rect r{(screenW - width) * 0.5f, slot * screenH - height * 0.5f, width, height};
    float cover = 0;
    for (const Rect& c : controls) cover += overlap(r, c);
    if (cover <= 0) return r;
    // A screen with no free band (a control across all of it) gets the least covered one.
    if (bestCover < 0 || cover < bestCover) {
      bestCover = cover;
      best = r;
    }
  }
  return best;
}

}  // namespace farm::ui
