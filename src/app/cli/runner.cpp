#include "app/cli/runner.h"

#include <cstdlib>
#include <ostream>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace farm::app {
namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;

// The first scene: --scene (index or name), --level (index + 3), else build index 0.
int firstScene(const Options& o, const SceneSource& scenes, std::ostream& err) {
  if (o.level) return *o.level + 3;
  if (o.scene) {
    long long n;
    char* end = nullptr;
    n = std::strtoll(o.scene->c_str(), &end, 10);
    if (end && *end == '\0' && !o.scene->empty()) return static_cast<int>(n);
    const int i = scenes.indexOf(*o.scene);
    if (i < 0) err << "farm: no scene named \"" << *o.scene << "\" in the build\n";
    return i;
  }
  return 0;
}

}  // namespace

int run(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.help) {
    out << helpText();
    return 0;
  }
  if (o.version) {
    out << versionText() << "\n";
    return 0;
  }
  if (auto missing = unavailableFlagsUsed(o); !missing.empty()) {
    err << "farm: " << missing.front() << " is not available in this build yet\n";
    return 2;
  }
  (void)firstScene;
  (void)kHeadlessFrame;
  err << "farm: nothing to run yet\n";
  return 1;
}

}  // namespace farm::app
