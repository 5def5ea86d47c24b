// The level screens on small fixtures: the locks against "levels" (damaged values too) and
// the placeholder rows, the choice and its delayed load, the "tg" ads, the scroll paging.
#include <gtest/gtest.h>

#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/notice.h"
#include "frontend/fixture.h"
#include "frontend/level_selection.h"

namespace farm {
namespace {

using game::LevelSelectionScript;
using game::LevelsScroll;
using game::NewLevelSelection;
namespace keys = game::keys;

// The level selection of LevelSelectionScript at build index 2: ten levels on two pages,
// each with a lock and a highlight, and a loading panel.
struct ScriptScreen : test::FrontEndWorld {
  LevelSelectionScript* screen = nullptr;
  // Pointers into the scene built last, which the fixture does not own. Entry k in each of the
  // three belongs to tile k, counted from zero.
  std::vector<GameObject*> locks, highlights, tiles;

  ScriptScreen() {
    // The scene is only described here and gets built by open(2), so a test can first write
    // "levels" or add placeholders, which the screen reads as it starts.
    builders[2] = [this](World& w) {
      GameObject& root = w.createObject("LevelSelection");
      root.addComponent<AudioSource>();
      auto& s = root.addComponent<LevelSelectionScript>();
      s.touch = w.resources().load<AudioClip>("Sounds/ButtonClick");
      s.set1 = &w.createObject("Set1");
      s.set2 = &w.createObject("Set2");
      s.set2->setActive(false);
      s.Loading = &w.createObject("Loading");
      s.Loading->setActive(false);
      // A test may open index 2 twice. Without the clears, the pointers of the first scene would
      // stay in front and shownLocks() would read twenty entries.
      locks.clear();
      highlights.clear();
      tiles.clear();
      for (int k = 0; k < 10; ++k) {
        GameObject& tile = w.createObject("Level " + std::to_string(k + 1));
        // The 128 is the rest width against which the pulse test measures its tiles.
        tile.addComponent<ui::RectTransform>().sizeDelta = {128, 128};
        s.Levels.push_back(&tile.transform());
        tiles.push_back(&tile);
        GameObject& lock = w.createObject("Lock " + std::to_string(k));
        // Locks start hidden, so a lock that shows was switched on by the screen and not by the
        // fixture.
        lock.setActive(false);
        s.locks.push_back(&lock.transform());
        locks.push_back(&lock);
        GameObject& image = w.createObject("Highlight " + std::to_string(k));
        image.setActive(false);
        s.images.push_back(&image);
        highlights.push_back(&image);
      }
      screen = &s;
    };
  }
  // One character for each lock in tile order, so a failed comparison shows which tiles differ:
  // four open tiles of ten read "....LLLLLL".
  std::string shownLocks() const {
    std::string s;
    for (GameObject* l : locks) s += l->activeSelf() ? 'L' : '.';
    return s;
  }
  // The one highlight shown, -1 for none, -2 for more than one.
  int shownHighlight() const {
    // The loop keeps the last active index and counts the active ones. With highlights 1 and 6
    // both on, shown is 6 but n is 2, so the result is -2 and a highlight left on by mistake
    // cannot pass for the right one.
    int shown = -1, n = 0;
    for (size_t k = 0; k < highlights.size(); ++k)
      if (highlights[k]->activeSelf()) shown = static_cast<int>(k), ++n;
    return n <= 1 ? shown : -2;
  }
};

// A value of n leaves tiles 0 to n - 1 open. Values below 1 are raised to 1 and written back, so
// the first tile is open in every row, while 99 opens all ten and is stored unchanged.
TEST(LevelSelection, LocksFollowLevelsWithDamagedValuesMended) {
  struct Case {
    // Empty means the key is never written, which is a different start from a stored 0.
    std::optional<int> stored;
    const char* locks;
    int after;  // "levels" once the screen has started
  };
  const Case cases[] = {
      {std::nullopt, ".LLLLLLLLL", 1},
      {0, ".LLLLLLLLL", 1},
      {-3, ".LLLLLLLLL", 1},  // would index the locks before their start
      {4, "....LLLLLL", 4},
      {5, ".....LLLLL", 5},
      {99, "..........", 99},
  };
  for (const Case& c : cases) {
    ScriptScreen f;
    if (c.stored) f.store().setInt(keys::levels, *c.stored);
    f.open(2);
    EXPECT_EQ(f.shownLocks(), c.locks) << "levels " << (c.stored ? std::to_string(*c.stored) : "absent");
    // The default of -100 matches no row, so the absent case passes only if the screen really
    // wrote 1.
    EXPECT_EQ(f.store().getInt(keys::levels, -100), c.after);
  }
}

TEST(LevelSelection, PlaceholderRowsStayLockedWhateverLevelsSays) {
  ScriptScreen f;
  // Tile k loads build index k + 3, so the placeholders at 4, 6, 8, 10 and 12 are the tiles with
  // odd numbers.
  for (int b = 4; b <= 12; b += 2) f.scenes.placeholders.insert(b);  // levels 1, 3, 5, 7, 9
  // With 99 stored, "levels" locks nothing by itself, so the locks seen come from the placeholders
  // alone.
  f.store().setInt(keys::levels, 99);
  f.open(2);
  EXPECT_EQ(f.shownLocks(), ".L.L.L.L.L");
  // Tile 1 is a placeholder and its tap selects nothing; tile 2 is open and gives 2 + 3 = 5.
  f.screen->CheckLevelIslocked(1);
  EXPECT_FALSE(f.screen->isSelected());
  f.screen->CheckLevelIslocked(2);
  EXPECT_EQ(f.screen->selectedBuildIndex(), 5);
}

TEST(LevelSelection, ScriptChoosesLoadsAfterItsDelayWithAlternatingAds) {
  ScriptScreen f;
  f.world.application().setPlatform(PlatformCode::Android);
  f.store().setInt(keys::levels, 5);
  f.open(2);
  f.screen->CheckLevelIslocked(4);
  EXPECT_EQ(f.shownHighlight(), 4);
  // Cleared after the opening and the tap, so that ads() holds just what the press and the load
  // ask for.
  f.log.clear();
  f.screen->selectLevel();
  EXPECT_TRUE(f.screen->Loading->activeSelf());
  // The two runs end 0.05 s before and 0.05 s after the delay, which pins the load between them.
  // Tile 4 then gives build index 7.
  f.runFor(LevelSelectionScript::kLoadDelay - 0.05);
  EXPECT_EQ(f.world.buildIndex(), 2);
  f.runFor(0.1);
  EXPECT_EQ(f.world.buildIndex(), 7);
  // A fresh store shows the video ad first; the banner goes before the level.
  EXPECT_EQ(f.ads(), (std::vector<std::string>{"displayvideoads", "Hide_Admob_Banner"}));
  EXPECT_EQ(f.store().getInt(keys::tg), 1);

  // Back at the selection, the next load shows the interstitial.
  f.open(2);
  // The screen pointer was renewed by the second open(2). "tg" is still 1 in the store, which
  // selects the other ad and brings it back to 0.
  f.screen->CheckLevelIslocked(0);
  f.log.clear();
  f.screen->selectLevel();
  f.runFor(LevelSelectionScript::kLoadDelay + 0.05);
  EXPECT_EQ(f.world.buildIndex(), 3);
  EXPECT_EQ(f.ads(), (std::vector<std::string>{"Show_Admob_InterstitialAd", "Hide_Admob_Banner"}));
  EXPECT_EQ(f.store().getInt(keys::tg), 0);
}

// Play with no open level chosen (nothing tapped, or only a locked tile) makes the open
// tiles pulse and then stand as they were; a choice loads without a pulse.
TEST(LevelSelection, ScriptPlayBeforeAChoicePulsesTheOpenTilesOnly) {
  ScriptScreen f;
  f.store().setInt(keys::levels, 2);
  f.open(2);
  // Draws the tile widths as text, with half a unit of tolerance around 128. The '-' would show a
  // pulse that left a tile smaller than it was.
  auto sizes = [&] {
    std::string s;
    for (GameObject* t : f.tiles) {
      const float w = t->getComponent<ui::RectTransform>()->sizeDelta.x;
      s += w > 128.5f ? '+' : w > 127.5f ? '.' : '-';
    }
    return s;
  };
  // Both passes use the same screen, so the second also shows that a pulse can start again after
  // one has ended. Tile 7 is locked because "levels" is 2.
  for (int locked : {-1, 7}) {
    SCOPED_TRACE(locked < 0 ? "nothing tapped" : "a locked tile tapped");
    if (locked >= 0) f.screen->CheckLevelIslocked(locked);
    f.screen->selectLevel();
    f.runFor(f.screen->pulseSeconds / 4);
    EXPECT_EQ(sizes(), "++........");
    EXPECT_EQ(ui::Notices::of(f.world).text(), "Tap a level first");
    // A whole pulse length on top of the quarter already run carries the time past the end of the
    // pulse.
    f.runFor(f.screen->pulseSeconds);
    EXPECT_EQ(sizes(), "..........");
    EXPECT_FALSE(f.screen->pulsing());
    EXPECT_FALSE(f.screen->Loading->activeSelf());
  }
  // On the second page, where no tile is open, the page button pulses with them.
  GameObject& swap = f.world.createObject("Swap");
  swap.addComponent<ui::RectTransform>().sizeDelta = {64, 64};
  // Set after the screen has started, so the pulse has to look at this field when play is pressed.
  f.screen->SwapButton = &swap;
  // The tiles are not children of set1 or set2, so swap() would not hide them. Hiding tiles 0 to 4
  // directly puts both open tiles, 0 and 1, out of sight.
  for (int k = 0; k < 10; ++k) f.tiles[static_cast<size_t>(k)]->setActive(k >= 5);
  f.screen->selectLevel();
  f.runFor(f.screen->pulseSeconds / 4);
  EXPECT_GT(swap.getComponent<ui::RectTransform>()->sizeDelta.x, 64.5f);
  f.runFor(f.screen->pulseSeconds);
  EXPECT_EQ(swap.getComponent<ui::RectTransform>()->sizeDelta, Vec2(64, 64));
  for (GameObject* t : f.tiles) t->setActive(true);
  f.screen->selectLevel();
  f.runFor(f.screen->pulseSeconds / 4);
  EXPECT_EQ(swap.getComponent<ui::RectTransform>()->sizeDelta, Vec2(64, 64)) << "open tiles on show: no page pulse";
  // Lets this pulse finish, so that the check of pulsing() below speaks for the press after the
  // choice.
  f.runFor(f.screen->pulseSeconds);

  f.screen->CheckLevelIslocked(1);
  f.screen->selectLevel();
  f.frames(5);
  EXPECT_FALSE(f.screen->pulsing());
  EXPECT_TRUE(f.screen->Loading->activeSelf());
}

TEST(LevelSelection, ScriptLockedTapMovesOnlyTheHighlight) {
  ScriptScreen f;
  f.store().setInt(keys::levels, 2);
  f.open(2);
  f.screen->selectLevel();  // nothing tapped yet
  f.screen->CheckLevelIslocked(7);
  f.screen->selectLevel();
  f.runFor(4);
  EXPECT_EQ(f.world.buildIndex(), 2) << "a locked level never loads";
  EXPECT_EQ(f.shownHighlight(), 7);

  // Tile 1 is open and becomes the choice; tile 6 is locked and takes just the highlight. The load
  // therefore goes to 1 + 3 = 4, not to 9.
  f.screen->CheckLevelIslocked(1);
  f.screen->CheckLevelIslocked(6);
  EXPECT_EQ(f.shownHighlight(), 6) << "the highlight follows the locked tap";
  f.screen->selectLevel();
  f.runFor(LevelSelectionScript::kLoadDelay + 0.05);
  EXPECT_EQ(f.world.buildIndex(), 4) << "the unlocked choice is kept";
}

TEST(LevelSelection, ScriptTapPastTheHighlightsIsAFaultThatSelectsNothing) {
  ScriptScreen f;
  // With every lock open, a refusal of 10 or -1 can come only from the index, which lies just
  // outside 0 to 9.
  f.store().setInt(keys::levels, 99);
  f.open(2);
  // Called by name through the world, where a failing call ends up in the log as a "fault" event
  // instead of ending the test.
  f.world.callMethod(*f.screen, "CheckLevelIslocked", 10);
  f.world.callMethod(*f.screen, "CheckLevelIslocked", -1);
  EXPECT_FALSE(f.screen->isSelected());
  EXPECT_EQ(f.shownHighlight(), -1);
  EXPECT_GE(f.log.eventsOf("fault").size(), 2u);
}

TEST(LevelSelection, ScriptSwapsPagesAndBackHidesTheBanner) {
  ScriptScreen f;
  f.open(2);
  f.screen->swap();
  EXPECT_FALSE(f.screen->set1->activeSelf());
  EXPECT_TRUE(f.screen->set2->activeSelf());
  f.screen->swap();
  EXPECT_TRUE(f.screen->set1->activeSelf());
  EXPECT_FALSE(f.screen->set2->activeSelf());
  f.log.clear();
  f.screen->backButton();
  f.frames(1);
  EXPECT_EQ(f.world.buildIndex(), 0);
  EXPECT_EQ(f.ads(), (std::vector<std::string>{"Hide_Admob_Banner"}));
}

// NewLevelSelection with three panels and ten locks.
struct PanelScreen : test::FrontEndWorld {
  NewLevelSelection* screen = nullptr;
  std::vector<GameObject*> panels;
  // With panelCount 0 the screen has locks but nothing to browse.
  PanelScreen(int panelCount = 3) {
    builders[2] = [this, panelCount](World& w) {
      GameObject& root = w.createObject("Levels");
      root.addComponent<AudioSource>().clip = w.resources().load<AudioClip>("Sounds/ButtonClick");
      auto& s = root.addComponent<NewLevelSelection>();
      s.click = w.resources().load<AudioClip>("Sounds/ButtonClick");
      s.Loading = &w.createObject("Loading");
      s.Loading->setActive(false);
      panels.clear();
      for (int k = 0; k < panelCount; ++k) {
        GameObject& p = w.createObject("Panel " + std::to_string(k));
        p.setActive(k == 0);
        s.Levels.push_back(&p.transform());
        panels.push_back(&p);
      }
      // There are ten locks whatever the number of panels: choices go by lock index, so tile 4 can
      // be chosen with three panels, while the arrows go by panel.
      for (int k = 0; k < 10; ++k) {
        GameObject& lock = w.createObject("Lock " + std::to_string(k));
        lock.setActive(false);
        s.locks.push_back(&lock);
      }
      screen = &s;
    };
  }
  int shownPanel() const {
    for (size_t k = 0; k < panels.size(); ++k)
      if (panels[k]->activeSelf()) return static_cast<int>(k);
    return -1;
  }
};

TEST(LevelSelection, PanelsChoiceStoresAndSavesThenLoadsAfterItsDelay) {
  PanelScreen f;
  f.store().setInt(keys::levels, 5);
  f.open(2);
  // On this screen the choice itself starts the load, with no separate play press. The build
  // index, 4 + 3 = 7, is stored at once, before the delay has run.
  f.screen->CheckLevelIslocked(4);
  EXPECT_EQ(f.store().getInt(keys::level), 7);
  EXPECT_TRUE(f.screen->Loading->activeSelf());
  f.runFor(NewLevelSelection::kLoadDelay - 0.05);
  EXPECT_EQ(f.world.buildIndex(), 2);
  f.runFor(0.1);
  EXPECT_EQ(f.world.buildIndex(), 7);
}

TEST(LevelSelection, PanelsRefuseLockedAndBrowseWithWrap) {
  PanelScreen f;
  f.store().setInt(keys::levels, 4);
  f.open(2);
  // With 4 stored, tiles 0 to 3 are open, so 4 is the first locked one; -1 is refused the same
  // way.
  f.screen->CheckLevelIslocked(4);
  f.screen->CheckLevelIslocked(-1);
  EXPECT_EQ(f.store().getInt(keys::level, -1), -1) << "a locked choice writes nothing";
  EXPECT_FALSE(f.screen->Loading->activeSelf());

  f.screen->Leftbutton();
  EXPECT_EQ(f.shownPanel(), 2) << "left at panel 0 shows the last";
  // From panel 2 the first step right wraps to 0 and the second reaches 1.
  f.screen->Rightbutton();
  f.screen->Rightbutton();
  EXPECT_EQ(f.shownPanel(), 1);
  // Panel 1 is on show, yet the stored value is 0 + 3 = 3: the panel does not decide the level.
  f.screen->SelectLevel();  // always level 0
  EXPECT_EQ(f.store().getInt(keys::level), 3);
}

// An empty list gives the wrap no panel to land on, so the counter must stay 0 and no level may be
// written.
TEST(LevelSelection, PanelsWithNoLevelsOnlyPlayTheSound) {
  PanelScreen f(0);
  f.open(2);
  f.screen->Leftbutton();
  f.screen->Rightbutton();
  f.screen->SelectLevel();
  EXPECT_EQ(f.store().getInt(keys::level, -1), -1);
  EXPECT_EQ(f.screen->counter(), 0);
}

TEST(LevelSelection, ScrollPagesByValueAndKeepsPlaceOnBoundaries) {
  struct Case {
    float v;
    std::optional<float> x;
  };
  // Rows without an x sit exactly on a boundary (0.33, 0.5, 0.8), where pageX returns false. Just
  // below the first, 0.32 still gives 1283, and 0.4 beyond it gives 389.
  const Case cases[] = {{0.0f, 1283.0f}, {0.32f, 1283.0f},     {0.33f, std::nullopt}, {0.4f, 389.0f},  {0.5f, std::nullopt},
                        {0.6f, -644.0f}, {0.8f, std::nullopt}, {0.9f, -1453.0f},      {1.0f, -1453.0f}};
  for (const Case& c : cases) {
    float x = 12345;
    EXPECT_EQ(LevelsScroll::pageX(c.v, x), c.x.has_value()) << c.v;
    if (c.x) {
      EXPECT_EQ(x, *c.x) << c.v;
    }
  }
  // In a scene: the panel moves with the bar, and stays where it was on a boundary.
  test::FrontEndWorld f;
  ui::Scrollbar* bar = nullptr;
  GameObject* panel = nullptr;
  f.builders[2] = [&](World& w) {
    GameObject& canvas = w.createObject("Canvas");
    canvas.addComponent<ui::Canvas>();
    canvas.addComponent<ui::RectTransform>();
    panel = &w.createObject("Panel", &canvas.transform());
    panel->addComponent<ui::RectTransform>();
    GameObject& b = w.createObject("Bar", &canvas.transform());
    b.addComponent<ui::RectTransform>();
    bar = &b.addComponent<ui::Scrollbar>();
    auto& s = w.createObject("Scroll").addComponent<LevelsScroll>();
    s.levels = panel;
    s.scroller = bar;
  };
  f.open(2);
  const auto at = [&] { return panel->getComponent<ui::RectTransform>()->localPosition(); };
  EXPECT_EQ(at(), Vec2(1283, 43.5f));
  bar->setValue(0.6f);
  f.frames(1);
  EXPECT_EQ(at(), Vec2(-644, 43.5f));
  // On the boundary the panel keeps -644 from the step before, rather than going back to its first
  // place or on to a neighbouring page.
  bar->setValue(0.5f);
  f.frames(1);
  EXPECT_EQ(at(), Vec2(-644, 43.5f));
}

}  // namespace
}  // namespace farm
