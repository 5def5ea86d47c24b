#include "missions/play_level.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "level/progress_store.h"

namespace farm::game {

void PlayLevel::Play() {
  if (AudioSource* source = gameObject().getComponent<AudioSource>())
    source->playOneShot(world().resources().load<AudioClip>("Sounds/ButtonClick"));
  ProgressStore(world()).setInt(keys::level, level + 3);
  world().time().setTimeScale(1);
  world().loadScene(level + 3);
}

void registerPlayLevelTypes(Registry& r) {
  r.add<PlayLevel, Behaviour>("PlayLevel").field("level", &PlayLevel::level).method("Play", &PlayLevel::Play);
}

}  // namespace farm::game
