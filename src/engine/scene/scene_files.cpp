// The build order, the World's scene source over it, and the scene check.
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/scene/detail.h"
#include "engine/scene/scenes.h"

namespace farm {

using scene_detail::describe;
using scene_detail::Json;

// ---------------------------------------------------------------- BuildOrder

std::optional<BuildOrder> BuildOrder::load(const std::filesystem::path& buildFile, std::string& error) {
  const std::string label = buildFile.string();
  std::string why;
  const std::optional<std::string> text = readInputFile(buildFile, why);
  if (!text) {
    error = label + ": the build file " + why;
    return std::nullopt;
  }
  Json doc;
  try {
    doc = Json::parse(*text);
  } catch (const Json::exception& e) {
    std::string what = e.what();
    // The exception text is cut after its first "] ", so "[id] parse error" is reported as "parse
    // error"; text without that mark is kept whole.
    if (auto cut = what.find("] "); cut != std::string::npos) what = what.substr(cut + 2);
    error = label + ": malformed JSON: " + what;
    return std::nullopt;
  }
  // Returns nullopt itself, which converts to the function's optional, so a check can set the
  // error and leave in one statement.
  auto fail = [&](const std::string& what) {
    error = label + ": " + what;
    return std::nullopt;
  };
  if (!doc.is_object()) return fail("expected {\"scenes\": [...]}, got " + describe(doc));
  // Unknown keys are refused, so a misspelt "templates" is reported instead of quietly giving the
  // default folder.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "scenes" && it.key() != "templates") return fail("unknown key \"" + it.key() + "\"");
  auto scenes = doc.find("scenes");
  if (scenes == doc.end() || !scenes->is_array()) return fail("expected \"scenes\": [...]");

  BuildOrder b;
  b.file_ = buildFile;
  const std::filesystem::path dir = buildFile.parent_path();
  std::string templates = "../templates";
  if (auto t = doc.find("templates"); t != doc.end()) {
    if (!t->is_string()) return fail("templates: expected a folder, got " + describe(*t));
    templates = t->get<std::string>();
  }
  // Normalizing works on the text alone: "assets/scenes" with "../templates" gives
  // "assets/templates", and a folder that does not exist goes unnoticed here.
  b.templates_ = (dir / templates).lexically_normal();
  std::set<std::string> names;
  for (size_t i = 0; i < scenes->size(); ++i) {
    const Json& s = (*scenes)[i];
    const std::string where = "scenes[" + std::to_string(i) + "]: ";
    if (!s.is_object()) return fail(where + "expected {\"name\": ..., \"file\": ...}, got " + describe(s));
    for (auto it = s.begin(); it != s.end(); ++it)
      if (it.key() != "name" && it.key() != "file") return fail(where + "unknown key \"" + it.key() + "\"");
    auto name = s.find("name");
    auto file = s.find("file");
    // The order matters: get<std::string>() throws on a value that is not a string, and no try
    // block surrounds this loop.
    if (name == s.end() || !name->is_string() || name->get<std::string>().empty())
      return fail(where + "expected a non-empty \"name\"");
    if (file == s.end() || !file->is_string() || file->get<std::string>().empty()) return fail(where + "expected a \"file\"");
    // Names must be unique because indexOf() returns the first match, which would leave a second
    // scene of the same name unreachable by name.
    if (!names.insert(name->get<std::string>()).second)
      return fail(where + "scene name \"" + name->get<std::string>() + "\" is used twice");
    b.scenes_.push_back({name->get<std::string>(), (dir / file->get<std::string>()).lexically_normal()});
  }
  // An empty scenes array is accepted here; checkScenes() refuses it itself.
  return b;
}

// The position in the file's "scenes" array is the build index that SceneFiles takes.
int BuildOrder::indexOf(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- SceneFiles

SceneFiles::SceneFiles(BuildOrder build)
    : build_(std::move(build)), library_(std::make_unique<TemplateLibrary>(build_.templatesDir())) {}

// Defined here because the header only forward declares TemplateLibrary, and unique_ptr needs the
// complete type to delete it.
SceneFiles::~SceneFiles() = default;

// An index out of range gives an empty string, which cannot be mistaken for a scene since load()
// refuses empty names.
std::string SceneFiles::sceneName(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= sceneCount()) return {};
  return build_.scenes()[static_cast<size_t>(buildIndex)].name;
}

std::string SceneFiles::sceneFile(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= sceneCount()) return {};
  return build_.scenes()[static_cast<size_t>(buildIndex)].file.string();
}

bool SceneFiles::instantiate(World& world, int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) return false;
  SceneLoadOptions options;
  options.templatesDir = build_.templatesDir();
  options.library = library_.get();
  SceneLoadResult r = loadSceneFile(world, build_.scenes()[static_cast<size_t>(buildIndex)].file, options);
  // The loader only returns its errors, so they are logged here; the caller learns just success or
  // failure.
  for (const std::string& e : r.errors) Log::error(e);
  return r.ok;
}

// ---------------------------------------------------------------- check

CheckResult checkScenes(const std::filesystem::path& buildFile, const WorldSetup& setup) {
  CheckResult result;
  std::string error;
  std::optional<BuildOrder> build = BuildOrder::load(buildFile, error);
  if (!build) {
    result.errors.push_back(error);
    return result;
  }
  // Without this test an empty build would end as 0 of 0 with no errors, which runCheckScenes()
  // would report as success.
  if (build->scenes().empty()) {
    result.errors.push_back(buildFile.string() + ": the build has no scenes");
    return result;
  }
  World world;
  // Runs before any scene is loaded, since the scenes are checked against what it prepares. The
  // default argument is an empty std::function, and calling that would throw.
  if (setup) setup(world);
  TemplateLibrary library(build->templatesDir());
  SceneLoadOptions options;
  options.templatesDir = build->templatesDir();
  options.library = &library;
  // Nothing is created, so one World and one template library can serve every scene without
  // objects piling up between them.
  options.create = false;
  for (const BuildOrder::Scene& s : build->scenes()) {
    ++result.total;
    SceneLoadResult r = loadSceneFile(world, s.file, options);
    // A failing scene still counts in total and the loop goes on, so one run gathers the errors of
    // the whole build.
    if (r.ok) ++result.fine;
    result.errors.insert(result.errors.end(), r.errors.begin(), r.errors.end());
  }
  return result;
}

int runCheckScenes(const std::filesystem::path& build, std::ostream& out, const WorldSetup& setup) {
  const CheckResult r = checkScenes(build, setup);
  for (const std::string& e : r.errors) out << e << "\n";
  out << r.fine << " of " << r.total << " scenes are fine\n";
  // The counts alone are not enough: a build file that cannot be read leaves 0 of 0, and only its
  // error makes the exit code 1.
  return r.errors.empty() && r.fine == r.total ? 0 : 1;
}

}  // namespace farm
