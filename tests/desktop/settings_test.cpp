// The player's settings file: round trip, defaults for a missing file, and damage.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/settings.h"

namespace farm::test {
namespace {

// Saves and loads settings in a scratch directory, feeds the loader damaged files and checks both
// the values it returns and what it logs. The directory is wiped before and after each test, so a
// test starts with no settings file until it saves or writes one. The last test stands apart and
// checks how the default path follows the environment.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("farm_settings_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    file = dir / "farm" / "settings.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& text) {
    // An output stream does not create directories, so without this the write would silently
    // produce no file.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::filesystem::path dir, file;
};

TEST_F(SettingsFile, RoundTripsAndStartsFromDefaults) {
  // No file exists yet, so this is the missing-file case.
  EXPECT_EQ(desktop::loadSettings(file), desktop::Settings{});
  desktop::Settings s;
  s.masterVolume = 0.25f;
  s.fullscreen = true;
  s.quality = desktop::Quality::Low;
  s.width = 1920;
  s.height = 1080;
  // The "farm" directory does not exist either; saving has to create it.
  ASSERT_TRUE(desktop::saveSettings(file, s));
  EXPECT_EQ(desktop::loadSettings(file), s);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST_F(SettingsFile, DamageKeepsDefaultsAndNamesTheField) {
  struct Case {
    const char* text;
    // Text the log must contain, the field's own name where a single field is wrong.
    const char* named;
  };
  const Case cases[] = {
      {"{ not json", "damaged"},
      {"[1, 2]", "no object"},
      {R"({"masterVolume": 3})", "masterVolume"},
      {R"({"fullscreen": "yes"})", "fullscreen"},
      {R"({"quality": "ultra"})", "quality"},
      {R"({"width": 8})", "width"},
      {R"({"height": 1.5})", "height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    // A new capture for each case, so a message from an earlier case cannot satisfy this one.
    Log::Capture log;
    Log::setQuiet(true);
    EXPECT_EQ(desktop::loadSettings(file), desktop::Settings{});
    Log::setQuiet(false);
    EXPECT_TRUE(log.hasMessage(c.named));
    EXPECT_TRUE(log.hasMessage(file.string()));
  }
  write(R"({"quality": "high", "width": 99999})");  // one bad field leaves the others
  Log::setQuiet(true);
  const desktop::Settings s = desktop::loadSettings(file);
  Log::setQuiet(false);
  EXPECT_EQ(s.quality, desktop::Quality::High);
  // 99999 is refused and the width falls back to its default, while the valid quality beside it is
  // kept.
  EXPECT_EQ(s.width, 1280);
}

TEST(SettingsPath, FollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer getenv returned. Whether it was set at all is
  // remembered by old, as an unset variable and an empty one are restored differently.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(desktop::defaultSettingsFile(), std::filesystem::path("/tmp/cfg/farm/settings.json"));
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace farm::test
