// Files of outside input that are not files (a device, a FIFO, a folder) or far larger than
// any real one are refused by every loader, naming the file, before a byte is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ads/adstest.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input_script.h"
#include "engine/prefs/settings.h"
#include "engine/scene/scenes.h"

namespace farm {
namespace {
namespace fs = std::filesystem;

struct Place {
  const char* name;
  fs::path path;
  const char* why;
};

class InputFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "farm-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.json");
    // Sparse: the size is what counts, not the blocks.
    { std::ofstream(dir / "huge.json"); }
    fs::resize_file(dir / "huge.json", kMaxInputFileBytes + 1);
    places = {{"a device", "/dev/zero", "is not a regular file"},
              {"a FIFO", dir / "fifo.json", "is not a regular file"},
              {"a folder", dir / "folder.json", "is a folder"},
              {"a huge file", dir / "huge.json", "is larger than 64 MB"}};
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
  std::vector<Place> places;
};

TEST_F(InputFiles, EveryLoaderRefusesWhatIsNotARealFile) {
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    const std::string file = p.path.string();
    auto names = [&](const std::string& error) {
      EXPECT_NE(error.find(file), std::string::npos) << error;
      EXPECT_NE(error.find(p.why), std::string::npos) << error;
    };
    std::string error;
    EXPECT_FALSE(BuildOrder::load(p.path, error));
    names(error);
    EXPECT_FALSE(loadInputScript(file, error));
    names(error);
    game::AdSettings ads;
    EXPECT_FALSE(game::loadAdSettings(file, ads, error));
    names(error);
    World world;
    const SceneLoadResult scene = loadSceneFile(world, p.path);
    EXPECT_FALSE(scene.ok);
    ASSERT_EQ(scene.errors.size(), 1u);
    names(scene.errors[0]);

    // Settings never stop the game: the defaults, a warning, and the thing left alone.
    Log::Capture log;
    Log::setQuiet(true);
    EXPECT_EQ(loadSettings(p.path), Settings{});
    Log::setQuiet(false);
    ASSERT_EQ(log.messages().size(), 1u);
    names(log.messages()[0]);
    EXPECT_TRUE(fs::exists(p.path)) << "not set aside";
  }
}

TEST_F(InputFiles, ATemplateThatIsNotAFileIsAnErrorOfTheSceneThatPlacesIt) {
  World world;
  SceneLoadOptions options;
  options.templatesDir = dir;
  for (const char* name : {"fifo", "folder", "huge"}) {
    SCOPED_TRACE(name);
    const std::string text = std::string(R"({"objects": [{"template": ")") + name + R"("}]})";
    const SceneLoadResult r = loadSceneText(world, text, "t.json", options);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors[0].find((dir / (std::string(name) + ".json")).string()), std::string::npos) << r.errors[0];
  }
}

}  // namespace
}  // namespace farm
