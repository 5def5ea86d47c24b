// The settings screen in level 0's pause dialog, pressed as a player would: each setting
// changed through its button is applied, kept in the settings file and read back by the
// next start; volume 0 silences the game's sounds.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/prefs/settings.h"
#include "engine/ui/elements.h"
#include "engine/ui/script_player.h"
#include "level/game_controller.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

class SettingsScreen : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("farm_settings_screen_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    file = dir / "settings.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static void tap(test::PlayWorld& p, const std::string& path) {
    std::string error;
    ASSERT_TRUE(ui::tap(p.world, path, &error)) << path << ": " << error;
    test::runFrames(p.world, 2);
  }
  // Level 0 loaded, the game paused, the settings screen open.
  static void openFromPause(test::PlayWorld& p) {
    ASSERT_TRUE(p.world.loadSceneNow(3));
    // Pause opens once the objective has been shown and the level has started.
    ASSERT_TRUE(p.runUntilStarted(60));
    tap(p, "Canvas/Controls/Pause");
    ASSERT_TRUE(game::GameController::IsGamePaused);
    EXPECT_FALSE(p.at("Canvas/Settings/Panel").activeSelf());
    tap(p, "Canvas/PauseDialog/Settings");
    ASSERT_TRUE(p.at("Canvas/Settings/Panel").activeInHierarchy());
  }
  static std::string text(test::PlayWorld& p, const std::string& row) {
    return p.at("Canvas/Settings/Panel/Frame/" + row).getComponent<ui::Text>()->text;
  }

  std::filesystem::path dir, file;
};

TEST_F(SettingsScreen, EveryChangeIsAppliedKeptAndReadBackAfterARestart) {
  {
    test::PlayWorld p(0);
    SettingsService::of(p.world).open(file);
    ASSERT_NO_FATAL_FAILURE(openFromPause(p));
    EXPECT_EQ(text(p, "VolumeText"), "Sound volume: 100 %");
    EXPECT_EQ(text(p, "QualityText"), "3D quality: default");
    for (int i = 0; i < 3; ++i) tap(p, "Canvas/Settings/Panel/Frame/VolumeDown");
    EXPECT_EQ(text(p, "VolumeText"), "Sound volume: 70 %");
    EXPECT_FLOAT_EQ(Audio::of(p.world).masterVolume(), 0.7f);  // applied the next frame
    tap(p, "Canvas/Settings/Panel/Frame/Quality");
    EXPECT_EQ(text(p, "QualityText"), "3D quality: high");
    tap(p, "Canvas/Settings/Panel/Frame/Quality");
    EXPECT_EQ(text(p, "QualityText"), "3D quality: low");
    tap(p, "Canvas/Settings/Panel/Frame/Fullscreen");
    EXPECT_EQ(text(p, "FullscreenText"), "Fullscreen: on");
    tap(p, "Canvas/Settings/Panel/Frame/Hints");
    EXPECT_EQ(text(p, "HintsText"), "Key hints: hidden");
    tap(p, "Canvas/Settings/Panel/Frame/Close");
    EXPECT_FALSE(p.at("Canvas/Settings/Panel").activeSelf());
    EXPECT_TRUE(p.at("Canvas/PauseDialog").activeInHierarchy());  // back where it was opened
    EXPECT_TRUE(p.faults().empty()) << p.faults().front();
  }
  // The next start reads what the player chose.
  const Settings kept = loadSettings(file);
  EXPECT_FLOAT_EQ(kept.masterVolume, 0.7f);
  EXPECT_EQ(kept.quality, Quality::Low);
  EXPECT_TRUE(kept.fullscreen);
  EXPECT_FALSE(kept.keyHints);
  test::PlayWorld again(0);
  SettingsService::of(again.world).open(file);
  ASSERT_TRUE(again.world.loadSceneNow(3));
  test::runFrames(again.world, 1);
  EXPECT_FLOAT_EQ(Audio::of(again.world).masterVolume(), 0.7f);
}

TEST_F(SettingsScreen, VolumeZeroPlaysNothingAndTenPressesComeBackToFull) {
  test::PlayWorld p(0);
  SettingsService::of(p.world).open(file);
  ASSERT_NO_FATAL_FAILURE(openFromPause(p));
  for (int i = 0; i < 12; ++i) tap(p, "Canvas/Settings/Panel/Frame/VolumeDown");  // past the end
  EXPECT_EQ(text(p, "VolumeText"), "Sound volume: 0 %");
  Audio::of(p.world).clearPlays();
  tap(p, "Canvas/Settings/Panel/Frame/Close");
  tap(p, "Canvas/PauseDialog/Resume");
  test::runFrames(p.world, 30);
  EXPECT_TRUE(Audio::of(p.world).plays().empty()) << Audio::of(p.world).plays().front().clip;
  tap(p, "Canvas/Controls/Pause");
  tap(p, "Canvas/PauseDialog/Settings");
  for (int i = 0; i < 10; ++i) tap(p, "Canvas/Settings/Panel/Frame/VolumeUp");
  EXPECT_EQ(text(p, "VolumeText"), "Sound volume: 100 %");
  EXPECT_GT(p.plays("Sounds/ButtonClick"), 0);  // heard again
}

// The same screen from the main menu: it opens over the menu and closes back to it.
TEST_F(SettingsScreen, TheMenuOpensItToo) {
  test::PlayWorld p(0);
  SettingsService::of(p.world).open(file);
  ASSERT_TRUE(p.world.loadSceneNow(0));
  test::runFrames(p.world, 2);
  tap(p, "Canvas/Links/Settings");
  ASSERT_TRUE(p.at("Canvas/Settings/Panel").activeInHierarchy());
  tap(p, "Canvas/Settings/Panel/Frame/Hints");
  EXPECT_FALSE(loadSettings(file).keyHints);
  tap(p, "Canvas/Buttons/Play");  // the panel covers the menu: the finger lands on it
  test::runFrames(p.world, 120);
  EXPECT_EQ(p.world.buildIndex(), 0);
  EXPECT_TRUE(p.at("Canvas/Settings/Panel").activeInHierarchy());
  tap(p, "Canvas/Settings/Panel/Frame/Close");
  EXPECT_FALSE(p.at("Canvas/Settings/Panel").activeSelf());
  EXPECT_EQ(p.world.buildIndex(), 0);
  EXPECT_TRUE(p.faults().empty()) << p.faults().front();
}

}  // namespace
}  // namespace farm
