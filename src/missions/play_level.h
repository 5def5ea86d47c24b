// Plain scene buttons outside the front end's screens: `Play` stores the level as the level
// selection would ("level" = level + 3) and loads that mission scene (a test scene or a
// preview can start a level with it); the placeholder scene of a level not built yet has
// one button, `Menu`.
// Must not touch: any key of the progress store but "level".
#pragma once

#include "engine/core/object.h"

namespace farm {
class Registry;
}

namespace farm::game {

class PlayLevel final : public Behaviour {
 public:
  int level = 0;  // level index; its scene is build index level + 3

  void Play();
  // Back to the main menu (build index 0); the placeholder of a level not built yet uses it.
  void Menu();
};

void registerPlayLevelTypes(Registry& r);

}  // namespace farm::game
