// The libraries under the engine stay inside the engine modules that wrap them. Which module
// sees which is the build's business (each module's include root holds only its own folder);
// the system headers of SDL, OpenGL, EGL and Bullet are on every compiler's path, so this
// reads the includes instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace farm {
namespace {

namespace fs = std::filesystem;

// The modules that wrap a library, as folders under src/.
// The renderer's data (engine/render) is no wrapper: its GL side is engine/gl.
// The bench library builds plain Bullet copies of scenes to hold the engine against.
const std::vector<std::string> kWrappers = {"engine/platform", "engine/gl",      "engine/audio",
                                            "engine/input",    "engine/physics", "bench"};
// Known strays, each with where it belongs; an entry that no longer strays must go.
const std::vector<std::string> kKnownStray = {};

// "SDL2/SDL.h", "epoxy/gl.h", "GLES3/gl3.h", "EGL/egl.h", "btBulletDynamicsCommon.h" ...
bool wrappedLibraryHeader(const std::string& header) {
  auto starts = [&](std::string_view p) { return header.rfind(p, 0) == 0; };
  for (std::string_view p :
       {"SDL2/", "SDL.h", "SDL_", "epoxy/", "GL/", "GLES", "EGL/", "KHR/", "emscripten", "Bullet", "LinearMath/"})
    if (starts(p)) return true;
  return header.size() > 2 && starts("bt") && std::isupper(static_cast<unsigned char>(header[2]));
}

// The header a line includes, or empty: `#include <x>` or `#include "x"`, spaces allowed.
std::string includedHeader(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  at = line.find_first_of("<\"", at + 7);
  if (at == std::string::npos) return {};
  const size_t end = line.find_first_of(">\"", at + 1);
  return end == std::string::npos ? std::string{} : line.substr(at + 1, end - at - 1);
}

// Every include of a wrapped library's header in src/ outside the wrapping modules, as
// "file: header".
std::vector<std::string> strayIncludes(const fs::path& src) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string rel = fs::relative(entry.path(), src).generic_string();
    bool wrapper = false;
    for (const auto& w : kWrappers) wrapper = wrapper || rel.rfind(w + "/", 0) == 0;
    if (wrapper) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line))
      if (const auto h = includedHeader(line); !h.empty() && wrappedLibraryHeader(h)) stray.push_back(rel + ": " + h);
  }
  return stray;
}

TEST(Layers, TheHeaderRuleKnowsTheLibrariesHeaders) {
  for (const char* h : {"SDL2/SDL.h", "SDL.h", "epoxy/gl.h", "GL/gl.h", "GLES3/gl3.h", "EGL/egl.h", "btBulletDynamicsCommon.h",
                        "BulletCollision/btShapes.h", "emscripten/html5.h"})
    EXPECT_TRUE(wrappedLibraryHeader(h)) << h;
  for (const char* h :
       {"engine/gl/gl_renderer.h", "glm/glm.hpp", "sqlite3.h", "nlohmann/json.hpp", "stb_truetype.h", "engine/physics/physics.h"})
    EXPECT_FALSE(wrappedLibraryHeader(h)) << h;
  EXPECT_EQ(includedHeader("#include <SDL2/SDL.h>"), "SDL2/SDL.h");
  EXPECT_EQ(includedHeader("  #  include \"epoxy/gl.h\"  // why"), "epoxy/gl.h");
  EXPECT_EQ(includedHeader("// #include <SDL2/SDL.h>"), "");
}

TEST(Layers, OnlyTheWrappingModulesIncludeSdlGlOrBullet) {
  const auto stray = strayIncludes(fs::path(FARM_SOURCE_DIR) / "src");
  std::string unknown, gone;
  for (const auto& s : stray)
    if (std::find(kKnownStray.begin(), kKnownStray.end(), s) == kKnownStray.end()) unknown += "\n  " + s;
  for (const auto& k : kKnownStray)
    if (std::find(stray.begin(), stray.end(), k) == stray.end()) gone += "\n  " + k;
  EXPECT_TRUE(unknown.empty()) << "outside platform, gl, audio, input, physics and the bench library:" << unknown;
  EXPECT_TRUE(gone.empty()) << "no longer strays; take it off kKnownStray:" << gone;
}

}  // namespace
}  // namespace farm
