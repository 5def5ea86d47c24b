// The stand-in front end: until the menus exist, build indices 0 and 2 hold a plain scene
// whose one button runs `PlayLevel::Play`, which stores the level as the level selection
// would ("level" = level + 3) and loads that mission scene, so the result dialog's next and
// main-menu buttons lead back into play.
// The placeholder scene of a level not built yet has one button, `Menu`.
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
