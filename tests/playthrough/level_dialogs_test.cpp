// The result and pause dialogs of the real levels as a player reads them: each failure's
// cause in words with an icon of its own, labelled figures, the buttons that show centred
// on the dialog, and the pause dialog's title clear of its buttons.
#include <gtest/gtest.h>

#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/script_player.h"
#include "playthrough/play_world.h"

namespace farm {
namespace {

using game::Cause;
using game::GameController;
using test::PlayWorld;

// Loads the level at build index level + 3 and runs up to 60 s of frames until it has started. The
// reference returned belongs to the scene just loaded, so callers fetch it afresh after each load.
GameController& startLevel(PlayWorld& p, int level) {
  p.world.time().setTimeScale(1);  // as the dialogs' buttons leave a paused level
  EXPECT_TRUE(p.world.loadSceneNow(level + 3));
  EXPECT_TRUE(p.runUntilStarted(60));
  return *p.at("Main Camera").getComponent<GameController>();
}

// A path with no object throws from at(), so a misnamed dialog part ends the test with that path
// in the message.
std::string textOf(PlayWorld& p, const std::string& path) { return p.at(path).getComponent<ui::Text>()->text; }
// Screen coordinates, so that buttons and dialog compare directly whatever their anchors.
float xOf(PlayWorld& p, const std::string& path) { return p.at(path).getComponent<ui::RectTransform>()->screenRect().center().x; }

TEST(LevelDialogs, EachFailureSaysItsCauseWithItsOwnIconAndCentresItsTwoButtons) {
  struct Case {
    int result;
    Cause kind;
    std::string said, icon;
  };
  const Case cases[] = {
      {game::kGameOver, Cause::TimeUp, "Time is up", "Causes/TimeUp"},
      {game::kGameOver, Cause::Crash, "Your cab hit a tree", "Causes/Crash"},
      {game::kGameOver, Cause::LeftFarm, "You left the farm", "Causes/LeftFarm"},
      {game::kCrashed, Cause::Traffic, "A traffic car ran into you", "Causes/Traffic"},
      {game::kCrashed, Cause::RedLight, "You drove through a red light", "Causes/RedLight"},
      // A sender that gives only words still gets an icon that fits its result.
      {game::kCrashed, Cause::None, "", "Causes/Crash"},
  };
  // One world serves all twelve runs, so each reload also has to clear the dialog and cause of the
  // run before.
  PlayWorld p(0);
  for (int level : {0, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("level " + std::to_string(level) + ": " + c.icon + " " + c.said);
      GameController& controller = startLevel(p, level);
      // The row without words says no cause and expects "Crashed" from the result alone. It runs
      // straight after the red light row, so a cause left over from that one would show here.
      if (!c.said.empty()) GameController::sayCause(c.kind, c.said);
      controller.GameOverMessage(c.result);
      test::runFrames(p.world, 1);
      ASSERT_TRUE(p.at("Canvas/ResultDialog/Cause").activeInHierarchy());
      EXPECT_EQ(textOf(p, "Canvas/ResultDialog/Cause"), c.said.empty() ? "Crashed" : c.said);
      // Compares pointers: it relies on load() handing back the same sprite for the same name.
      EXPECT_EQ(p.at("Canvas/ResultDialog/Cause/Icon").getComponent<ui::Image>()->sprite,
                p.world.resources().load<ui::Sprite>(c.icon));
      EXPECT_EQ(textOf(p, "Canvas/ResultDialog/Time Label"), "Time");
      EXPECT_EQ(textOf(p, "Canvas/ResultDialog/Score Label"), "Score");
      EXPECT_FALSE(p.at("Canvas/ResultDialog/Next").activeInHierarchy());
      const float centre = xOf(p, "Canvas/ResultDialog");
      // Two buttons mirrored about the centre have x values that sum to twice it: with the centre
      // at 640, 540 + 740 = 1280.
      EXPECT_NEAR(xOf(p, "Canvas/ResultDialog/MainMenu") + xOf(p, "Canvas/ResultDialog/Restart"), 2 * centre, 1.0f);
      // The sum alone would also hold with the buttons swapped or both on the centre.
      EXPECT_LT(xOf(p, "Canvas/ResultDialog/MainMenu"), xOf(p, "Canvas/ResultDialog/Restart"));
    }
  }
  // Every icon differs from the others and from the dialog's own picture.
  std::set<std::shared_ptr<ui::Sprite>> icons;
  for (const Case& c : cases) icons.insert(p.world.resources().load<ui::Sprite>(c.icon));
  icons.insert(p.world.resources().load<ui::Sprite>("Dialogs/GameOver"));
  icons.insert(p.world.resources().load<ui::Sprite>("Dialogs/crashed"));
  // The six rows name five different icons, as Causes/Crash comes twice, and the two dialog
  // pictures make seven.
  EXPECT_EQ(icons.size(), 7u);
}

TEST(LevelDialogs, ASuccessShowsThreeButtonsCentredAndNoCause) {
  PlayWorld p(0);
  GameController& controller = startLevel(p, 0);
  controller.GameOverMessage(game::kMissionCompleted);
  test::runFrames(p.world, 1);
  EXPECT_FALSE(p.at("Canvas/ResultDialog/Cause").activeInHierarchy());
  const float centre = xOf(p, "Canvas/ResultDialog");
  // With three buttons Restart takes the middle, and the other two mirror each other about it.
  EXPECT_NEAR(xOf(p, "Canvas/ResultDialog/Restart"), centre, 1.0f);
  EXPECT_NEAR(xOf(p, "Canvas/ResultDialog/MainMenu") + xOf(p, "Canvas/ResultDialog/Next"), 2 * centre, 1.0f);
}

TEST(LevelDialogs, ThePauseDialogSaysPausedInItsTitleBandClearOfItsButtons) {
  PlayWorld p(0);
  for (int level = 0; level < 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    // The pass before ended paused with time stopped; startLevel sets the time scale back to 1, or
    // the next level would not get going.
    startLevel(p, level);
    GameObject* pause = p.at("Main Camera").getComponent<GameController>()->PauseButton.get();
    ASSERT_NE(pause, nullptr);
    std::string error;
    ASSERT_TRUE(ui::tap(p.world, pause->path(), &error)) << error;
    test::runFrames(p.world, 3);
    ASSERT_TRUE(GameController::IsGamePaused);
    GameObject& title = p.at("Canvas/PauseDialog/Title");
    ASSERT_TRUE(title.activeInHierarchy());
    EXPECT_EQ(title.getComponent<ui::Text>()->text, "Paused");
    const Rect band = title.getComponent<ui::RectTransform>()->screenRect();
    for (Transform* t : p.at("Canvas/PauseDialog").transform().children()) {
      // Children without a button, such as the title itself, are skipped.
      if (!t->gameObject().getComponent<ui::Button>()) continue;
      const Rect b = t->gameObject().getComponent<ui::RectTransform>()->screenRect();
      // The button must end where the band begins, give or take half a pixel: one at y 300 and 60
      // high ends at 360, so the band may start no lower than 359.5.
      EXPECT_LE(b.y + b.height, band.y + 0.5f) << t->gameObject().name() << " runs into the title";
    }
  }
}

}  // namespace
}  // namespace farm
