/*
 * Shows the current settings as text lines and turns button presses into changes. Each change
 * copies the service's Settings, alters one field and hands the whole copy back through set(), so
 * the other fields keep their values. refresh() then reads the service again, so the lines show
 * what it holds and not what the button asked for. The panel keeps no settings of its own.
 */
#include "level/settings_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/prefs/settings.h"
#include "engine/ui/elements.h"

namespace farm::game {

void SettingsPanel::start() { refresh(); }

void SettingsPanel::click() {
  if (AudioSource* source = gameObject().getComponent<AudioSource>())
    source->playOneShot(world().resources().load<AudioClip>("Sounds/ButtonClick"));
}

void SettingsPanel::refresh() {
  const Settings& s = SettingsService::of(world()).settings();
  // Rounds to the nearest tenth before making a percentage: 0.73 gives 7, then 70, and 0.75 gives
  // 8, then 80. changeVolume() rounds the same way, so a step starts from the number shown.
  const int percent = static_cast<int>(std::lround(s.masterVolume * 10)) * 10;
  if (VolumeText) VolumeText->text = "Sound volume: " + std::to_string(percent) + " %";
  if (QualityText) QualityText->text = std::string("3D quality: ") + qualityName(s.quality);
  if (FullscreenText) FullscreenText->text = std::string("Fullscreen: ") + (s.fullscreen ? "on" : "off");
  if (HintsText) HintsText->text = std::string("Key hints: ") + (s.keyHints ? "shown" : "hidden");
}

void SettingsPanel::Open() {
  click();
  Panel->setActive(true);
  refresh();
}

void SettingsPanel::Close() {
  click();
  Panel->setActive(false);
}

void SettingsPanel::changeVolume(int tenths) {
  SettingsService& service = SettingsService::of(world());
  Settings s = service.settings();
  // Whole tenths, so ten presses always reach the end whatever the file held.
  const long now = std::lround(s.masterVolume * 10);
  // From 0.73, one step up gives 7 + 1 = 8, stored as 0.8; at full volume it gives 11, clamped
  // back to 10.
  s.masterVolume = static_cast<float>(std::clamp(now + tenths, 0L, 10L)) / 10.0f;
  service.set(s);
  click();  // after the change: the click is heard at the new volume, as a player expects
  refresh();
}

void SettingsPanel::VolumeUp() { changeVolume(1); }
void SettingsPanel::VolumeDown() { changeVolume(-1); }

void SettingsPanel::NextQuality() {
  click();
  SettingsService& service = SettingsService::of(world());
  Settings s = service.settings();
  // Steps through the values 0, 1, 2 and back to 0, as (2 + 1) % 3 = 0; the divisor must match the
  // number of Quality values.
  s.quality = static_cast<Quality>((static_cast<int>(s.quality) + 1) % 3);
  service.set(s);
  refresh();
}

void SettingsPanel::ToggleFullscreen() {
  click();
  SettingsService& service = SettingsService::of(world());
  Settings s = service.settings();
  s.fullscreen = !s.fullscreen;
  service.set(s);
  refresh();
}

void SettingsPanel::ToggleHints() {
  click();
  SettingsService& service = SettingsService::of(world());
  Settings s = service.settings();
  s.keyHints = !s.keyHints;
  service.set(s);
  refresh();
}

// Panel is required because Open() and Close() use it without a test; refresh() skips a text that
// is not set.
void registerSettingsPanelTypes(Registry& r) {
  r.add<SettingsPanel, Behaviour>("SettingsPanel")
      .field("Panel", &SettingsPanel::Panel)
      .required()
      .field("VolumeText", &SettingsPanel::VolumeText)
      .field("QualityText", &SettingsPanel::QualityText)
      .field("FullscreenText", &SettingsPanel::FullscreenText)
      .field("HintsText", &SettingsPanel::HintsText)
      .method("Open", &SettingsPanel::Open)
      .method("Close", &SettingsPanel::Close)
      .method("VolumeUp", &SettingsPanel::VolumeUp)
      .method("VolumeDown", &SettingsPanel::VolumeDown)
      .method("NextQuality", &SettingsPanel::NextQuality)
      .method("ToggleFullscreen", &SettingsPanel::ToggleFullscreen)
      .method("ToggleHints", &SettingsPanel::ToggleHints);
}

}  // namespace farm::game
