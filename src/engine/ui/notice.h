// The notice line: one short line of text that any code puts on screen for a moment ("Tap a
// level first", "Go back to gate 3"). It shows at once, holds, fades out, and never sits
// over a control. One line at a time: a new message replaces the one showing.
//
//   ui::notice(world, "Tap a level first");   // show now
//   ui::noticeOnce(world, "Progress restored from the backup");  // at most once per scene
//   const ui::Notices& n = ui::Notices::of(world);
//   n.text(), n.alpha(), n.screenRect()        // what is up, how visible, where (tests, drawing)
//
// Repeats are not spam: notice() with the line already showing only holds it up again (no
// new log line), so a caller may say it every frame its condition lasts and the line fades
// kHoldSeconds after the condition ends. noticeOnce() remembers what it said until the next
// scene load; notice() always shows.
//
// Each line that comes up is logged as the event "notice <text>" (spaces escaped), so
// headless runs and `--log-events` show what was said. Times are unscaled seconds: a notice
// shows and fades while the game is paused or a result has stopped the clock, and stands
// still while the World is suspended (a full-screen ad). The line outlives scene loads.
//
// Place: a band across the middle of the screen, centred, in the first of kSlots whose rect
// covers no live control (button, scroll bar, event trigger) nor NoticeClear element of any
// canvas, worked out each time it is asked for, so a control that shows later pushes it
// elsewhere. Canvas units for the sizes below (800 x 480 reference, scaled by height like
// every canvas).
//
// Must not touch: drawing (the renderer reads screenRect, text and alpha), input devices.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace farm::ui {

// Marks an element the line keeps clear of as it does of controls: a panel whose own text
// must stay readable (a level's objective).
class NoticeClear final : public Component {};

class Notices final : public Subsystem {
 public:
  static constexpr float kHoldSeconds = 3.0f;   // at full strength
  static constexpr float kFadeSeconds = 0.75f;  // then down to nothing
  static constexpr float kFontSize = 20.0f;     // canvas units
  static constexpr float kBandHeight = 32.0f;   // canvas units
  static constexpr float kMargin = 16.0f;       // from the screen's sides
  // Heights of the band's centre, as shares of the screen's height from the bottom, in the
  // order they are tried: the upper middle first, clear of the vehicle and the panels.
  static constexpr float kSlots[] = {0.70f, 0.60f, 0.80f, 0.50f, 0.40f, 0.30f, 0.88f, 0.20f};

  // The World's notice line, added on first use.
  static Notices& of(World& world);

  void say(World& world, std::string_view message);
  void sayOnce(World& world, std::string_view message);

  // The line showing now; empty when none.
  const std::string& text() const { return text_; }
  // 1 while it holds, falling to 0 over the fade; 0 when nothing shows.
  float alpha() const;
  bool showing() const { return !text_.empty(); }
  // Where the line is drawn, screen pixels (origin bottom left); empty when nothing shows.
  Rect screenRect(World& world) const;
  // The screen rects of the live controls and NoticeClear elements the line keeps clear of.
  static std::vector<Rect> controlRects(World& world);

  void beginFrame(World& world) override;
  void sceneLoaded(World& world) override;

 private:
  std::string text_;
  double age_ = 0;  // unscaled seconds since the line was last said
  std::set<std::string, std::less<>> saidOnce_;
};

// The two calls game code makes (see the top of this file).
inline void notice(World& world, std::string_view message) { Notices::of(world).say(world, message); }
inline void noticeOnce(World& world, std::string_view message) { Notices::of(world).sayOnce(world, message); }

}  // namespace farm::ui
