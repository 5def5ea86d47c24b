// "The scene's main camera" is, everywhere in the game, the object named "Main Camera": it
// carries the level controller and both follow cameras. The engine's own main camera is the
// first enabled camera tagged "MainCamera", which moves to another camera as soon as the
// view buttons switch the outside camera off, so nothing of the game asks the engine.
// Must not touch: anything on the camera; these only find it or send to it.
#pragma once

#include <string>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace farm::game {

// Throws SceneFault when the scene has no active "Main Camera".
GameObject& sceneMainCamera(World& w);

// Sends a result (1 completed, 2 game over, 3 crashed) to the level controller as the named
// message "GameOverMessage" on "Main Camera"; a scene fault when there is no such camera.
void sendResult(World& w, int resultId);

// A component of "Main Camera" (a follow camera, the level controller); a scene fault when
// it is missing.
template <class T>
T& onSceneMainCamera(World& w, const char* what) {
  if (T* c = sceneMainCamera(w).getComponent<T>()) return *c;
  throw SceneFault(std::string("\"Main Camera\" ") + what);
}

}  // namespace farm::game
