// The settings screen, opened from the main menu and from the pause dialog: sound volume in
// steps of a tenth, 3D quality (low, default, high), fullscreen, and whether the key hints
// show on the buttons. Each change goes to the World's SettingsService, which saves it at
// once and has it applied (the mixer, the renderer, the window) from the next frame.
//
// The behaviour sits on an object that stays active; `Panel` is the screen it shows and
// hides (a full-screen backdrop, so nothing under it takes a pointer while it shows). The
// four texts are refreshed whenever the panel opens or a setting changes. Button operations
// play the click on the object's own audio source.
// Must not touch: the progress store, the level flags, the time scale.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace farm {
class Registry;
namespace ui {
class Text;
}
}  // namespace farm

namespace farm::game {

class SettingsPanel final : public Behaviour {
 public:
  Ref<GameObject> Panel;
  Ref<ui::Text> VolumeText;
  Ref<ui::Text> QualityText;
  Ref<ui::Text> FullscreenText;
  Ref<ui::Text> HintsText;

  void start() override;

  void Open();
  void Close();
  void VolumeUp();
  void VolumeDown();
  void NextQuality();
  void ToggleFullscreen();
  void ToggleHints();

 private:
  void click();
  void refresh();
  void changeVolume(int tenths);
};

void registerSettingsPanelTypes(Registry& r);

}  // namespace farm::game
