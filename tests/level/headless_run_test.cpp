// The farm command running the test mission headless at build index 4 (a 100 s level),
// started directly: the time-out is the one result, within a frame of 100 s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/cli/options.h"
#include "app/cli/runner.h"
#include "engine/core/log.h"
#include "level/mission_world.h"

namespace farm {
namespace {

TEST(LevelHeadlessRun, ATimedOutMissionLogsOneGameOverWithinAFrameOf100s) {
  const auto dir = std::filesystem::temp_directory_path() / ("farm-level-run-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto parsed = app::parseOptions({"--headless", "--build", test::levelBuildFile(), "--scene", "4", "--log-events", "--frames",
                                   "6300", "--data-dir", dir.string()});
  ASSERT_EQ(parsed.error, "");
  Log::Capture log;
  std::ostringstream out, err;
  EXPECT_EQ(app::run(parsed.options, out, err), 0) << err.str();
  Log::setPrintEvents(false);

  std::vector<double> messageTimes;
  for (const std::string& line : log.events())
    if (line.ends_with(" message Main\\ Camera GameOverMessage 2"))
      messageTimes.push_back(std::stod(line.substr(line.find(' ') + 1)));
  ASSERT_EQ(messageTimes.size(), 1u);
  EXPECT_GE(messageTimes[0], 100.0);
  EXPECT_LT(messageTimes[0], 100.0 + test::kFrame);
  EXPECT_EQ(log.eventsOf("result"), std::vector<std::string>{"result 2"});
  EXPECT_TRUE(log.eventsOf("fault").empty());
  EXPECT_FALSE(log.hasMessage("no ad facade")) << "the app gives a directly started scene its facade";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace farm
