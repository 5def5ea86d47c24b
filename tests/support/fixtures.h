// Shared test fixtures: a World with scenes built in code, and frame stepping.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace farm::test {

// Registers every component class of every module (once per process).
void registerAllTypes();

// Scenes made by functions, by build index.
class CodeScenes : public SceneSource {
 public:
  using Builder = std::function<void(World&)>;
  void add(std::string name, Builder b) { scenes_.push_back({std::move(name), std::move(b)}); }
  int sceneCount() const override { return static_cast<int>(scenes_.size()); }
  std::string sceneName(int i) const override { return scenes_.at(static_cast<size_t>(i)).first; }
  int indexOf(std::string_view name) const override {
    for (size_t i = 0; i < scenes_.size(); ++i)
      if (scenes_[i].first == name) return static_cast<int>(i);
    return -1;
  }
  bool instantiate(World& w, int i) override {
    scenes_.at(static_cast<size_t>(i)).second(w);
    return true;
  }

 private:
  std::vector<std::pair<std::string, Builder>> scenes_;
};

// A class that scenes place by name, with the fields and methods they name.
struct RegisteredClass {
  const char* cls;
  std::vector<const char*> fields;
  std::vector<const char*> methods;
};
// Each class is registered, placeable by scenes, and has every listed field and method.
void expectRegistered(const std::vector<RegisteredClass>& table);

inline constexpr double kFrame = 1.0 / 60.0;

inline void runFrames(World& w, int n, double dt = kFrame) {
  for (int i = 0; i < n; ++i) w.runFrame(dt);
}

}  // namespace farm::test
