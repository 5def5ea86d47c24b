// The farm command line: the flag table and what a run does with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/options.h"
#include "app/cli/runner.h"
#include "engine/core/log.h"

namespace farm::app {
namespace {

TEST(Options, GoodCommandLines) {
  // A value may follow its flag as the next argument or be joined to it with "=", and one command
  // line may mix the two: "--size 800x480" and "--platform=android" are both read here.
  auto r = parseOptions({"--headless", "--level", "0", "--frames", "600", "--size", "800x480", "--platform=android",
                         "--log-events", "--dump-prefs", "--data-dir", "/tmp/x"});
  // This stops the test, because after a failed parse the option fields below would tell nothing.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.level, 0);
  EXPECT_EQ(r.options.frames, 600);
  EXPECT_EQ(r.options.width, 800);
  EXPECT_EQ(r.options.height, 480);
  EXPECT_EQ(r.options.platform, "android");
  EXPECT_EQ(r.options.dataDir, std::filesystem::path("/tmp/x"));
  EXPECT_EQ(parseOptions({"--scene", "menu"}).options.scene, "menu");
  EXPECT_EQ(parseOptions({"--bench", "frame"}).options.bench, "frame");
  EXPECT_EQ(parseOptions({"--headless", "--autoplay", "--novice", "3"}).options.novice, 3u);
  // The plan mixes a bare word with name=value entries. admob is named and comes out Ok, audience
  // is not named and is None, and latency takes a number in the same list.
  const auto phone = parseOptions({"--platform", "android", "--ads", "none,admob=ok,latency=5"});
  ASSERT_EQ(phone.error, "");
  // The plan is optional, so it has to be there before the lines below reach through it with ->.
  ASSERT_TRUE(phone.options.ads);
  EXPECT_EQ(phone.options.ads->admob, adnet::Fill::Ok);
  EXPECT_EQ(phone.options.ads->audience, adnet::Fill::None);
  EXPECT_EQ(phone.options.ads->latency, 5);
}

TEST(Options, BadCommandLinesSayWhatIsWrong) {
  // Each row pairs a command line with a piece of the message it must give. A value of the wrong
  // form and one out of range are told apart: "1280*720" is answered with the form WIDTHxHEIGHT,
  // "0x0" with the range 16 to 16384.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--levle", "3"}, "unknown flag \"--levle\""},
      {{"--level"}, "--level needs a value: K"},
      {{"--level", "x"}, "--level needs a whole number, not \"x\""},
      {{"--level", "10"}, "--level takes 0 to 9"},
      {{"--frames", "-1"}, "--frames takes 0 or more"},
      {{"--size", "1280*720"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "0x0"}, "--size takes 16 to 16384"},
      {{"--platform", "ios"}, "--platform takes android or desktop"},
      {{"--bench"}, "--bench needs a value"},
      {{"--bench", "gpu"}, "--bench takes frame, physics, render or levels"},
      {{"--level", "1", "--scene", "3"}, "--level and --scene both choose"},
      {{"--headless", "--screenshot", "a.png"}, "--screenshot renders"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--autoplay"}, "--autoplay runs headless"},
      {{"--headless", "--novice", "1"}, "--novice is a way to --autoplay: add --autoplay"},
      {{"--headless", "--autoplay", "--novice", "-1"}, "--novice takes a seed of 0 to 4294967295"},
      {{"--headless", "--autoplay", "--novice", "x"}, "--novice needs a whole number"},
      {{"--bench", "render", "--autoplay"}, "--autoplay with --bench render needs --level K"},
      {{"--bench", "frame", "--autoplay", "--level", "0"}, "--bench runs alone"},
      {{"--ads", "fill"}, "--ads plans the phone's ad networks: add --platform android"},
      {{"--platform", "android", "--ads", "admob=maybe"}, "--ads: admob takes ok, fail or none, not \"maybe\""},
  };
  // The message is looked for anywhere in the error, so the text around it may change freely.
  // Every row needs at least one argument, since args[0] labels a failure.
  for (const auto& [args, message] : cases) {
    const std::string error = parseOptions(args).error;
    EXPECT_NE(error.find(message), std::string::npos) << args[0] << " gave: " << error;
  }
}

// Takes a run the whole way from arguments to exit code: runWith parses the arguments, hands the
// options to run and keeps both output streams for the test to read. Files the run needs are put
// in the same temporary folder with write.
class RunTest : public testing::Test {
 protected:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("farm-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Files made by write and whatever a run saved go together, so the next test begins with an
  // empty folder.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int runWith(std::vector<std::string> args) {
    // The run is pointed at the test's own folder, so that what it reads and saves stays apart
    // from a player's data.
    args.push_back("--data-dir");
    args.push_back(dir_.string());
    auto parsed = parseOptions(args);
    // ASSERT_EQ cannot be used here: it returns without a value, and this method returns an int.
    // The run therefore goes on even after a parse error.
    EXPECT_EQ(parsed.error, "");
    // A test may call runWith several times; emptying the streams makes each check see the output
    // of the latest run alone.
    out_.str("");
    err_.str("");
    // Quiet does not hide messages from a Log::Capture, so a test can still check what was logged
    // during the run.
    Log::setQuiet(true);
    const int code = run(parsed.options, out_, err_);
    Log::setQuiet(false);
    return code;
  }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed and flushed at the end of this statement, so the text is
    // on disk before a run opens the file.
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(RunTest, HeadlessFramesAndPrefsDump) {
  // The data folder is new, so with no frames run the dump is an empty object.
  EXPECT_EQ(runWith({"--headless", "--frames", "0", "--dump-prefs"}), 0);
  EXPECT_EQ(out_.str(), "{}\n");
  EXPECT_EQ(runWith({"--headless", "--frames", "5", "--scene", "sample"}), 0) << err_.str();
  EXPECT_EQ(runWith({"--headless", "--frames", "5", "--scene", "nosuch"}), 1);
  EXPECT_NE(err_.str().find("no scene named \"nosuch\""), std::string::npos);
  // A number is taken as well as a name, and one that matches no scene fails with the same exit
  // code as an unknown name.
  EXPECT_EQ(runWith({"--headless", "--frames", "5", "--scene", "42"}), 1);
}

TEST_F(RunTest, InputScripts) {
  // The second action is the faulty one: its frame is a string. Actions are counted from 0, so the
  // message names action 1.
  auto bad = write("bad.json", R"({"actions": [{"frame": 1, "tap": "A"}, {"frame": "x", "tap": "B"}]})");
  EXPECT_EQ(runWith({"--headless", "--frames", "5", "--input", bad.string()}), 2);
  EXPECT_NE(err_.str().find("action 1"), std::string::npos) << err_.str();
  // This script is well formed and fails only when the object it taps is not there, which is why
  // the exit code is 1 and not the 2 of an unreadable script.
  auto missing = write("missing.json", R"({"actions": [{"frame": 2, "tap": "Canvas/Nothing/Here"}]})");
  EXPECT_EQ(runWith({"--headless", "--frames", "10", "--input", missing.string()}), 1);
  EXPECT_NE(err_.str().find("Canvas/Nothing/Here"), std::string::npos) << err_.str();
}

// A device given as a file is refused at once (it was once read until the kernel killed us).
TEST_F(RunTest, AnInputOrBuildThatIsNotAFileIsRefused) {
  // A bad input script gives exit code 2, a bad build file gives 1; the two checks below keep that
  // difference.
  EXPECT_EQ(runWith({"--headless", "--frames", "5", "--input", "/dev/zero"}), 2);
  EXPECT_NE(err_.str().find("/dev/zero is not a regular file"), std::string::npos) << err_.str();
  EXPECT_EQ(runWith({"--headless", "--frames", "5", "--build", "/dev/zero"}), 1);
  EXPECT_NE(err_.str().find("/dev/zero: the build file is not a regular file"), std::string::npos) << err_.str();
}

// Scenes that load but cannot work: each fault with file, object path and field.
TEST_F(RunTest, CheckScenesRefusesWhatCannotWork) {
  // A reference left out (Arrow) and one set to null (Arrow2) count as the same fault. Cart has a
  // valid mass, so only its missing wheels are reported, and Fine with its child must add no line.
  const auto scene = write("bad.json", R"({"objects": [
    {"name": "Arrow", "components": [{"type": "ArrowLook"}]},
    {"name": "Arrow2", "components": [{"type": "ArrowLook", "target": null}]},
    {"name": "Crate", "components": [{"type": "Rigidbody", "mass": 0}]},
    {"name": "Rock", "components": [{"type": "Rigidbody", "mass": -5}]},
    {"name": "Cart", "components": [{"type": "Rigidbody", "mass": 900}, {"type": "VehicleController"}]},
    {"name": "Fine", "children": [{"name": "Arrow", "components": [{"type": "ArrowLook", "target": {"ref": "Crate"}}]}]}
  ]})");
  const auto build = write("build.json", R"({"scenes": [{"name": "bad", "file": "bad.json"}]})");
  EXPECT_EQ(runWith({"--check-scenes", "--build", build.string()}), 1);
  const std::string f = scene.string();
  // The whole output is compared, which fixes the order of the faults to that of the objects in
  // the scene, the six decimals of the numbers and the closing count.
  EXPECT_EQ(out_.str(), f + ": Arrow/ArrowLook.target: a required reference, left out\n" + f +
                            ": Arrow2/ArrowLook.target: a required reference, left out\n" + f +
                            ": Crate/Rigidbody.mass: must be more than 0, got 0.000000\n" + f +
                            ": Rock/Rigidbody.mass: must be more than 0, got -5.000000\n" + f +
                            ": Cart/VehicleController.wheels: a vehicle needs wheels, got none\n"
                            "0 of 1 scenes are fine\n");

  // A build without scenes has nothing that could fail, yet it must not pass as fine.
  write("empty.json", R"({"scenes": []})");
  EXPECT_EQ(runWith({"--check-scenes", "--build", (dir_ / "empty.json").string()}), 1);
  EXPECT_NE(out_.str().find("empty.json: the build has no scenes"), std::string::npos) << out_.str();
}

// A reference the scene left out is named by its fault at run time, like one left dangling.
TEST_F(RunTest, AFaultOnAReferenceLeftOutNamesTheField) {
  write("arrow.json", R"({"objects": [{"name": "Arrow", "components": [{"type": "ArrowLook"}]}]})");
  const auto build = write("build.json", R"({"scenes": [{"name": "arrow", "file": "arrow.json"}]})");
  Log::Capture log;
  // The same fault that --check-scenes refuses does not end a normal run: it is logged and the
  // exit code stays 0.
  EXPECT_EQ(runWith({"--headless", "--frames", "3", "--build", build.string()}), 0) << err_.str();
  EXPECT_TRUE(log.hasMessage("scene fault: ArrowLook on \"Arrow\": target is missing"));
  // The field's own name must stand in the message, not a question mark in its place.
  EXPECT_FALSE(log.hasMessage("? is missing"));
}

// Every scene of the game's build, with the game's classes and asset kinds.
TEST_F(RunTest, TheGamesOwnBuildIsFine) {
  // The options are filled in by hand, without runWith; the fixture is made anew for each test, so
  // the streams are still empty here.
  Options o;
  o.build = std::filesystem::path(FARM_SOURCE_DIR) / "assets/scenes/build.json";
  o.checkScenes = true;
  EXPECT_EQ(run(o, out_, err_), 0) << out_.str() << err_.str();
}

TEST_F(RunTest, HelpAndVersion) {
  EXPECT_EQ(runWith({"--help"}), 0);
  EXPECT_NE(out_.str().find("--check-scenes"), std::string::npos);
  EXPECT_EQ(runWith({"--version"}), 0);
  // rfind from position 0 can only match at the very start, so this tests for a prefix.
  EXPECT_EQ(out_.str().rfind("farm ", 0), 0u);
}

}  // namespace
}  // namespace farm::app
