// Scene files: fields of every type, hierarchy and transforms, references, templates,
// repeats, the errors of broken files, the build order and the scene check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/scene/scenes.h"
#include "scene/scene_types.h"
#include "support/fixtures.h"

namespace farm {
namespace {

using namespace scenetest;

// GoogleTest builds a new fixture for each test, so world_ starts without scene objects and
// nothing made by one test is seen by the next. The sounds are added to the world before loading,
// because a sound field is looked up through the world's resources.
class SceneFileTest : public testing::Test {
 protected:
  void SetUp() override {
    test::registerAllTypes();
    registerSceneTypes();
    addSounds(world_);
    options_.templatesDir = dataDir() + "/templates";
  }

  SceneLoadResult load(const std::string& file) { return loadSceneFile(world_, dataDir() + "/scenes/" + file, options_); }
  // Throws on a missing path so that it can hand back a reference; a wrong path then ends the test
  // with the path in the message instead of a null dereference. The lookup is by full path and
  // also reaches inactive objects, which world_.find does not.
  GameObject& at(std::string_view path) {
    GameObject* o = world_.findByPath(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    return *o;
  }
  // Builds on at(), so a missing object and a missing component fail with different messages.
  template <class T>
  T& comp(std::string_view path) {
    T* c = at(path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + std::string(path));
    return *c;
  }
  static std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += e + "\n";
    return s;
  }

  World world_;
  SceneLoadOptions options_;
};

// Compares within 1e-4 on each axis, because positions and directions that went through rotation
// maths carry rounding. Values copied straight from a file are compared exactly instead.
void expectVec(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(SceneFileTest, EveryFieldTypeHierarchyAndTransformLoad) {
  SceneLoadResult r = load("all_fields.json");
  // An assertion, not an expectation: the lookups below would throw on an empty world and hide the
  // loader's own errors.
  ASSERT_TRUE(r.ok) << joined(r.errors);
  // Roots are only the top-level objects, Main Camera and Canvas. The world's count of six adds
  // Child and Grandchild under the first, Objective and Text under the second.
  ASSERT_EQ(r.roots.size(), 2u);
  EXPECT_EQ(world_.objectCount(), 6u);

  GameObject& cam = at("Main Camera");
  EXPECT_EQ(cam.tag(), "MainCamera");
  EXPECT_EQ(cam.layer(), 3);
  EXPECT_EQ(at("Canvas").layer(), 5);
  EXPECT_EQ(at("Canvas").tag(), "Untagged");
  expectVec(cam.transform().localPosition(), {1, 2, 3});
  expectVec(cam.transform().localScale(), {2, 2, 2});
  // Euler degrees turn about z first, then x, then y.
  const Quat want = glm::angleAxis(glm::radians(20.0f), Vec3(0, 1, 0)) * glm::angleAxis(glm::radians(10.0f), Vec3(1, 0, 0)) *
                    glm::angleAxis(glm::radians(30.0f), Vec3(0, 0, 1));
  // A quaternion and its negation are the same turn, so the dot product of equal rotations may be
  // 1 or -1; the absolute value accepts both.
  EXPECT_NEAR(std::fabs(glm::dot(cam.transform().localRotation(), want)), 1.0f, 1e-5f);
  // The offset (0, 2, 0) is in the parent's axes with the parent's scale already counted; turning
  // it by the parent's rotation and adding the parent's position gives the world position.
  expectVec(at("Main Camera/Child").transform().position(), Vec3(1, 2, 3) + want * Vec3(0, 2, 0));

  GameObject& child = at("Main Camera/Child");
  // The inactive flag belongs to Child alone. Grandchild keeps its own flag set, yet counts as
  // inactive in the hierarchy because an ancestor is off.
  EXPECT_FALSE(child.activeSelf());
  EXPECT_FALSE(at("Main Camera/Child/Grandchild").activeInHierarchy());
  EXPECT_TRUE(at("Main Camera/Child/Grandchild").activeSelf());
  EXPECT_EQ(world_.find("Child"), nullptr);  // inactive objects are not found by name
  EXPECT_EQ(child.transform().parent(), &cam.transform());

  const Everything& e = comp<Everything>("Main Camera");
  EXPECT_TRUE(e.b);
  EXPECT_EQ(e.i, -7);
  EXPECT_EQ(e.f, 0.25f);
  // Exact on purpose: 0.1 is not the same number in float and double, so a value that passed
  // through a float on the way would fail here.
  EXPECT_EQ(e.d, 0.1);
  EXPECT_EQ(e.s, "hello");
  EXPECT_EQ(e.v2, Vec2(1, 2));
  EXPECT_EQ(e.v3, Vec3(1, 2, 3));
  EXPECT_EQ(e.v4, Vec4(1, 2, 3, 4));
  // Each pair of hex digits is divided by 255, so a green of 80 hex, which is 128, becomes
  // 128/255. The "#rrggbb" form has no alpha, and alpha ends up 1.
  EXPECT_EQ(e.hex, (Color{1.0f, 128.0f / 255, 0.0f, 1.0f}));
  EXPECT_EQ(e.rgba, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(e.rect, (Rect{10, 20, 300, 40}));
  // Checks the rotation by what it does, a quarter turn about y that carries +z onto +x, so the
  // sign of the stored quaternion does not matter.
  expectVec(e.q * Vec3(0, 0, 1), {1, 0, 0});
  // Mood's values are 0, 1 and 5, so Sleepy must be stored as 5 and not as its position in the
  // list, which would be 2.
  EXPECT_EQ(e.mood, Mood::Sleepy);
  EXPECT_EQ(e.moodByNumber, Mood::Angry);
  EXPECT_EQ(e.obj.get(), &at("Canvas/Objective"));  // a forward reference
  // The first SceneMarker on Text, past the SceneOther before it.
  EXPECT_EQ(e.marker.get(), at("Canvas/Objective/Text").getComponent<Marker>());
  EXPECT_EQ(e.namedMarker.get(), cam.getComponent<Marker>());
  EXPECT_EQ(e.xf.get(), &at("Canvas").transform());
  ASSERT_NE(e.clip, nullptr);
  EXPECT_EQ(e.clip->path(), "Sounds/win");
  EXPECT_EQ(e.clip, world_.resources().load<Sound>("Sounds/win"));  // the same object by path
  EXPECT_EQ(e.noClip, nullptr);
  EXPECT_EQ(e.ints, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(e.objs.size(), 3u);
  EXPECT_EQ(e.objs[0].get(), &at("Canvas"));
  // A null entry keeps its slot in the list; if it were dropped, the size would be 2 and the child
  // would move to index 1.
  EXPECT_EQ(e.objs[1].get(), nullptr);
  EXPECT_EQ(e.objs[2].get(), &child);
  EXPECT_EQ(e.wheel.name, "front");
  EXPECT_EQ(e.wheel.radius, 0.5f);
  EXPECT_EQ(e.wheel.hub.get(), &child);
  ASSERT_EQ(e.wheels.size(), 2u);
  EXPECT_EQ(e.wheels[0].name, "a");
  EXPECT_EQ(e.wheels[1].hub.get(), &at("Canvas"));
  EXPECT_STREQ(e.wheels[1].hub.label(), "wheels[1].hub");  // a fault would name this field
  // A disabled component is still found by getComponent, so the flag can be read from it.
  EXPECT_FALSE(cam.getComponent<Marker>()->enabled());
}

TEST_F(SceneFileTest, FieldsAndReferencesAreSetBeforeAnyBehaviourIsEnabled) {
  SceneLoadResult r = load("all_fields.json");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  // Witness records its fields the first time it is enabled and ignores later calls. Its number
  // starts at 0 and its record at -1, so reading 42 here means the file's value was in place
  // before onEnable ran. No frame has run yet; started() is checked only after stepping.
  const Witness& w = comp<Witness>("Main Camera");
  EXPECT_EQ(w.seenTarget, "Text");
  EXPECT_EQ(w.seenNumber, 42);
  test::runFrames(world_, 2);
  EXPECT_TRUE(w.started());
}

TEST_F(SceneFileTest, TemplatesPlacedTwiceKeepTheirReferencesInsideEachCopy) {
  SceneLoadResult r = load("templates.json");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  for (const char* name : {"Tractor 1", "Tractor 2", "Row (0)", "Row (1)"}) {
    SCOPED_TRACE(name);
    const std::string root = name;
    const Body& body = comp<Body>(root);
    const Lamp& lamp = comp<Lamp>(root + "/Cab/Light");
    // Compares addresses, not names: both tractors hold objects with the same inner names, so a
    // reference that resolved into the other copy would show up only this way.
    EXPECT_EQ(body.self.get(), &at(root));
    EXPECT_EQ(lamp.body.get(), &body);
    EXPECT_EQ(lamp.ground.get(), &at("Ground"));  // not in the template: found in the scene
  }
  // An override stays in its own copy: 900 is set for the first tractor, while the second keeps
  // the template's 500.
  EXPECT_EQ(comp<Body>("Tractor 1").mass, 900.0f);
  EXPECT_EQ(comp<Body>("Tractor 2").mass, 500.0f);
  EXPECT_EQ(comp<Body>("Tractor 1").cab.get(), &at("Tractor 1/Cab"));
  EXPECT_EQ(comp<Body>("Tractor 2").cab.get(), &at("Tractor 2/Cab/Light"));  // replaced by its override
  EXPECT_EQ(comp<Body>("Row (1)").cab.get(), &at("Row (1)/Cab"));
  // A placement may add components and children; their paths resolve in the copy too.
  EXPECT_EQ(comp<Witness>("Tractor 1").target.get(), &at("Tractor 1/Cab"));
  EXPECT_EQ(comp<Witness>("Tractor 1/Flag").target.get(), &at("Tractor 1"));
  EXPECT_EQ(at("Tractor 2").getComponent<Witness>(), nullptr);
  EXPECT_FALSE(at("Tractor 1/Cab/Light").activeSelf());
  EXPECT_TRUE(at("Tractor 2/Cab/Light").activeSelf());
  EXPECT_EQ(comp<Lamp>("Tractor 1/Cab/Light").range, 5.0f);
  EXPECT_EQ(comp<Lamp>("Tractor 2/Cab/Light").range, 9.0f);
  EXPECT_EQ(at("Tractor 1").tag(), "Player");
  EXPECT_EQ(at("Tractor 2").tag(), "Trailer");
  expectVec(at("Tractor 2/Cab").transform().position(), {10, 1.5f, 0});
  expectVec(at("Tractor 2").transform().forward(), {1, 0, 0});
  expectVec(at("Row (1)").transform().position(), {0, 0, 50});

  // The grid: rows along z, columns along x, counted row by row.
  std::vector<GameObject*> bales = world_.findAllWithTag("Box");
  // Fixes the count first, so a seventh bale could not slip past the loop, which looks at indexes
  // 0 to 5 only.
  ASSERT_EQ(bales.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    GameObject& bale = at("Bale (" + std::to_string(i) + ")");
    // Three columns 2 apart and two rows 5 apart. For i = 4 the column is 4 % 3 = 1 and the row is
    // 4 / 3 = 1, which gives (102, 0, 5).
    expectVec(bale.transform().position(), {100.0f + 2.0f * (i % 3), 0, 5.0f * (i / 3)});
    EXPECT_EQ(bale.getComponent<Body>()->self.get(), &bale);
    EXPECT_EQ(bale.getComponent<Body>()->mass, 20.0f);
  }
}

// Each broken input, the exact error it gives, and nothing made.
TEST_F(SceneFileTest, BrokenInputsNameFileObjectAndField) {
  // An error inside a template names the template's own file by its full path, so some expected
  // texts are built from this directory.
  const std::string tdir = dataDir() + "/templates";
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> errors;
  };
  // Puts the given components on A, next to B with a child C. A reference to "B" or "B/C"
  // therefore resolves, while "B/D" fails only at its last step.
  auto obj = [](const std::string& components) {
    return R"({"objects": [{"name": "A", "components": [)" + components + R"(]}, {"name": "B", "children": [{"name": "C"}]}]})";
  };
  // The last case also fixes the order of messages: the bad reference sits in the first object,
  // but is reported after the second object's bad name, since references are resolved once all
  // objects are read. An object without a usable name is shown as "?".
  const std::vector<Case> cases = {
      {"unknown field", obj(R"({"type": "SceneBody", "mas": 1})"), {"t.json: A/SceneBody.mas: unknown field"}},
      {"wrong type",
       obj(R"({"type": "SceneBody", "mass": "heavy"})"),
       {"t.json: A/SceneBody.mass: expected a number, got a string \"heavy\""}},
      {"dangling reference",
       obj(R"({"type": "SceneBody", "cab": {"ref": "B/D"}})"),
       {"t.json: A/SceneBody.cab: no object \"B/D\""}},
      {"no such component on the object",
       obj(R"({"type": "SceneLamp", "body": {"ref": "B/C"}})"),
       {"t.json: A/SceneLamp.body: no SceneBody on \"B/C\""}},
      {"named component of another type",
       obj(R"({"type": "SceneLamp", "body": {"ref": "A", "component": "SceneLamp"}})"),
       {"t.json: A/SceneLamp.body: \"A\"'s SceneLamp is not a SceneBody"}},
      {"component on an object field",
       obj(R"({"type": "SceneBody", "cab": {"ref": "B", "component": "SceneLamp"}})"),
       {"t.json: A/SceneBody.cab: this field takes an object, not a component"}},
      {"unknown component", obj(R"({"type": "Bogus"})"), {"t.json: A: unknown component \"Bogus\""}},
      {"malformed JSON",
       R"({"objects": [)",
       {"t.json: malformed JSON: parse error at line 1, column 14: syntax error while parsing value - unexpected end "
        "of input; expected '[', '{', or a literal"}},
      {"integer out of range",
       obj(R"({"type": "SceneWitness", "number": 3000000000})"),
       {"t.json: A/SceneWitness.number: expected an integer, got the number 3000000000"}},
      {"float too large",
       obj(R"({"type": "SceneBody", "mass": 1e300})"),
       {"t.json: A/SceneBody.mass: expected a number, got the number 1e+300"}},
      {"unknown enum name",
       obj(R"({"type": "SceneEverything", "mood": "Happy"})"),
       {"t.json: A/SceneEverything.mood: unknown value \"Happy\" (one of Calm, Angry, Sleepy)"}},
      {"enum number not listed",
       obj(R"({"type": "SceneEverything", "mood": 3})"),
       {"t.json: A/SceneEverything.mood: no value 3 (one of Calm, Angry, Sleepy)"}},
      {"short vector",
       obj(R"({"type": "SceneEverything", "v3": [1, 2]})"),
       {"t.json: A/SceneEverything.v3: expected 3 numbers, got an array of 2"}},
      {"bad colour",
       obj(R"({"type": "SceneEverything", "hex": "#12345"})"),
       {"t.json: A/SceneEverything.hex: expected a colour ([r, g, b], [r, g, b, a] or \"#rrggbb\"), got a string "
        "\"#12345\""}},
      {"nested record field",
       obj(R"({"type": "SceneEverything", "wheels": [{"name": "a"}, {"radius": true}]})"),
       {"t.json: A/SceneEverything.wheels[1].radius: expected a number, got true"}},
      {"missing asset",
       obj(R"({"type": "SceneEverything", "clip": "Sounds/nope"})"),
       {"t.json: A/SceneEverything.clip: missing sound \"Sounds/nope\""}},
      {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", {"t.json: A: unknown key \"colour\""}},
      {"bad transform",
       R"({"objects": [{"name": "A", "children": [{"name": "K", "rotation": [0, "90", 0]}]}]})",
       {"t.json: A/K.rotation: expected [x, y, z] in degrees, got an array of 3"}},
      {"layer out of range",
       R"({"objects": [{"name": "A", "layer": 32}]})",
       {"t.json: A.layer: expected a layer number 0 to 31, got the number 32"}},
      {"unknown template",
       R"({"objects": [{"template": "nope", "name": "X"}]})",
       {"t.json: X: unknown template \"nope\" (no file " + tdir + "/nope.json)"}},
      {"template that places itself",
       R"({"objects": [{"template": "loop"}]})",
       {tdir + "/loop.json: Loop/loop: template \"loop\" places itself (template placed by t.json)"}},
      {"override of a missing object",
       R"({"objects": [{"name": "Ground"}, {"template": "tractor", "overrides": {"Cab/Lite": {}}}]})",
       {"t.json: Tractor.overrides: no object \"Cab/Lite\" in template \"tractor\""}},
      {"an error in an override names the placing file",
       R"({"objects": [{"name": "Ground"}, {"template": "tractor", "name": "T", "overrides": {"Cab/Light": {"components": {"SceneLamp": {"range": "far"}}}}}]})",
       {"t.json: T/Cab/Light/SceneLamp.range: expected a number, got a string \"far\""}},
      {"bad repeat",
       R"({"objects": [{"repeat": {"count": 0, "step": [1, 0, 0]}, "object": {"name": "R"}}]})",
       {"t.json: objects[0].repeat: expected \"count\": N (1 to 10000) or [rows, cols(, layers)] and one [dx, dy, dz] "
        "\"step\" per count"}},
      {"every error, not the first",
       R"({"objects": [{"name": "A", "components": [{"type": "SceneBody", "mass": [], "self": {"ref": "Z"}}, {"type": "Nope"}]},
                       {"name": 5}]})",
       {"t.json: A/SceneBody.mass: expected a number, got an array of 0", "t.json: A: unknown component \"Nope\"",
        "t.json: ?: name: expected a string, got the number 5", "t.json: A/SceneBody.self: no object \"Z\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new world for each case, so the object count below speaks of this load alone.
    World w;
    addSounds(w);
    Log::Capture cap;
    Log::setQuiet(true);
    SceneLoadResult r = loadSceneText(w, c.text, "t.json", options_);
    Log::setQuiet(false);
    EXPECT_FALSE(r.ok);
    // The whole list is compared, so an extra, missing or reordered message fails too.
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(w.objectCount(), 0u);
    EXPECT_TRUE(r.roots.empty());
  }
}

TEST_F(SceneFileTest, InstantiateTemplateAtRunTime) {
  std::string error;
  auto build = BuildOrder::load(dataDir() + "/scenes/build.json", error);
  ASSERT_TRUE(build) << error;
  SceneFiles files(*build);
  world_.setSceneSource(&files);
  // The template's lamp refers to an object named Ground that is not part of the template, so one
  // must exist in the world before a copy is placed.
  world_.createObject("Ground");
  GameObject& traffic = world_.createObject("Traffic");
  test::runFrames(world_, 1);

  TemplatePlacement p;
  p.name = "Car 1";
  p.position = Vec3(5, 0, 0);
  // The key "." stands for the root of the copy; other keys are paths below it.
  p.overrides = R"({".": {"components": {"SceneBody": {"mass": 1200}}}})";
  GameObject* a = instantiateTemplate(world_, "tractor", &traffic.transform(), p);
  // Without a placement the copy takes the template's own name and values, hence "Traffic/Tractor"
  // and a mass of 500.
  GameObject* b = instantiateTemplate(world_, "tractor", &traffic.transform());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->path(), "Traffic/Car 1");
  EXPECT_EQ(b->path(), "Traffic/Tractor");
  expectVec(a->transform().position(), {5, 0, 0});
  EXPECT_EQ(a->getComponent<Body>()->mass, 1200.0f);
  EXPECT_EQ(b->getComponent<Body>()->mass, 500.0f);
  EXPECT_EQ(a->getComponent<Body>()->cab.get(), &at("Traffic/Car 1/Cab"));
  EXPECT_EQ(b->getComponent<Body>()->cab.get(), &at("Traffic/Tractor/Cab"));
  EXPECT_EQ(at("Traffic/Car 1/Cab/Light").getComponent<Lamp>()->ground.get(), world_.find("Ground"));

  const size_t before = world_.objectCount();
  Log::Capture cap;
  Log::setQuiet(true);
  // p still carries the name "Car 1", which is why the expected message starts its path with "Car
  // 1.overrides".
  p.overrides = R"({"Nope": {}})";
  EXPECT_EQ(instantiateTemplate(world_, "tractor", nullptr, p), nullptr);
  // A name written as a relative path is reported as an unknown template, not followed to a scene
  // file.
  EXPECT_EQ(instantiateTemplate(world_, "../scenes/first", nullptr), nullptr);
  Log::setQuiet(false);
  EXPECT_TRUE(cap.hasMessage("template \"tractor\" placed by code: Car 1.overrides: no object \"Nope\" in template \"tractor\""));
  EXPECT_TRUE(cap.hasMessage("unknown template \"../scenes/first\""));
  EXPECT_EQ(world_.objectCount(), before);  // the failed copy left nothing behind
}

TEST_F(SceneFileTest, BuildOrderLoadsScenesByIndexAndABrokenSceneCreatesNothing) {
  std::string error;
  auto build = BuildOrder::load(dataDir() + "/scenes/build.json", error);
  ASSERT_TRUE(build) << error;
  SceneFiles files(*build);
  world_.setSceneSource(&files);
  EXPECT_EQ(files.sceneCount(), 4);
  EXPECT_EQ(files.sceneName(1), "all fields");
  EXPECT_EQ(files.indexOf("templates"), 2);
  EXPECT_EQ(files.indexOf("nope"), -1);

  ASSERT_TRUE(world_.loadSceneNow(0));
  EXPECT_EQ(comp<Witness>("First").seenTarget, "Later");
  // Unlike loadSceneNow, this only asks for the change; the frame stepped next carries it out and
  // removes the old scene's objects.
  world_.loadScene("templates");
  test::runFrames(world_, 1);
  EXPECT_EQ(world_.buildIndex(), 2);
  EXPECT_NE(world_.find("Tractor 1"), nullptr);
  EXPECT_EQ(world_.find("First"), nullptr);

  Log::Capture cap;
  Log::setQuiet(true);
  world_.loadScene(3);
  test::runFrames(world_, 2);
  Log::setQuiet(false);
  EXPECT_TRUE(cap.hasMessage("error: " + build->scenes()[3].file.string() +
                             ": Main Camera/SceneBody.mass: expected a number, got a string \"heavy\""));
  // Zero also means that the objects of the templates scene are gone: a failed load does not bring
  // the previous scene back.
  EXPECT_EQ(world_.objectCount(), 0u);  // not half-loaded: "Lonely" was never made
}

TEST_F(SceneFileTest, BuildFileErrorsNameTheFile) {
  const std::string dir = testing::TempDir() + "/scene_build_errors";
  std::filesystem::create_directories(dir);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"scenes": [{"name": "a"}]})", "scenes[0]: expected a \"file\""},
      {R"({"scenes": [{"name": "a", "file": "a.json"}, {"name": "a", "file": "b.json"}]})",
       "scenes[1]: scene name \"a\" is used twice"},
      {R"({"levels": []})", "unknown key \"levels\""},
      {R"({"scenes": {}})", "expected \"scenes\": [...]"},
      {R"({"scenes": [)",
       "malformed JSON: parse error at line 1, column 13: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const auto& [text, what] : cases) {
    SCOPED_TRACE(text);
    const std::string file = dir + "/build.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before BuildOrder::load reads it. Each case overwrites the same file.
    std::ofstream(file) << text;
    std::string error;
    EXPECT_FALSE(BuildOrder::load(file, error));
    EXPECT_EQ(error, file + ": " + what);
  }
  std::string error;
  EXPECT_FALSE(BuildOrder::load(dir + "/none.json", error));
  EXPECT_EQ(error, dir + "/none.json: the build file does not exist");
}

TEST_F(SceneFileTest, CheckScenesReportsEachErrorAndTheCount) {
  std::ostringstream out;
  Log::Capture cap;
  Log::setQuiet(true);
  const int code = runCheckScenes(dataDir() + "/check/build.json", out, addSounds);
  Log::setQuiet(false);
  EXPECT_EQ(code, 1);
  // The report prints paths in normalised form, without "." or ".." steps, so the expected path
  // has to be normalised the same way.
  const std::string broken = (std::filesystem::path(dataDir()) / "scenes/broken.json").lexically_normal().string();
  // The broken scene gives two error lines but counts once in the total, which is why the last
  // line reads 1 of 2.
  EXPECT_EQ(out.str(), broken + ": Main Camera/SceneBody.mass: expected a number, got a string \"heavy\"\n" + broken +
                           ": Main Camera/SceneBody.cab: no object \"Nowhere\"\n1 of 2 scenes are fine\n");

  std::ostringstream none;
  // A build file that cannot be read gives code 1 as well, although no scene was found to be
  // broken and the total reads 0 of 0.
  EXPECT_EQ(runCheckScenes(dataDir() + "/check/missing.json", none), 1);
  EXPECT_NE(none.str().find("the build file does not exist"), std::string::npos);
  EXPECT_NE(none.str().find("0 of 0 scenes are fine"), std::string::npos);
}

}  // namespace
}  // namespace farm
