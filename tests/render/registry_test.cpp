// The names scenes use for the presentation components: renaming one breaks scene files.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Holds the registry to a written table of class and field names. A field added, dropped or
// renamed on one of these classes fails here until the table is changed with it.
TEST(PresentationRegistry, ScenesSeeTheseClassesAndFields) {
  test::registerAllTypes();
  const std::vector<std::pair<const char*, std::vector<const char*>>> expected{
      {"Camera", {"depth", "viewport", "fieldOfView", "nearClip", "farClip", "clearFlags", "backgroundColor"}},
      {"Light", {"kind", "color", "intensity", "range", "spotAngle", "shadows"}},
      {"MeshRenderer", {"mesh", "materials", "castShadows", "receiveShadows"}},
      {"Environment",
       {"fog", "fogMode", "fogColor", "fogDensity", "fogStart", "fogEnd", "skyTop", "skyHorizon", "skyGround", "ambient",
        "ambientIntensity", "nightTint"}},
      {"AudioSource",
       {"clip", "loop", "playOnAwake", "mute", "volume", "pitch", "spatialBlend", "rolloffMode", "minDistance", "maxDistance"}},
      {"AudioListener", {}},
  };
  for (const auto& [cls, fields] : expected) {
    const ClassInfo* info = Registry::instance().find(cls);
    ASSERT_TRUE(info) << cls;
    EXPECT_TRUE(info->create) << cls << " cannot be added by scenes";
    // The equal count together with the name lookups below makes the match exact: a missing name
    // fails the lookup, an extra field fails the count. AudioListener's empty list therefore
    // demands that it has no fields.
    EXPECT_EQ(info->fields.size(), fields.size()) << cls;
    for (const char* f : fields) EXPECT_TRUE(info->field(f)) << cls << "." << f;
  }
  // The loop's ASSERT has already ended the test if a class is missing, so find() can be followed
  // directly here. For materials, a list, the asset kind sits on the element type.
  EXPECT_EQ(Registry::instance().find("MeshRenderer")->field("mesh")->assetKind, "mesh");
  EXPECT_EQ(Registry::instance().find("MeshRenderer")->field("materials")->element->assetKind, "material");
  EXPECT_EQ(Registry::instance().find("AudioSource")->field("clip")->assetKind, "audio");
  EXPECT_TRUE(Registry::instance().find("AudioSource")->method("Play"));
}

}  // namespace
}  // namespace farm
