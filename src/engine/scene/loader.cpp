// Scene files into objects, in four steps: parse; expand templates and repeats into a tree of
// nodes whose components are made detached and filled; resolve references against that tree;
// and only when nothing failed, create the objects inside one batch and assign references.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/scene/detail.h"
#include "engine/scene/scenes.h"

namespace farm {

using scene_detail::describe;
using scene_detail::FieldContext;
using scene_detail::Json;
using scene_detail::RefRequest;

namespace scene_detail {

// Builds objects from scene JSON so that a load with any error creates none of them. Loader's
// entry() sends each list element to object(), placement() or repeat(), which call back into it
// for children and grow a tree of Node, each holding its detached components in CompSpec. Along
// the way errors_ and refs_ fill up. finish() then resolves each request into targets_, and only
// with no errors does it call make() for every root and assign() for every request.
// TemplateLibrary supplies parsed templates, and the free functions at the end wrap one Loader per
// load.
struct CompSpec {
  const ClassInfo* cls = nullptr;
  std::unique_ptr<Component> instance;
  Component* raw = nullptr;  // still valid once attached
  std::optional<bool> enabled;
  std::string where, via;  // as its field errors name it
};

// Nodes are held by unique_ptr, so the raw pointers to them in children, scopes and reference
// requests stay valid while the lists around them grow.
struct Node {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  bool active = true;
  int layer = kDefaultLayer;
  Vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
  std::vector<CompSpec> comps;
  std::vector<std::unique_ptr<Node>> children;
  Node* parent = nullptr;
  // The placed template or repeated copy this node belongs to (itself for a copy's root);
  // nullptr at file level.
  Node* scopeRoot = nullptr;
  // Set by make() and null before that; assign() reads it to turn a node into its real object.
  GameObject* made = nullptr;
};

}  // namespace scene_detail

namespace {

using scene_detail::CompSpec;
using scene_detail::Node;

// Roots have depth 0, so 64 levels below a root are still accepted. The object limit counts the
// whole load, templates and copies included, while the repeat limit applies to each single count.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxObjects = 100000;
constexpr long long kMaxRepeat = 10000;

std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Every reference field knows its name from the start, so a fault on one the scene left out
// names it too, not only those the scene filled.
void labelRefs(const std::vector<const FieldInfo*>& fields, void* owner, const std::string& prefix) {
  // Goes into records with a longer prefix, so a reference `target` in a record `Config` is
  // labelled "Config.target", the same form that applyRef uses for filled fields.
  for (const FieldInfo* f : fields) {
    void* address = f->address(owner);
    if (f->labelRef) {
      f->labelRef(address, Registry::instance().intern(prefix + f->name));
    } else if (f->type == FieldType::Record) {
      std::vector<const FieldInfo*> inner;
      for (const FieldInfo& r : f->recordFields) inner.push_back(&r);
      labelRefs(inner, address, prefix + f->name + ".");
    }
  }
}

std::optional<Json> parseJson(std::string_view text, const std::string& label, std::string& error) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // nlohmann puts a tag such as "[json.exception.parse_error.101] " in front of its message. It
    // is cut off when present, and the rest, with the position in the text, is kept.
    std::string what = e.what();
    if (auto cut = what.find("] "); what.rfind("[json.exception", 0) == 0 && cut != std::string::npos)
      what = what.substr(cut + 2);
    error = label + ": malformed JSON: " + what;
    return std::nullopt;
  }
}

std::optional<Vec3> vec3Of(const Json& v) {
  if (!v.is_array() || v.size() != 3) return std::nullopt;
  Vec3 out;
  for (int i = 0; i < 3; ++i) {
    if (!v[i].is_number()) return std::nullopt;
    const double d = v[i].get<double>();
    // The bound keeps the cast below within float's range. The finite test also matters for
    // placements made by code, whose vectors can carry a NaN that JSON text cannot express.
    if (!std::isfinite(d) || std::fabs(d) > 1e30) return std::nullopt;
    out[i] = static_cast<float>(d);
  }
  return out;
}

// Where JSON text came from, for errors.
struct Source {
  // Not owned. It points at the caller's label or at a TemplateLibrary entry's file name, and both
  // outlive the expansion that uses them.
  const std::string* file;
  std::string via;  // " (template placed by <file>)" or empty
};

// What a reference resolved to. Either node (an object of this load) or existing (one already in
// the world) is set; comp, existingComp or transform narrows it to a component, and with none of
// them the object itself is meant. findObject fills the first two by position, so their order
// counts.
struct Target {
  Node* node = nullptr;
  GameObject* existing = nullptr;
  CompSpec* comp = nullptr;
  Component* existingComp = nullptr;
  bool transform = false;
};

// Good for one load: finish() moves the errors out and the other lists are never cleared. It keeps
// references to the world, the options and the library, which must all outlive it.
class Loader {
 public:
  Loader(World& world, const SceneLoadOptions& options, TemplateLibrary& library)
      : world_(world), options_(options), library_(library) {
    // Used for error text only: paths then read from the top of the world down to the parent the
    // objects will be placed under. Lookups do not add it.
    if (options.parent) basePath_ = options.parent->gameObject().path() + "/";
  }

  SceneLoadResult loadFile(const Json& doc, const std::string& label) {
    const Source src{&label, ""};
    if (!doc.is_object()) {
      errors_.push_back(label + ": expected an object {\"objects\": [...]}, got " + describe(doc));
      return finish();
    }
    // Unknown keys are reported without stopping, so one run also shows the errors inside the
    // objects.
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects") errors_.push_back(label + ": unknown key " + quote(it.key()));
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) {
      errors_.push_back(label + ": expected \"objects\": [...]");
      return finish();
    }
    // The slot text, such as "objects[3]", identifies an element in errors that occur before it
    // has a node with a name.
    for (size_t i = 0; i < objects->size(); ++i)
      entry((*objects)[i], nullptr, src, "", 0, false, "objects[" + std::to_string(i) + "]", roots_);
    return finish();
  }

  SceneLoadResult placeTemplate(const std::string& name, const Json& placement, const std::string& label) {
    const Source src{&label, ""};
    // Code placements become the same JSON as a placement in a file, so both take the same path
    // and the same checks. The copy leaves the caller's value unchanged.
    Json j = placement;
    j["template"] = name;
    entry(j, nullptr, src, "", 0, true, name, roots_);
    return finish();
  }

 private:
  // ---- expansion

  // One element of an object list: a plain object, a template placement or a repeat.
  void entry(const Json& j, Node* parent, const Source& src, const std::string& suffix, int depth, bool copyRoot,
             const std::string& slot, std::vector<std::unique_ptr<Node>>& out) {
    if (!j.is_object()) {
      error(src, pathOf(parent, slot), "expected an object, got " + describe(j));
      return;
    }
    // Tested first, so an element with both "repeat" and "template" is a repeat, and its
    // "template" key is then reported as unknown.
    if (j.contains("repeat")) return repeat(j, parent, src, suffix, depth, slot, out);
    std::unique_ptr<Node> n =
        j.contains("template") ? placement(j, parent, src, suffix, depth) : object(j, parent, src, suffix, depth, copyRoot);
    // A null node has been refused already and is left out of the tree; the recorded error keeps
    // the load from creating anything.
    if (n) out.push_back(std::move(n));
  }

  std::unique_ptr<Node> newNode(Node* parent, bool copyRoot, const std::string& name, const Source& src, int depth) {
    if (depth > kMaxDepth) {
      error(src, pathOf(parent, name), "objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
      return nullptr;
    }
    // The count keeps rising past the limit, but only the first excess object writes the error.
    // Otherwise a large scene would add one line for each refused object.
    if (++objectCount_ > kMaxObjects) {
      if (objectCount_ == kMaxObjects + 1)
        error(src, pathOf(parent, name), "more than " + std::to_string(kMaxObjects) + " objects");
      return nullptr;
    }
    auto n = std::make_unique<Node>();
    n->name = name;
    n->parent = parent;
    // A copy's root is its own scope and other nodes inherit their parent's. A bulb inside a
    // placed lamp therefore has the lamp's root as its scope, and a plain root object has none.
    // findObject starts from this pointer.
    n->scopeRoot = copyRoot ? n.get() : (parent ? parent->scopeRoot : nullptr);
    return n;
  }

  std::optional<std::string> nameIn(const Json& j, const Source& src, Node* parent) {
    auto it = j.find("name");
    if (it == j.end()) return std::nullopt;
    // A name that is not a string is reported and then treated as absent, so expansion can go on
    // with a default name and find further errors.
    if (it->is_string()) return it->get<std::string>();
    error(src, pathOf(parent, "?"), "name: expected a string, got " + describe(*it));
    return std::nullopt;
  }

  std::unique_ptr<Node> object(const Json& j, Node* parent, const Source& src, const std::string& suffix, int depth,
                               bool copyRoot, const std::string* nameOverride = nullptr) {
    // The name is settled before the other keys are read, wherever it stands in the JSON, because
    // error paths for those keys contain it. The suffix is a repeat's number, such as " (3)".
    std::string name = nameOverride ? *nameOverride : nameIn(j, src, parent).value_or("GameObject");
    auto n = newNode(parent, copyRoot, name + suffix, src, depth);
    if (!n) return nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "name") continue;
      if (key == "components") {
        components(*n, *it, src);
      } else if (key == "children") {
        children(*n, *it, src, depth);
      } else if (!objectKey(*n, key, *it, src)) {
        error(src, pathOf(n.get()), "unknown key " + quote(key));
      }
    }
    return n;
  }

  void children(Node& n, const Json& list, const Source& src, int depth) {
    if (!list.is_array()) {
      error(src, pathOf(&n) + ".children", "expected an array, got " + describe(list));
      return;
    }
    // Children get an empty suffix and no scope of their own: only the root of a repeated copy is
    // numbered, and what is below it shares that root's scope.
    for (size_t i = 0; i < list.size(); ++i)
      entry(list[i], &n, src, "", depth + 1, false, "children[" + std::to_string(i) + "]", n.children);
  }

  // The keys every object, placement and override share. False when `key` is none of them.
  bool objectKey(Node& n, const std::string& key, const Json& v, const Source& src) {
    const std::string where = pathOf(&n) + "." + key;
    if (key == "tag") {
      // An empty tag counts as no tag and becomes "Untagged".
      if (v.is_string()) n.tag = v.get<std::string>().empty() ? "Untagged" : v.get<std::string>();
      else error(src, where, "expected a string, got " + describe(v));
    } else if (key == "active") {
      if (v.is_boolean()) n.active = v.get<bool>();
      else error(src, where, "expected true or false, got " + describe(v));
    } else if (key == "layer") {
      if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 31) n.layer = v.get<int>();
      else error(src, where, "expected a layer number 0 to 31, got " + describe(v));
    } else if (key == "position" || key == "rotation" || key == "scale") {
      std::optional<Vec3> p = vec3Of(v);
      // A single number scales evenly: 2 is read as [2, 2, 2]. Position and rotation have no such
      // short form.
      if (key == "scale" && v.is_number()) p = vec3Of(Json::array({v, v, v}));
      if (!p) {
        error(src, where, std::string("expected [x, y, z]") + (key == "rotation" ? " in degrees" : "") + ", got " + describe(v));
      } else {
        (key == "position" ? n.position : key == "rotation" ? n.rotation : n.scale) = *p;
      }
    } else {
      return false;
    }
    return true;
  }

  void components(Node& n, const Json& list, const Source& src) {
    if (!list.is_array()) {
      error(src, pathOf(&n) + ".components", "expected an array, got " + describe(list));
      return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& c = list[i];
      const std::string slot = pathOf(&n) + ".components[" + std::to_string(i) + "]";
      auto type = c.is_object() ? c.find("type") : c.end();
      if (!c.is_object() || type == c.end() || !type->is_string()) {
        error(src, slot, "expected {\"type\": \"<component>\", ...}, got " + describe(c));
        continue;
      }
      const std::string& typeName = type->get_ref<const std::string&>();
      const ClassInfo* cls = Registry::instance().find(typeName);
      if (!cls) {
        error(src, pathOf(&n), "unknown component " + quote(typeName));
        continue;
      }
      // Each object has its own Transform from the moment it is created, and make() fills that one
      // from the node.
      if (typeName == "Transform") {
        error(src, pathOf(&n), "the Transform is given by position, rotation and scale, not as a component");
        continue;
      }
      if (!cls->create) {
        error(src, pathOf(&n), quote(typeName) + " cannot be added from a scene file");
        continue;
      }
      CompSpec spec;
      spec.cls = cls;
      spec.instance = cls->create();
      // Taken before attach() takes over the instance. Moving the spec or the unique_ptr does not
      // move the component, so this pointer and the field addresses in queued requests stay good.
      spec.raw = spec.instance.get();
      labelRefs(cls->allFields(), spec.raw, "");
      FieldContext fc = fieldContext(n, *cls, spec.raw, src, false);
      // Kept for judge(), which reports on the component long after this context is gone.
      spec.where = fc.where;
      spec.via = fc.via;
      scene_detail::applyComponentValues(*cls, *spec.raw, c, fc, spec.enabled);
      n.comps.push_back(std::move(spec));
    }
  }

  // The context refers to the loader's own errors_ and refs_, so whatever applyField reports or
  // queues lands there directly. The path is built now and keeps the names the nodes have at this
  // moment.
  FieldContext fieldContext(Node& n, const ClassInfo& cls, Component* owner, const Source& src, bool overriding) {
    FieldContext fc{world_.resources(), errors_, refs_};
    fc.owner = owner;
    fc.from = &n;
    fc.where = *src.file + ": " + pathOf(&n) + "/" + cls.name;
    fc.via = src.via;
    fc.overriding = overriding;
    return fc;
  }

  std::unique_ptr<Node> placement(const Json& j, Node* parent, const Source& src, const std::string& suffix, int depth) {
    const Json& t = j["template"];
    std::optional<std::string> given = nameIn(j, src, parent);
    if (!t.is_string()) {
      error(src, pathOf(parent, given.value_or("?")), "template: expected a template name, got " + describe(t));
      return nullptr;
    }
    const std::string& tname = t.get_ref<const std::string&>();
    const std::string here = pathOf(parent, given.value_or(tname) + suffix);
    // The reference stays valid through nested placements, even though they may add entries,
    // because std::map does not move its elements on insertion.
    const TemplateLibrary::Entry& e = library_.get(tname);
    if (!e.root) {
      error(src, here, e.error);
      return nullptr;
    }
    // placing_ holds the templates being expanded right now. If A places B and B places A, the
    // list is [A, B] when A comes up again, and the recursion stops there. Placing one template
    // twice side by side is fine, since its name is removed after each expansion.
    if (std::find(placing_.begin(), placing_.end(), tname) != placing_.end()) {
      error(src, here, "template " + quote(tname) + " places itself");
      return nullptr;
    }
    if (!e.root->is_object()) {
      error(Source{&e.file, ""}, "", "expected one object, got " + describe(*e.root));
      return nullptr;
    }
    // The placement's name wins, then the name in the template's root, then the template's own
    // name.
    std::string name = given ? *given : nameIn(*e.root, Source{&e.file, ""}, parent).value_or(tname);
    placing_.push_back(tname);
    const Source inner{&e.file, " (template placed by " + *src.file + ")"};
    // The root goes straight to object(), so a template's top level cannot itself be a placement
    // or a repeat; its children can. Passing true makes it a scope of its own, so references
    // inside find their own copy first.
    std::unique_ptr<Node> n = object(*e.root, parent, inner, suffix, depth, true, &name);
    placing_.pop_back();
    if (!n) return nullptr;
    // Applied after the template's own keys, so a position here replaces the template's, while
    // components and children are added to those already there. The keys take effect in the order
    // they are written.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "template" || key == "name") continue;
      if (key == "overrides") overrides(*n, *it, src, tname);
      else if (key == "components") components(*n, *it, src);  // added to the copy's root
      else if (key == "children") children(*n, *it, src, depth);
      else if (!objectKey(*n, key, *it, src))
        error(src, pathOf(n.get()), "unknown key " + quote(key) + " in a template placement");
    }
    return n;
  }

  void overrides(Node& copy, const Json& list, const Source& src, const std::string& tname) {
    if (!list.is_object()) {
      error(src, pathOf(&copy) + ".overrides", "expected an object of \"<path>\": {...}, got " + describe(list));
      return;
    }
    for (auto it = list.begin(); it != list.end(); ++it) {
      // "." stands for the copy's root, which below() would not return. Paths are relative to the
      // root and leave out its name: "Pole/Bulb", not "Lamp/Pole/Bulb".
      Node* target = it.key() == "." ? &copy : below(&copy, it.key());
      if (!target) {
        error(src, pathOf(&copy) + ".overrides", "no object " + quote(it.key()) + " in template " + quote(tname));
        continue;
      }
      if (!it->is_object()) {
        error(src, pathOf(target), "override: expected an object, got " + describe(*it));
        continue;
      }
      for (auto k = it->begin(); k != it->end(); ++k) {
        // Renaming takes effect at once, so later override paths in the same placement must use
        // the new name.
        if (k.key() == "components") overrideComponents(*target, *k, src);
        else if (k.key() == "name" && k->is_string()) target->name = k->get<std::string>();
        else if (k.key() == "name") error(src, pathOf(target) + ".name", "expected a string, got " + describe(*k));
        else if (!objectKey(*target, k.key(), *k, src))
          error(src, pathOf(target), "unknown key " + quote(k.key()) + " in an override");
      }
    }
  }

  void overrideComponents(Node& n, const Json& patch, const Source& src) {
    if (!patch.is_object()) {
      error(src, pathOf(&n) + ".components", "expected {\"<component>\": {fields}}, got " + describe(patch));
      return;
    }
    for (auto it = patch.begin(); it != patch.end(); ++it) {
      CompSpec* spec = nullptr;
      // Takes the first component whose class name is exactly the key. Further ones of the same
      // type on the object cannot be reached, and a base class name does not match.
      for (CompSpec& c : n.comps)
        if (!spec && c.cls->name == it.key()) spec = &c;
      if (!spec) {
        error(src, pathOf(&n), "no component " + quote(it.key()) + " to override");
        continue;
      }
      if (!it->is_object()) {
        error(src, pathOf(&n) + "/" + it.key(), "expected an object of fields, got " + describe(*it));
        continue;
      }
      // Overriding mode drops the requests the template queued for the same field. If they stayed,
      // the old target would be looked up as well and could fail or be assigned too.
      FieldContext fc = fieldContext(n, *spec->cls, spec->raw, src, true);
      scene_detail::applyComponentValues(*spec->cls, *spec->raw, *it, fc, spec->enabled);
    }
  }

  // {"repeat": {"count": N or [a, b(, c)], "step": [dx, dy, dz] or one step per count}, "object": {...}}
  void repeat(const Json& j, Node* parent, const Source& src, const std::string& suffix, int depth, const std::string& slot,
              std::vector<std::unique_ptr<Node>>& out) {
    const std::string where = pathOf(parent, slot);
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "repeat" && it.key() != "object") error(src, where, "unknown key " + quote(it.key()) + " in a repeat");
    const Json& r = j["repeat"];
    auto obj = j.find("object");
    if (!r.is_object() || !r.contains("count") || !r.contains("step") || obj == j.end()) {
      error(src, where, "expected {\"repeat\": {\"count\": ..., \"step\": ...}, \"object\": {...}}");
      return;
    }
    const Json& count = r["count"];
    const Json& step = r["step"];
    std::vector<long long> counts;
    std::vector<Vec3> steps;
    bool ok = true;
    // Returns 0 after clearing ok, so the lists can still be filled; the test further down refuses
    // them before any count is used as a divisor.
    auto countOf = [&](const Json& c) {
      if (c.is_number_integer() && c.get<long long>() >= 1 && c.get<long long>() <= kMaxRepeat) return c.get<long long>();
      ok = false;
      return 0LL;
    };
    if (count.is_array()) {
      if (count.empty() || count.size() > 3) ok = false;
      for (const Json& c : count) counts.push_back(countOf(c));
      if (ok && step.is_array() && step.size() == count.size())
        for (const Json& s : step)
          if (auto v = vec3Of(s)) steps.push_back(*v);
    } else {
      counts.push_back(countOf(count));
      if (auto v = vec3Of(step)) steps.push_back(*v);
    }
    // A malformed step is not added, so the sizes differ and the one message below covers bad
    // counts, bad steps and a missing step alike.
    if (!ok || steps.size() != counts.size()) {
      error(src, where + ".repeat",
            "expected \"count\": N (1 to " + std::to_string(kMaxRepeat) +
                ") or [rows, cols(, layers)] and one [dx, dy, dz] \"step\" per count");
      return;
    }
    long long total = 1;
    // Capped after each factor, so the product stays small: 10000 x 10000 is cut to 100001, just
    // enough to fail the test below.
    for (long long c : counts) total = std::min<long long>(total * c, static_cast<long long>(kMaxObjects) + 1);
    if (total > static_cast<long long>(kMaxObjects)) {
      error(src, where + ".repeat", "more than " + std::to_string(kMaxObjects) + " copies");
      return;
    }
    for (long long i = 0; i < total; ++i) {
      Vec3 offset(0.0f);
      long long rest = i;
      // Splits the copy number into one index per count, the last count running fastest. With
      // counts [2, 3] and i = 4, 4 % 3 = 1 step of the second kind, rest becomes 1, and 1 % 2 = 1
      // step of the first.
      for (size_t k = counts.size(); k-- > 0;) {
        offset += steps[k] * static_cast<float>(rest % counts[k]);
        rest /= counts[k];
      }
      // One entry can add several nodes when the object is itself a repeat, so the list's old
      // length marks where this copy's nodes begin.
      const size_t first = out.size(), errorsBefore = errors_.size();
      entry(*obj, parent, src, suffix + " (" + std::to_string(i) + ")", depth, true, slot, out);
      // The offset is added to the position the object gave itself. In nested repeats each level
      // adds its own, and the names collect both numbers, as in "Post (1) (0)".
      for (size_t k = first; k < out.size(); ++k) out[k]->position += offset;
      // Every copy would repeat the first one's errors.
      if (errors_.size() != errorsBefore || objectCount_ > kMaxObjects) return;
    }
  }

  // ---- paths

  std::string pathOf(const Node* n) const {
    std::string p;
    for (; n; n = n->parent) p = n->name + (p.empty() ? "" : "/" + p);
    return basePath_ + p;
  }
  // For something that has no node yet, or never gets one: the parent's path plus a name or a
  // slot.
  std::string pathOf(const Node* parent, const std::string& name) const {
    return parent ? pathOf(parent) + "/" + name : basePath_ + name;
  }

  // Follows names downwards from base, taking the first child that matches at each level without
  // going back to try a twin. An empty path, a trailing '/' or a missing name gives nullptr.
  static Node* below(Node* base, std::string_view path) {
    Node* n = base;
    while (n && !path.empty()) {
      const size_t slash = path.find('/');
      const std::string_view part = path.substr(0, slash);
      Node* next = nullptr;
      for (auto& c : n->children)
        if (c->name == part) {
          next = c.get();
          break;
        }
      n = next;
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      if (slash != std::string_view::npos && path.empty()) return nullptr;  // trailing '/'
    }
    // An empty path never leaves base, and base does not count as being below itself.
    return n == base ? nullptr : n;
  }

  Node* fromRoots(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    // Roots may share a name. When the rest of the path is not found under one of them, the next
    // root of that name is tried.
    for (auto& r : roots_)
      if (r->name == rootName) {
        if (slash == std::string_view::npos) return r.get();
        if (Node* n = below(r.get(), path.substr(slash + 1))) return n;
      }
    return nullptr;
  }

  // Innermost copy first, then the copies around it, then the file, then the live scene.
  Target findObject(const RefRequest& r) const {
    // A bulb in a lamp template that a barn template places searches the lamp's copy, then the
    // barn's. "." gives the innermost copy's root at once, and outside any copy it matches
    // nothing.
    for (Node* s = r.from ? r.from->scopeRoot : nullptr; s; s = s->parent ? s->parent->scopeRoot : nullptr) {
      if (r.path == ".") return {s};
      if (Node* n = below(s, r.path)) return {n};
    }
    if (r.path.empty() || r.path == ".") return {};
    if (Node* n = fromRoots(r.path)) return {n};
    // Reached only when nothing in this load matches, so objects of the load hide live ones with
    // the same path.
    if (GameObject* o = world_.findByPath(r.path)) return {nullptr, o};
    return {};
  }

  // ---- references

  void resolveAll() {
    for (const RefRequest& r : refs_) {
      Target t = findObject(r);
      if (!t.node && !t.existing) {
        errors_.push_back(r.where + ": no object " + quote(r.path) + r.via);
        // No target is stored for a failed request, so refs_ and targets_ line up only when
        // everything resolved. finish() uses them as pairs only with no errors, which guarantees
        // that.
        continue;
      }
      if (r.field->type == FieldType::ComponentRef && !pickComponent(r, t)) continue;
      targets_.push_back(t);
    }
  }

  // Narrows an object to the component the field wants. A type named in the JSON limits the search
  // to that class and those derived from it; otherwise the field's own type decides. The first
  // component that the field accepts wins.
  bool pickComponent(const RefRequest& r, Target& t) {
    const std::string& wanted = reflect_detail::registeredNameOf(r.field->refType);
    const ClassInfo* named = nullptr;
    if (r.component) {
      named = Registry::instance().find(*r.component);
      if (!named) {
        errors_.push_back(r.where + ": unknown component type " + quote(*r.component) + r.via);
        return false;
      }
    }
    // Transforms are not in a node's component list, so they are handled here and marked by a
    // flag. Only fields declared as Transform or as plain Component can take one.
    const bool transformOk = r.field->refType == typeid(Transform) || r.field->refType == typeid(Component);
    if ((named && named->name == "Transform") || (!named && r.field->refType == typeid(Transform))) {
      if (!transformOk) {
        errors_.push_back(r.where + ": " + quote(r.path) + "'s Transform is not a " + wanted + r.via);
        return false;
      }
      t.transform = true;
      return true;
    }
    // Tells two failures apart: a component of the named type is there but has the wrong type for
    // the field, or there is none at all.
    bool foundNamed = false;
    if (t.node) {
      for (CompSpec& c : t.node->comps) {
        if (named && !c.cls->isA(*named)) continue;
        foundNamed = true;
        if (r.field->accepts(c.raw)) {
          // Points into the node's component list, which no longer grows because expansion is over
          // when references are resolved.
          t.comp = &c;
          return true;
        }
      }
    } else {
      for (const auto& c : t.existing->components()) {
        // Live objects can still list components that are already destroyed, and a reference must
        // not pick one of those.
        if (c->isDestroyed() || (named && !(c->classInfo() && c->classInfo()->isA(*named)))) continue;
        foundNamed = true;
        if (r.field->accepts(c.get())) {
          t.existingComp = c.get();
          return true;
        }
      }
    }
    if (named && foundNamed)
      errors_.push_back(r.where + ": " + quote(r.path) + "'s " + named->name + " is not a " + wanted + r.via);
    else errors_.push_back(r.where + ": no " + (named ? quote(named->name) : wanted) + " on " + quote(r.path) + r.via);
    return false;
  }

  // ---- creation

  void make(Node& n, Transform* parent) {
    GameObject& o = world_.createObject(n.name, parent);
    n.made = &o;
    o.setTag(n.tag);
    o.setLayer(n.layer);
    Transform& t = o.transform();
    t.setLocalPosition(n.position);
    t.setLocalRotation(eulerDegrees(n.rotation));
    t.setLocalScale(n.scale);
    for (CompSpec& c : n.comps) {
      // Empties the spec's unique_ptr; from here on only raw leads to the component.
      o.attach(std::move(c.instance));
      if (c.enabled) c.raw->setEnabled(*c.enabled);
    }
    for (auto& child : n.children) make(*child, &t);
    // Switched off last, once the components are attached and the whole branch below exists.
    if (!n.active) o.setActive(false);
  }

  // Runs after every root has been made, since a reference may point at an object later in the
  // file. The narrowest part of the target wins: the Transform, then a component, then the object
  // itself.
  void assign(const RefRequest& r, const Target& t) {
    Entity* e = nullptr;
    if (t.transform) e = t.node ? &t.node->made->transform() : &t.existing->transform();
    else if (t.comp) e = t.comp->raw;
    else if (t.existingComp) e = t.existingComp;
    else e = t.node ? static_cast<Entity*>(t.node->made) : t.existing;
    r.field->assignRef(r.address, e, Registry::instance().intern(r.fieldPath));
  }

  // What loads but cannot work: a required reference left out (or null), or values the
  // class's own check refuses.
  void judge(const Node& n) {
    for (const CompSpec& c : n.comps) {
      for (const FieldInfo* f : c.cls->allFields()) {
        if (!f->required) continue;
        const void* address = f->address(c.raw);
        // A queued request is the proof that a value was given. The field cannot tell, because it
        // is still null at this point, and an explicit null leaves no request and so counts as
        // left out.
        const bool filled = std::any_of(refs_.begin(), refs_.end(),
                                        [&](const RefRequest& r) { return r.owner == c.raw && r.address == address; });
        if (!filled) errors_.push_back(c.where + "." + f->name + ": a required reference, left out" + c.via);
      }
      FieldFaults faults;
      // Walks up the base classes, so checks registered for a base apply to derived components
      // too. Reference fields given in the JSON still read as null to them.
      for (const ClassInfo* k = c.cls; k; k = k->base)
        if (k->check) k->check(*c.raw, faults);
      for (const auto& [field, what] : faults) errors_.push_back(c.where + "." + field + ": " + what + c.via);
    }
    for (const auto& child : n.children) judge(*child);
  }

  SceneLoadResult finish() {
    SceneLoadResult result;
    // Runs only when nothing is to be created, so a check finds more than a real load does. It has
    // to come before resolveAll() only for the order of the messages.
    if (!options_.create)
      for (const auto& r : roots_) judge(*r);
    resolveAll();
    if (errors_.empty() && options_.create) {
      // Stays open until the block ends, so it spans both the creation of all roots and the
      // assignment of their references.
      World::Batch batch(world_);
      for (auto& r : roots_) {
        make(*r, options_.parent);
        result.roots.push_back(r->made);
      }
      for (size_t i = 0; i < refs_.size(); ++i) assign(refs_[i], targets_[i]);
    }
    // Read before the next line moves the list away. A check without creation can also be ok, with
    // no roots in the result.
    result.ok = errors_.empty();
    result.errors = std::move(errors_);
    return result;
  }

  void error(const Source& src, const std::string& where, const std::string& what) {
    errors_.push_back(*src.file + ": " + (where.empty() ? "" : where + ": ") + what + src.via);
  }

  World& world_;
  const SceneLoadOptions& options_;
  TemplateLibrary& library_;
  std::string basePath_;
  std::vector<std::string> errors_;
  // The requests hold addresses inside components owned by the tree in roots_ and, after attach(),
  // by their objects.
  std::vector<RefRequest> refs_;
  std::vector<Target> targets_;  // parallel to refs_ once resolved
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<std::string> placing_;  // template names being expanded, against cycles
  size_t objectCount_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- TemplateLibrary

const TemplateLibrary::Entry& TemplateLibrary::get(const std::string& name) {
  // Failures are remembered as well: a template that could not be read returns the same error on
  // later calls, and its file is not tried again.
  if (auto it = entries_.find(name); it != entries_.end()) return it->second;
  Entry& e = entries_[name];
  const std::filesystem::path rel(name + ".json");
  e.file = (dir_ / rel).string();
  // Refuses empty and absolute names, backslashes, NUL characters and any ".." part. "props/lamp"
  // passes and "../lamp" does not, while "a..b" is fine because whole path parts are compared.
  bool safe = !name.empty() && rel.is_relative() && name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
  for (const auto& part : rel) safe = safe && part != "..";
  if (!safe) {
    e.error = "unknown template " + quote(name);
    return e;
  }
  std::string why;
  std::optional<std::string> text = readInputFile(dir_ / rel, why);
  if (!text) {
    // The choice depends on the exact wording that readInputFile puts into `why`; if that text
    // changes, a missing file gets the general message.
    e.error = why == "does not exist" ? "unknown template " + quote(name) + " (no file " + e.file + ")"
                                      : "template " + quote(name) + ": " + e.file + " " + why;
    return e;
  }
  std::string parseError;
  if (auto doc = parseJson(*text, e.file, parseError)) e.root = std::make_shared<const Json>(std::move(*doc));
  else e.error = "template " + quote(name) + " cannot be read: " + parseError;
  return e;
}

// ---------------------------------------------------------------- loading

SceneLoadResult loadSceneText(World& world, std::string_view text, const std::string& label, const SceneLoadOptions& options) {
  std::string parseError;
  std::optional<Json> doc = parseJson(text, label, parseError);
  if (!doc) return SceneLoadResult{false, {parseError}, {}};
  // Declared before the loader so that a library made for this call outlives it. A library passed
  // in the options is used in place, and what it parsed stays there for later loads.
  std::unique_ptr<TemplateLibrary> own;
  TemplateLibrary* lib = options.library;
  if (!lib) lib = (own = std::make_unique<TemplateLibrary>(options.templatesDir)).get();
  Loader loader(world, options, *lib);
  return loader.loadFile(*doc, label);
}

SceneLoadResult loadSceneFile(World& world, const std::filesystem::path& file, const SceneLoadOptions& options) {
  std::string why;
  std::optional<std::string> text = readInputFile(file, why);
  if (!text) return SceneLoadResult{false, {file.string() + ": the scene file " + why}, {}};
  return loadSceneText(world, *text, file.string(), options);
}

GameObject* instantiateTemplate(World& world, std::string_view name, Transform* parent, const TemplatePlacement& placement) {
  std::unique_ptr<TemplateLibrary> own;
  TemplateLibrary* lib = nullptr;
  // Worlds that load through SceneFiles share its parsed templates. Otherwise a library is made
  // for this one call and reads the file afresh.
  if (auto* files = dynamic_cast<SceneFiles*>(world.sceneSource())) lib = &files->templates();
  if (!lib) lib = (own = std::make_unique<TemplateLibrary>("assets/templates")).get();

  const std::string label = "template " + quote(std::string(name)) + " placed by code";
  Json j = Json::object();
  // An empty name is left out, so the name from the template applies. The optional vectors below
  // work alike: what is not given keeps the template's value.
  if (!placement.name.empty()) j["name"] = placement.name;
  auto vec = [](Vec3 v) { return Json::array({v.x, v.y, v.z}); };
  if (placement.position) j["position"] = vec(*placement.position);
  if (placement.rotation) j["rotation"] = vec(*placement.rotation);
  if (placement.scale) j["scale"] = vec(*placement.scale);
  std::vector<std::string> errors;
  if (!placement.overrides.empty()) {
    std::string parseError;
    // Overrides come as JSON text in the form of a file's "overrides" key. When they cannot be
    // parsed nothing is placed, so the caller never gets an object with its overrides missing.
    if (auto o = parseJson(placement.overrides, label + " overrides", parseError)) j["overrides"] = std::move(*o);
    else errors.push_back(parseError);
  }
  SceneLoadResult result;
  if (errors.empty()) {
    SceneLoadOptions options;
    options.templatesDir = lib->dir();
    options.library = lib;
    options.parent = parent;
    Loader loader(world, options, *lib);
    result = loader.placeTemplate(std::string(name), j, label);
    errors = std::move(result.errors);
  }
  for (const std::string& e : errors) Log::error(e);
  // Errors go to the log and the caller sees only nullptr. If the overrides failed to parse,
  // result was never filled and has no roots, which leads to the same answer.
  return result.ok && !result.roots.empty() ? result.roots.front() : nullptr;
}

}  // namespace farm
