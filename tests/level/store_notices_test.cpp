// What the player is told on the notice line about the store: once per happening.
#include "level/store_notices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/notice.h"

namespace farm {
namespace {
namespace fs = std::filesystem;

class StoreNoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "farm-notices-XXXXXX").string();
    // mkdtemp writes the generated name over the X's in tmpl, so dir can be taken from it only
    // afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    // The quiet setting is not tied to this fixture, so TearDown must switch it back for the tests
    // that follow.
    Log::setQuiet(true);
  }
  void TearDown() override {
    Log::setQuiet(false);
    fs::remove_all(dir);
  }
  // Runs `frames` frames of a world over `store`; returns the notices it logged.
  std::vector<std::string> play(std::unique_ptr<PrefStore> store, int frames) {
    // Declared before the world so that it is already capturing when the world is built and
    // outlives it.
    Log::Capture log;
    World world;
    world.add(std::make_unique<game::StoreNotices>());
    world.add(std::move(store));
    for (int i = 0; i < frames; ++i) world.runFrame(1.0 / 60);
    return log.eventsOf("notice");
  }
  fs::path file() const { return dir / "progress.sqlite"; }
  fs::path dir;
};

TEST_F(StoreNoticesTest, EachTroubleIsSaidOnceOnTheNoticeLine) {
  EXPECT_TRUE(play(PrefStore::open(file()), 5).empty()) << "a healthy store says nothing";

  // Held open across the next play, so the second open of the same file is the one that finds it
  // in use.
  auto first = PrefStore::open(file());
  EXPECT_EQ(play(PrefStore::open(file()), 400),
            std::vector<std::string>{"notice Another\\ game\\ is\\ using\\ your\\ progress:\\ this\\ one\\ will\\ not\\ save"});
  // Lets go of the file before it is overwritten, so the next notice is about damage and not about
  // another game.
  first.reset();

  std::ofstream(file(), std::ios::trunc) << "not a store";
  EXPECT_EQ(play(PrefStore::open(file()), 400),
            std::vector<std::string>{
                "notice Saved\\ progress\\ was\\ damaged:\\ it\\ was\\ kept\\ aside\\ and\\ a\\ fresh\\ one\\ started"});
}

// A folder at the store's path makes it unusable as a file. The store opened in memory on purpose
// must give an empty line, so the text depends on why nothing is saved.
TEST_F(StoreNoticesTest, TheLineNamesWhyProgressIsNotSaved) {
  fs::create_directories(dir / "folder-as-store");
  auto memory = PrefStore::open(dir / "folder-as-store");
  EXPECT_EQ(game::StoreNotices::lineFor(*memory), "Progress cannot be saved: the data folder cannot be used");
  EXPECT_EQ(game::StoreNotices::lineFor(*PrefStore::openInMemory()), "");
}

}  // namespace
}  // namespace farm
