// The player's settings file: round trip, defaults for a missing file, damage set aside, and
// the World's settings service that saves each change.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/prefs/settings.h"

// While a test listens, the disk calls this process makes are noted in order, so the test can
// tell whether a saved file would outlast a power cut. Otherwise they pass straight through.
namespace {
std::vector<std::string>* gDiskCalls = nullptr;

std::string fdPath(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "?";
}
}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (gDiskCalls) gDiskCalls->push_back("fsync " + fdPath(fd));
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  if (gDiskCalls) gDiskCalls->push_back(std::string("rename ") + from + " " + to);
  return real(from, to);
}

namespace farm::test {
namespace {

// The process id in the folder name keeps parallel test processes apart. The farm subfolder does
// not exist at first, so loading and saving are also tried without it.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("farm_settings_" + std::to_string(::getpid()));
    // Clears what a killed run with the same process id may have left.
    std::filesystem::remove_all(dir);
    file = dir / "farm" / "settings.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::filesystem::path dir, file;
};

TEST_F(SettingsFile, RoundTripsAndStartsFromDefaults) {
  EXPECT_EQ(loadSettings(file), Settings{});
  Settings s;
  s.masterVolume = 0.25f;
  s.fullscreen = true;
  s.quality = Quality::Low;
  s.keyHints = false;
  s.width = 1920;
  s.height = 1080;
  ASSERT_TRUE(saveSettings(file, s));
  EXPECT_EQ(loadSettings(file), s);
  // A finished save must leave no temporary file beside the settings.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

// A power cut at any moment leaves the old file or the new one: the new bytes reach the disk
// before the rename, and the rename itself before the save counts as done.
TEST_F(SettingsFile, ASaveFlushesTheFileBeforeTheRenameAndTheFolderAfter) {
  write("{}");
  const std::string real = std::filesystem::canonical(file.parent_path()).string();
  std::vector<std::string> calls;
  gDiskCalls = &calls;
  Settings s;
  s.quality = Quality::High;
  const bool saved = saveSettings(file, s);
  gDiskCalls = nullptr;
  ASSERT_TRUE(saved);
  const std::string tmp = file.string() + ".tmp";
  EXPECT_EQ(calls, (std::vector<std::string>{"fsync " + real + "/settings.json.tmp", "rename " + tmp + " " + file.string(),
                                             "fsync " + real}));
  EXPECT_EQ(loadSettings(file), s);
}

TEST_F(SettingsFile, DamageKeepsDefaultsAndNamesTheField) {
  struct Case {
    const char* text;
    const char* named;
    bool setAside;  // a file that is no settings object is kept aside; a bad value is not
  };
  const Case cases[] = {
      {"{ not json", "damaged", true},
      {"[1, 2]", "no object", true},
      {R"({"masterVolume": 3})", "masterVolume", false},
      {R"({"fullscreen": "yes"})", "fullscreen", false},
      {R"({"keyHints": 1})", "keyHints", false},
      {R"({"quality": "ultra"})", "quality", false},
      {R"({"width": 8})", "width", false},
      {R"({"height": 1.5})", "height", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::filesystem::remove_all(dir);
    write(c.text);
    Log::Capture log;
    Log::setQuiet(true);
    // Each case holds one bad field or no usable object, so the result must equal the defaults in
    // full.
    EXPECT_EQ(loadSettings(file), Settings{});
    Log::setQuiet(false);
    EXPECT_TRUE(log.hasMessage(c.named));
    EXPECT_TRUE(log.hasMessage(file.string()));
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
      if (e.path().filename().string().rfind("settings.json.damaged-", 0) != 0) continue;
      ++aside;
      std::ifstream in(e.path());
      // The aside copy must hold the original text, so the player's file can still be inspected or
      // repaired.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);  // kept as it was
    }
    EXPECT_EQ(aside, c.setAside ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(file), !c.setAside);
  }
  write(R"({"quality": "high", "width": 99999})");  // one bad field leaves the others
  Log::setQuiet(true);
  const Settings s = loadSettings(file);
  Log::setQuiet(false);
  EXPECT_EQ(s.quality, Quality::High);
  // 99999 is refused and the default of 1280 stays, while the valid quality in the same file is
  // still taken.
  EXPECT_EQ(s.width, 1280);
}

TEST_F(SettingsFile, TheServiceSavesEachChangeAndCountsIt) {
  World w;
  SettingsService& service = SettingsService::of(w);
  // A World has one service, so all callers share the same settings and revision.
  EXPECT_EQ(&SettingsService::of(w), &service);
  write(R"({"masterVolume": 0.5, "quality": "low"})");
  service.open(file);
  EXPECT_EQ(service.settings().quality, Quality::Low);
  // Later checks count from here, so they do not depend on how open itself counts.
  const auto opened = service.revision();
  Settings s = service.settings();
  service.set(s);  // nothing changed: no save, no new revision
  EXPECT_EQ(service.revision(), opened);
  s.masterVolume = 7;  // clamped
  s.keyHints = false;
  // Two fields change in one call, which makes one new revision. The volume of 7 is stored as 1.
  service.set(s);
  EXPECT_EQ(service.revision(), opened + 1);
  EXPECT_EQ(service.settings().masterVolume, 1.0f);
  // Nothing here saves explicitly, so equal values prove that set wrote the file, with the clamped
  // volume.
  const Settings reread = loadSettings(file);
  EXPECT_EQ(reread, service.settings());
  EXPECT_FALSE(reread.keyHints);
}

TEST(SettingsPath, FollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the pointer. The old pointer is used later only to
  // tell whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(defaultSettingsFile(), std::filesystem::path("/tmp/cfg/farm/settings.json"));
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace farm::test
