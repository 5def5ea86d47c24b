// The game's key table works from any source of keys: an `--input` script's P or Escape
// pauses a real level and resumes it from the pause dialog, headless, with no desktop bridge.
#include <gtest/gtest.h>

#include "engine/input/input_script.h"
#include "engine/ui/script_player.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using game::GameController;

TEST(KeyShortcutsPlay, PAndEscapeFromAnInputScriptPauseAndThenResumeALevel) {
  for (const char* key : {"P", "Escape"}) {
    SCOPED_TRACE(key);
    test::PlayWorld p(0, PlatformCode::DesktopEditor);
    ASSERT_TRUE(p.world.loadSceneNow(3));
    ASSERT_TRUE(p.runUntilStarted(30));
    const long long at = p.world.time().frameInScene() + 2;
    const std::string k = key;
    std::string error;
    auto script =
        parseInputScript(R"({"actions": [{"frame": )" + std::to_string(at) + R"(, "key": "down", "name": ")" + k + R"("},
                        {"frame": )" +
                             std::to_string(at + 1) + R"(, "key": "up", "name": ")" + k + R"("},
                        {"frame": )" +
                             std::to_string(at + 30) + R"(, "key": "down", "name": ")" + k + R"("},
                        {"frame": )" +
                             std::to_string(at + 31) + R"(, "key": "up", "name": ")" + k + R"("}]})",
                         error);
    ASSERT_TRUE(script) << error;
    p.world.add(std::make_unique<ui::ScriptPlayer>(std::move(*script)));
    test::runFrames(p.world, 10);
    EXPECT_TRUE(GameController::IsGamePaused);
    EXPECT_TRUE(p.at("Canvas/PauseDialog").activeInHierarchy());
    EXPECT_EQ(p.world.time().timeScale(), 0.0f);
    test::runFrames(p.world, 30);
    EXPECT_FALSE(GameController::IsGamePaused) << "the same key resumes from the pause dialog";
    EXPECT_FALSE(p.at("Canvas/PauseDialog").activeInHierarchy());
    EXPECT_EQ(p.world.time().timeScale(), 1.0f);
  }
}

}  // namespace
}  // namespace farm
