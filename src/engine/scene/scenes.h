// Scenes as data: the build order (build.json), scene files and templates in JSON, their
// validation, and `farm --check-scenes`.
//
// A scene file is {"objects": [...]}; each object has name, tag, active, layer, position,
// rotation (Euler degrees, applied z, x, y), scale, children and components, whose fields are
// filled through the reflection table (reflect.h). References name an object by path
// ({"ref": "Canvas/Controls/Race"}) or a component on it ({"ref": ..., "component": "Text"});
// they resolve after every object of the file exists. Inside a placed template or a repeated
// copy a path is tried relative to that copy first ("." is the copy itself), so copies never
// cross-wire. Templates live in their own folder as one object tree per file.
//
// Loading is all or nothing: the file is expanded, every field applied and every reference
// resolved before a single object enters the World. A file with errors creates nothing and
// reports every error as "<file>: <object path>[/<Component>][.<field>]: <what>".
//
// Components are made detached while a file is checked and destroyed unattached if it fails,
// so component classes must tolerate destruction without ever having had an object.
// This module only reads files and creates objects through the World's public API.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace farm {

inline constexpr const char* kDefaultBuildFile = "assets/scenes/build.json";

// {"scenes": [{"name": "menu", "file": "menu.json"}, ...], "templates": "../templates"}
// Paths are relative to the build file's folder; "templates" defaults to "../templates".
class BuildOrder {
 public:
  struct Scene {
    std::string name;
    std::filesystem::path file;
  };

  // Reads and checks a build file; nullopt with `error` set ("<file>: <what>") if it is bad.
  static std::optional<BuildOrder> load(const std::filesystem::path& buildFile, std::string& error);

  const std::filesystem::path& file() const { return file_; }
  const std::vector<Scene>& scenes() const { return scenes_; }
  const std::filesystem::path& templatesDir() const { return templates_; }
  int indexOf(std::string_view name) const;  // -1 if none

 private:
  std::filesystem::path file_;
  std::filesystem::path templates_;
  std::vector<Scene> scenes_;
};

class TemplateLibrary;

struct SceneLoadResult {
  bool ok = false;
  std::vector<std::string> errors;
  std::vector<GameObject*> roots;  // empty unless ok and created
};

struct SceneLoadOptions {
  std::filesystem::path templatesDir = "assets/templates";
  // Parsed templates are kept here between loads when given (else parsed per load).
  TemplateLibrary* library = nullptr;
  // False: validate only (assets are still loaded, so missing ones count); nothing is made,
  // and what would load but cannot work is refused too (see `.required()` and `.check()`).
  bool create = true;
  // Where the file's root objects go (nullptr: scene roots).
  Transform* parent = nullptr;
};

// `label` names the file in errors. Errors are returned, not logged.
SceneLoadResult loadSceneText(World& world, std::string_view text, const std::string& label,
                              const SceneLoadOptions& options = {});
SceneLoadResult loadSceneFile(World& world, const std::filesystem::path& file, const SceneLoadOptions& options = {});

// The World's scene source for a build: instantiate() loads the scene file of a build index,
// logging every error and creating nothing when there are any.
class SceneFiles : public SceneSource {
 public:
  explicit SceneFiles(BuildOrder build);
  ~SceneFiles() override;

  int sceneCount() const override { return static_cast<int>(build_.scenes().size()); }
  std::string sceneName(int buildIndex) const override;
  int indexOf(std::string_view name) const override { return build_.indexOf(name); }
  std::string sceneFile(int buildIndex) const override;
  bool instantiate(World& world, int buildIndex) override;

  const BuildOrder& build() const { return build_; }
  TemplateLibrary& templates() { return *library_; }

 private:
  BuildOrder build_;
  std::unique_ptr<TemplateLibrary> library_;
};

// Placing a template from game code (traffic spawns, bales).
struct TemplatePlacement {
  std::string name;                               // empty: the template's own root name
  std::optional<Vec3> position, rotation, scale;  // local to the parent; rotation in Euler degrees
  // As in scene files: {"Cab/Light": {"active": false}, ".": {"components": {...}}}.
  std::string overrides;
};

// Makes a copy of template `name` under `parent` (nullptr: a scene root); nullptr, with every
// error logged, if it could not. Templates come from the World's SceneFiles when it has one,
// else from `assets/templates`. Paths that the copy does not hold resolve in the live scene.
GameObject* instantiateTemplate(World& world, std::string_view name, Transform* parent = nullptr,
                                const TemplatePlacement& placement = {});

// --check-scenes: validates every scene of a build. `setup` prepares the World the scenes are
// checked against (asset kinds); component classes must already be registered.
struct CheckResult {
  int fine = 0;
  int total = 0;
  std::vector<std::string> errors;
};
using WorldSetup = std::function<void(World&)>;
CheckResult checkScenes(const std::filesystem::path& buildFile, const WorldSetup& setup = {});
// Prints each error and "N of M scenes are fine"; returns the exit code (0 all fine, else 1).
int runCheckScenes(const std::filesystem::path& build, std::ostream& out, const WorldSetup& setup = {});

}  // namespace farm
