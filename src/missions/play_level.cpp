/*
 * Handles two scene buttons, which click, restore normal time and load a scene; Play also stores
 * the number it loads.
 */
#include "missions/play_level.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "level/progress_store.h"

namespace farm::game {

namespace {
// An object without an AudioSource stays silent and the button still works.
void click(Behaviour& b) {
  if (AudioSource* source = b.gameObject().getComponent<AudioSource>())
    source->playOneShot(b.world().resources().load<AudioClip>("Sounds/ButtonClick"));
}
}  // namespace

void PlayLevel::Play() {
  click(*this);
  ProgressStore(world()).setInt(keys::level, level + 3);
  // Time scale goes back to 1 first, so a stopped clock is not carried into the loaded scene.
  world().time().setTimeScale(1);
  world().loadScene(level + 3);
}

void PlayLevel::Menu() {
  click(*this);
  world().time().setTimeScale(1);
  world().loadScene(0);
}

void registerPlayLevelTypes(Registry& r) {
  r.add<PlayLevel, Behaviour>("PlayLevel")
      .field("level", &PlayLevel::level)
      .method("Play", &PlayLevel::Play)
      .method("Menu", &PlayLevel::Menu);
}

}  // namespace farm::game
