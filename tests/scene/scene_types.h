// Component classes the scene tests load from files, registered by the tests only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace farm::scenetest {

inline std::string dataDir() { return FARM_SOURCE_DIR "/tests/scene/data"; }

class Sound : public Asset {
 public:
  static constexpr const char* kAssetKind = "sound";
};

// Knows every "Sounds/..." path except "Sounds/nope".
void addSounds(World& w);

enum class Mood : int { Calm = 0, Angry = 1, Sleepy = 5 };

struct Wheel {
  std::string name;
  float radius = 0;
  Ref<GameObject> hub;
  static void reflect(RecordBuilder<Wheel>& b) {
    b.field("name", &Wheel::name).field("radius", &Wheel::radius).field("hub", &Wheel::hub);
  }
};

class Marker : public Behaviour {};
class Other : public Behaviour {};

class Body : public Behaviour {
 public:
  float mass = 1;
  Ref<GameObject> cab;
  Ref<GameObject> self;
};

class Lamp : public Behaviour {
 public:
  float range = 1;
  Ref<Body> body;
  Ref<GameObject> ground;
};

// Writes down, when it is first enabled, what its fields held (fields come first).
class Witness : public Behaviour {
 public:
  Ref<GameObject> target;
  int number = 0;
  std::string seenTarget = "(not enabled)";
  int seenNumber = -1;
  void onEnable() override {
    if (seenNumber != -1) return;
    seenTarget = target ? target->name() : "(none)";
    seenNumber = number;
  }
};

class Everything : public Behaviour {
 public:
  bool b = false;
  int i = 0;
  float f = 0;
  double d = 0;
  std::string s;
  Vec2 v2{0};
  Vec3 v3{0};
  Vec4 v4{0};
  Color hex, rgba;
  Rect rect;
  Quat q{1, 0, 0, 0};
  Mood mood = Mood::Calm, moodByNumber = Mood::Calm;
  Ref<GameObject> obj;
  Ref<Marker> marker, namedMarker;
  Ref<Transform> xf;
  std::shared_ptr<Sound> clip, noClip;
  std::vector<int> ints;
  std::vector<Ref<GameObject>> objs;
  Wheel wheel;
  std::vector<Wheel> wheels;
};

// Registers the classes above (once per process).
void registerSceneTypes();

}  // namespace farm::scenetest
