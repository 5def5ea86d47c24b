/*
 * Makes the test components loadable from scene files: one function ties each class and its fields
 * to the names used there, the other gives a world a factory for sound assets. The class registry
 * is shared by the whole process, while the factory belongs to the World passed in, so each world
 * that loads clips needs its own addSounds call.
 */
#include "scene/scene_types.h"

namespace farm::scenetest {

void addSounds(World& w) {
  w.resources().registerKind(Sound::kAssetKind, [](std::string_view path) -> std::shared_ptr<Asset> {
    // rfind with position 0 can match only at the start, so this is a prefix test. "Sounds/a"
    // gives a new Sound, "Music/Sounds/a" gives null.
    if (path.rfind("Sounds/", 0) != 0 || path == "Sounds/nope") return nullptr;
    return std::make_shared<Sound>();
  });
}

void registerSceneTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::instance();
  r.add<Marker, Behaviour>("SceneMarker");
  r.add<Other, Behaviour>("SceneOther");
  r.add<Body, Behaviour>("SceneBody").field("mass", &Body::mass).field("cab", &Body::cab).field("self", &Body::self);
  r.add<Lamp, Behaviour>("SceneLamp").field("range", &Lamp::range).field("body", &Lamp::body).field("ground", &Lamp::ground);
  r.add<Witness, Behaviour>("SceneWitness").field("target", &Witness::target).field("number", &Witness::number);
  // Values are spelled out because they are not list positions: Sleepy is third but has the value
  // 5, as in Mood.
  const std::vector<std::pair<std::string, int>> moods = {{"Calm", 0}, {"Angry", 1}, {"Sleepy", 5}};
  r.add<Everything, Behaviour>("SceneEverything")
      .field("b", &Everything::b)
      .field("i", &Everything::i)
      .field("f", &Everything::f)
      .field("d", &Everything::d)
      .field("s", &Everything::s)
      .field("v2", &Everything::v2)
      .field("v3", &Everything::v3)
      .field("v4", &Everything::v4)
      .field("hex", &Everything::hex)
      .field("rgba", &Everything::rgba)
      .field("rect", &Everything::rect)
      .field("q", &Everything::q)
      .enumField("mood", &Everything::mood, moods)
      .enumField("moodByNumber", &Everything::moodByNumber, moods)
      .field("obj", &Everything::obj)
      .field("marker", &Everything::marker)
      .field("namedMarker", &Everything::namedMarker)
      .field("xf", &Everything::xf)
      .field("clip", &Everything::clip)
      .field("noClip", &Everything::noClip)
      .field("ints", &Everything::ints)
      .field("objs", &Everything::objs)
      .field("wheel", &Everything::wheel)
      .field("wheels", &Everything::wheels);
}

}  // namespace farm::scenetest
