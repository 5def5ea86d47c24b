// A seeded mutation loop over valid scene files: bytes flipped, inserted and cut, keys deleted,
// values swapped for other types, huge numbers, deep nesting. Whatever comes in, the loader
// either makes the whole scene (which then runs) or makes nothing and says why, naming the file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/scenes.h"
#include "scene/scene_types.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using Json = nlohmann::ordered_json;
using namespace scenetest;

std::string readText(const std::string& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  std::string mutate(const std::string& base) {
    std::string text = base;
    const int rounds = pick(1, 4);
    for (int i = 0; i < rounds; ++i) text = pick(0, 3) == 0 ? bytes(text) : structure(text);
    return text;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string bytes(std::string t) {
    if (t.empty()) return t;
    static const std::string alphabet = "{}[]\",:0123456789eE-+.tnfaslru\\ #\x01\xff";
    const size_t at = static_cast<size_t>(pick(0, static_cast<int>(t.size()) - 1));
    switch (pick(0, 4)) {
      case 0: t[at] = static_cast<char>(pick(0, 255)); break;
      case 1: t.insert(at, 1, alphabet[static_cast<size_t>(pick(0, static_cast<int>(alphabet.size()) - 1))]); break;
      case 2: t.erase(at, static_cast<size_t>(pick(1, 8))); break;
      case 3: t.resize(at); break;
      default: t.insert(at, t.substr(at, static_cast<size_t>(pick(1, 40)))); break;
    }
    return t;
  }

  Json strange() {
    switch (pick(0, 17)) {
      case 0: return "NaN";
      case 1: return 1e308;
      case 2: return -1e308;
      case 3: return 1e39;
      case 4: return std::numeric_limits<int64_t>::max();
      case 5: return std::numeric_limits<uint64_t>::max();
      case 6: return -1;
      case 7: return nullptr;
      case 8: return true;
      case 9: return "";
      case 10: return Json::array();
      case 11: return Json::object();
      case 12: return Json{{"ref", "Nowhere"}};
      case 13: return Json{{"ref", "."}, {"component", "SceneBody"}};
      case 14: return Json{{"template", pick(0, 1) ? "tractor" : "loop"}};
      case 15:
        return Json{{"repeat",
                     {{"count", pick(0, 9) ? Json::array({pick(0, 12), pick(-1, 12)}) : Json::array({10000, 10000})},
                      {"step", Json::array({Json::array({1, 0, 0}), Json::array({0, 0, 1})})}}},
                    {"object", {{"name", "R"}}}};
      case 16: {
        Json deep = 0;
        const int depth = pick(10, 2000);
        for (int i = 0; i < depth; ++i) deep = pick(0, 1) ? Json::array({std::move(deep)}) : Json{{"children", std::move(deep)}};
        return deep;
      }
      default: return std::string(static_cast<size_t>(pick(100, 5000)), 'x');
    }
  }

  // Every value in the document with the container holding it (nullptr for the root).
  static void collect(Json& v, Json* parent, std::vector<std::pair<Json*, Json*>>& out) {
    out.push_back({&v, parent});
    if (out.size() > 4000) return;
    if (v.is_structured())
      for (auto& child : v) collect(child, &v, out);
  }

  std::string structure(const std::string& text) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) return bytes(text);
    std::vector<std::pair<Json*, Json*>> nodes;
    collect(doc, nullptr, nodes);
    auto [node, parent] = nodes[static_cast<size_t>(pick(0, static_cast<int>(nodes.size()) - 1))];
    switch (pick(0, 3)) {
      case 0:  // delete a key or element
        if (node->is_object() && !node->empty()) {
          auto it = node->begin();
          std::advance(it, pick(0, static_cast<int>(node->size()) - 1));
          node->erase(it.key());
        } else if (node->is_array() && !node->empty()) {
          node->erase(static_cast<size_t>(pick(0, static_cast<int>(node->size()) - 1)));
        }
        break;
      case 1: *node = strange(); break;
      case 2: {  // another value of the document in its place
        Json other = *nodes[static_cast<size_t>(pick(0, static_cast<int>(nodes.size()) - 1))].first;
        *node = std::move(other);
        break;
      }
      default:
        if (parent && parent->is_array()) parent->push_back(*node);
        break;
    }
    return doc.dump();
  }

  std::mt19937 rng_;
};

TEST(SceneFuzz, MutatedScenesLoadWholeOrNotAtAll) {
  test::registerAllTypes();
  registerSceneTypes();
  const std::string tdir = dataDir() + "/templates";
  const std::vector<std::string> bases = {readText(dataDir() + "/scenes/all_fields.json"),
                                          readText(dataDir() + "/scenes/templates.json")};
  ASSERT_FALSE(bases[0].empty());
  ASSERT_FALSE(bases[1].empty());
  SceneLoadOptions options;
  options.templatesDir = tdir;

  Mutator mutator(1234567);
  int loaded = 0, refused = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  Log::Capture cap;  // keeps the resource log from growing past what one case says
  Log::setQuiet(true);
  // A fixed floor of cases keeps the outcome counts independent of the machine's load; the
  // deadline only adds cases on a fast machine.
  for (int i = 0; i < 400 || (i < 50000 && std::chrono::steady_clock::now() < deadline); ++i) {
    const std::string text = mutator.mutate(bases[static_cast<size_t>(i) % bases.size()]);
    World w;
    addSounds(w);
    SceneLoadResult r = loadSceneText(w, text, "fuzz.json", options);
    ASSERT_EQ(r.ok, r.errors.empty()) << text;
    if (r.ok) {
      ++loaded;
      test::runFrames(w, 2);
    } else {
      ++refused;
      ASSERT_EQ(w.objectCount(), 0u) << text;
      for (const std::string& e : r.errors) ASSERT_TRUE(e.rfind("fuzz.json: ", 0) == 0 || e.rfind(tdir, 0) == 0) << e;
    }
    cap.clear();
  }
  Log::setQuiet(false);
  // Both outcomes must be common, or the mutations are not reaching the loader's checks.
  EXPECT_GT(loaded, 50);
  EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace farm
