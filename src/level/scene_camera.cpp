/*
 * Looks the camera up by name on each call, so no handle is kept between scenes.
 */
#include "level/scene_camera.h"

namespace farm::game {

GameObject& sceneMainCamera(World& w) {
  if (GameObject* o = w.find("Main Camera")) return *o;
  throw SceneFault("\"Main Camera\"");
}

void sendResult(World& w, int resultId) { w.sendMessage(sceneMainCamera(w), "GameOverMessage", resultId); }

}  // namespace farm::game
