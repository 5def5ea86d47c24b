// Inside the scene loader: the JSON type, how field values are read into reflected fields,
// and the template cache. Not part of the module's API (nlohmann stays out of scenes.h).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"

namespace farm {

namespace scene_detail {

// Ordered, so errors come out in the file's order.
using Json = nlohmann::ordered_json;

struct Node;

// A reference field waiting for the objects of the file to exist.
struct RefRequest {
  Component* owner = nullptr;
  std::string fieldPath;  // "Cars[2]", "Config.target": also the fault label
  const FieldInfo* field = nullptr;
  void* address = nullptr;
  std::string path;
  std::optional<std::string> component;
  std::string where;  // "<file>: <object>/<Component>.<field>", for errors
  std::string via;    // " (template placed in ...)" or empty
  Node* from = nullptr;
};

// What applying one component's values needs to know.
struct FieldContext {
  Resources& resources;
  std::vector<std::string>& errors;
  std::vector<RefRequest>& refs;
  Component* owner = nullptr;
  Node* from = nullptr;
  std::string where;  // "<file>: <object>/<Component>" (the field is appended)
  std::string via;
  bool overriding = false;  // later values replace earlier references to the same field
};

// A short account of a JSON value for error text ("a string \"x\"", "an array of 2").
std::string describe(const Json& v);

// Reads `v` into the field at `address`; errors name `fieldPath`. False on error.
bool applyField(const FieldInfo& f, void* address, const Json& v, const std::string& fieldPath, FieldContext& c);

// Fills component fields from a JSON object ({"type": ..., "enabled": ..., fields...}).
// `enabled` receives the "enabled" key when present.
void applyComponentValues(const ClassInfo& cls, Component& instance, const Json& values, FieldContext& c,
                          std::optional<bool>& enabled);

}  // namespace scene_detail

// Parsed template files by name, kept for the life of their SceneFiles.
class TemplateLibrary {
 public:
  explicit TemplateLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}
  const std::filesystem::path& dir() const { return dir_; }

  struct Entry {
    std::string file;                                // as errors name it
    std::shared_ptr<const scene_detail::Json> root;  // null when it could not be read
    std::string error;
  };
  // Reads `name` (a file `<dir>/<name>.json`) once; names with ".." or absolute paths are refused.
  const Entry& get(const std::string& name);

 private:
  std::filesystem::path dir_;
  std::map<std::string, Entry> entries_;
};

}  // namespace farm
