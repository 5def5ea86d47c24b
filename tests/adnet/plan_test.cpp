// The simulated phone's ad plan as --ads gives it.
#include <gtest/gtest.h>

#include "engine/adnet/adnet.h"

namespace farm::adnet {
namespace {

TEST(AdPlan, PresetsAndItems) {
  std::string error;
  const auto fill = parsePlan("fill", error);
  ASSERT_TRUE(fill) << error;
  EXPECT_EQ(fill->admob, Fill::Ok);
  EXPECT_TRUE(fill->startAppTakesBack);
  EXPECT_EQ(fill->latency, 60);
  EXPECT_FALSE(fill->autoclose);

  const auto none = parsePlan("none", error);
  ASSERT_TRUE(none) << error;
  for (Fill f : {none->admob, none->audience, none->video, none->chartboost, none->startapp}) EXPECT_EQ(f, Fill::None);
  EXPECT_FALSE(none->startAppTakesBack);

  const auto mixed = parsePlan("admob=fail,audience=ok,video=none,chartboost=ok,startapp=decline,latency=60,autoclose=90", error);
  ASSERT_TRUE(mixed) << error;
  EXPECT_EQ(mixed->admob, Fill::Fail);
  EXPECT_EQ(mixed->audience, Fill::Ok);
  EXPECT_EQ(mixed->video, Fill::None);
  // "decline" is split over two fields: StartApp still has an ad, so `startapp` is Ok, and only
  // `startAppTakesBack` turns false.
  EXPECT_EQ(mixed->startapp, Fill::Ok);
  EXPECT_FALSE(mixed->startAppTakesBack);
  EXPECT_EQ(mixed->autoclose, 90);

  // A preset leads and the items after it change it.
  const auto some = parsePlan("none,startapp=ok,autoclose=0", error);
  // "startapp=ok" has to raise `startAppTakesBack` as well, which "none" had left false; `admob`,
  // not named again, keeps the preset's None.
  ASSERT_TRUE(some) << error;
  EXPECT_EQ(some->admob, Fill::None);
  EXPECT_TRUE(some->startAppTakesBack);
  EXPECT_EQ(some->autoclose, 0);
}

TEST(AdPlan, BadItemsAreNamed) {
  // A preset counts only in the lead, so "admob=ok,fill" reports "fill" as a bad item. An empty
  // item between two commas is refused just like an empty plan, and "6x" is refused although it
  // starts with a digit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\" is not an ad plan item"},
      {"admob=maybe", "admob takes ok, fail or none, not \"maybe\""},
      {"startapp=yes", "startapp takes ok, decline, fail or none"},
      {"latency=0", "latency takes 1 to 100000 frames"},
      {"latency=6x", "latency takes 1 to 100000 frames"},
      {"autoclose=-1", "autoclose takes 0 (never) to 100000 frames"},
      {"admob=ok,fill", "\"fill\" is not an ad plan item"},
      {"unity=ok", "unknown ad plan key \"unity\""},
      {"admob=ok,,audience=ok", "\"\" is not an ad plan item"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(parsePlan(text, error)) << text;
    // The expected text is searched for inside the error, so a message may say more than the table
    // does.
    EXPECT_NE(error.find(message), std::string::npos) << text << " gave: " << error;
  }
}

}  // namespace
}  // namespace farm::adnet
